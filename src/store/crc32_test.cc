#include "store/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace morax {
namespace {

TEST(Crc32Test, KnownValuesAndPiecewiseSums) {
  struct Case {
    std::string bytes;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(2048, '\0'), 0xF1E8BA9Eu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc32(0, c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size();
    // Summed in two pieces at every cut, the eight-byte steps meeting every alignment.
    for (size_t cut = 0; cut <= c.bytes.size() && cut < 20; ++cut) {
      const uint32_t first = Crc32(0, c.bytes.data(), cut);
      EXPECT_EQ(Crc32(first, c.bytes.data() + cut, c.bytes.size() - cut), c.crc) << cut;
    }
  }
}

// A bit at a time, as the polynomial defines it: the check on the table-driven sums over
// lengths that take the interleaved blocks, several of them, and what follows them.
uint32_t BitwiseCrc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32Test, LongInputsAgreeWithTheBitwiseSum) {
  std::mt19937 random(2048);
  // From 64 bytes on, where the processor allows, the sum is folded 64 and 16 bytes at a time
  // and the last few bytes go by the tables.
  for (size_t length : {63u, 64u, 65u, 79u, 80u, 127u, 128u, 143u, 200u, 2047u, 2048u, 2049u,
                        2054u, 4096u, 6151u}) {
    std::vector<uint8_t> bytes(length);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), BitwiseCrc32(bytes)) << length;
    // A sum carried on from a first piece enters the first lane of the next block.
    const uint32_t first = Crc32(0, bytes.data(), 5);
    EXPECT_EQ(Crc32(first, bytes.data() + 5, bytes.size() - 5), BitwiseCrc32(bytes)) << length;
  }
}

}  // namespace
}  // namespace morax

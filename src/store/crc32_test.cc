#include "store/crc32.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace morax

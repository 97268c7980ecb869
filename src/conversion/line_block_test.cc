#include "conversion/line_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "conversion/reader_test_support.h"

namespace morax {
namespace {

// Every byte at every place of a block, among letters, in each form of the classes: each
// class holds that place exactly when the byte is of it, and no other place.
TEST(LineBlockTest, EveryByteAtEveryPlaceIsClassifiedAsItIs) {
  ForEachLineLanes([](auto lanes, const char* form) {
    using Lanes = decltype(lanes);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      for (size_t place = 0; place < kLineBlockBytes; ++place) {
        std::array<uint8_t, kLineBlockBytes> bytes;
        bytes.fill('x');
        bytes[place] = byte;
        const uint32_t bit = uint32_t{1} << place;
        const auto only = [&](bool holds) { return holds ? bit : 0u; };
        const LineBlock block = Lanes::Classify(bytes.data());
        EXPECT_EQ(block.odd, only(byte < 0x20 || byte > 0x7E)) << form << ", " << b << " at "
                                                               << place;
        EXPECT_EQ(block.blanks, only(byte == ' ')) << form << ", " << b << " at " << place;
        EXPECT_EQ(Lanes::Controls(bytes.data()), only(byte < 0x20))
            << form << ", " << b << " at " << place;
        EXPECT_EQ(Lanes::Ats(bytes.data()), only(byte == '@'))
            << form << ", " << b << " at " << place;
      }
    }
  });
}

// Two blocks classified as one put the second's classes above the first's, whatever the
// form.
TEST(LineBlockTest, TwoBlocksAreClassifiedAsOne) {
  std::array<uint8_t, 2 * kLineBlockBytes> bytes;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = "a @\x01\x94"[i % 5];
  uint64_t odd = 0;
  uint64_t blanks = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    odd |= uint64_t{bytes[i] < 0x20 || bytes[i] > 0x7E} << i;
    blanks |= uint64_t{bytes[i] == ' '} << i;
  }
  ForEachLineLanes([&](auto lanes, const char* form) {
    using Lanes = decltype(lanes);
    const LineBlock block =
        ClassifyTwoLineBlocks<Lanes>(bytes.data(), Lanes::Classify(bytes.data()));
    EXPECT_EQ(block.odd, odd) << form;
    EXPECT_EQ(block.blanks, blanks) << form;
  });
}

}  // namespace
}  // namespace morax

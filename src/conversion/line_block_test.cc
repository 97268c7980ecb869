#include "conversion/line_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace morax {
namespace {

// Every byte at every place of a block, among letters: each class holds that place exactly
// when the byte is of it, and no other place.
TEST(LineBlockTest, EveryByteAtEveryPlaceIsClassifiedAsItIs) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    for (size_t place = 0; place < kLineBlockBytes; ++place) {
      std::array<uint8_t, kLineBlockBytes> bytes;
      bytes.fill('x');
      bytes[place] = byte;
      const uint32_t bit = uint32_t{1} << place;
      const auto only = [&](bool holds) { return holds ? bit : 0u; };
      const LineBlock block = ClassifyLineBlock(bytes.data());
      EXPECT_EQ(block.odd, only(byte < 0x20 || byte > 0x7E)) << b << " at " << place;
      EXPECT_EQ(block.blanks, only(byte == ' ')) << b << " at " << place;
      EXPECT_EQ(ControlBytes(bytes.data()), only(byte < 0x20)) << b << " at " << place;
      EXPECT_EQ(AtSigns(bytes.data()), only(byte == '@')) << b << " at " << place;
    }
  }
}

}  // namespace
}  // namespace morax

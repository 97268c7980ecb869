/*
 * Compares IntToStr with written-out text for zero, both signs, inner and trailing zeros, and both
 * ends of the 32-bit range, whose lowest value has no positive counterpart in 32 bits.
 */
#include "console/int_to_str.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace morax {
namespace {

TEST(IntToStrTest, DecimalTextWithoutPaddingOrPlus) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-5, "-5"},
      {7, "7"},
      {10, "10"},
      {-10, "-10"},
      {9907, "9907"},
      {327680, "327680"},
      {std::numeric_limits<int32_t>::max(), "2147483647"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToStr(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace morax

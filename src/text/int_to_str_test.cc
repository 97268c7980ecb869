#include "text/int_to_str.h"

#include <cstdint>
#include <limits>
#include <string>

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
      {99, "99"},
      {100, "100"},
      {-99999, "-99999"},
      {9907, "9907"},
      {1000001, "1000001"},
      {327680, "327680"},
      // Each side of every change in the number of digits.
      {999, "999"},
      {1000, "1000"},
      {9999, "9999"},
      {10000, "10000"},
      {99999, "99999"},
      {999999, "999999"},
      {9999999, "9999999"},
      {10000000, "10000000"},
      {99999999, "99999999"},
      {100000000, "100000000"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {-1000000000, "-1000000000"},
      {1073741823, "1073741823"},
      {std::numeric_limits<int32_t>::max(), "2147483647"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntToStr(c.value), c.text) << c.value;
    // The allocation-free form writes the same text, and never more than its capacity.
    char out[kDecimalCapacity + 1];
    out[kDecimalCapacity] = '#';
    EXPECT_EQ(std::string(out, WriteDecimal(c.value, out)), c.text) << c.value;
    EXPECT_EQ(out[kDecimalCapacity], '#') << c.value;
    EXPECT_EQ(DecimalLength(c.value), std::string(c.text).size()) << c.value;
  }
}

// The digits are worked out in parallel lanes of a word, where a carry or a rounding that
// crossed a lane would garble one digit of some numbers only: every number below 2^20, and a
// stride over the whole range that passes every digit in every place, on both signs.
TEST(IntToStrTest, EveryDigitInEveryPlaceMatchesTheLibrary) {
  auto expect_library_text = [](int64_t wide) {
    const auto value = static_cast<int32_t>(wide);
    char out[kDecimalCapacity];
    const std::string text(out, WriteDecimal(value, out));
    if (text != std::to_string(value)) {
      ADD_FAILURE() << value << " written as " << text;
      return false;
    }
    return true;
  };
  for (int64_t n = 0; n < (1 << 20); ++n) {
    if (!expect_library_text(n) || !expect_library_text(-n)) return;
  }
  constexpr int64_t kStride = 20011;  // prime to 10, so the low digits take every value
  for (int64_t n = std::numeric_limits<int32_t>::min(); n <= std::numeric_limits<int32_t>::max();
       n += kStride) {
    if (!expect_library_text(n)) return;
  }
}

TEST(IntToStrTest, FieldsAreRightAlignedAndNeverCut) {
  const struct {
    int32_t value;
    int width;
    char fill;
    const char* text;
  } cases[] = {
      {7, 4, ' ', "   7"},      // a screen-dump field
      {255, 4, ' ', " 255"},
      {0, 4, ' ', "   0"},
      {5, 2, '0', "05"},        // a month of a date
      {12, 2, '0', "12"},
      {999, 4, '0', "0999"},    // a year
      {-5, 4, ' ', "  -5"},
      {12345, 4, ' ', "12345"},
      {42, 0, ' ', "42"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntToStr(c.value, c.width, c.fill), c.text) << c.value << " in " << c.width;
  }
}

}  // namespace
}  // namespace morax

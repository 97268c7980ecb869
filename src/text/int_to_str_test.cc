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

// The kept hundreds must never show through: numbers that rise by every step from one to far
// more than a hundred, fall, jump about, cross every change in the number of digits and leave
// the range of the kept form (below 100, negative, nine digits and more).
TEST(IntToStrTest, RisingNumbersGiveTheTextOfEachNumber) {
  DecimalsOfRisingNumbers texts;
  auto expect_library_text = [&](int64_t wide) {
    const auto value = static_cast<int32_t>(wide);
    char out[kDecimalCapacity + 1];
    out[kDecimalCapacity] = '#';
    const DecimalText text = texts.Text(value);
    text.WriteTo(out);
    if (std::string(out, text.size()) != std::to_string(value) || out[kDecimalCapacity] != '#') {
      ADD_FAILURE() << value << " written as " << std::string(out, text.size());
      return false;
    }
    return true;
  };
  for (int64_t step = 1; step <= 240; ++step) {
    for (int64_t n = 0; n < 3000; n += step) {
      if (!expect_library_text(n)) return;
    }
  }
  for (int64_t n = 123456789; n > 0; n = n * 9 / 10 - 1) {
    if (!expect_library_text(n) || !expect_library_text(n + 1) || !expect_library_text(-n)) return;
  }
  uint32_t mixed = 12345;
  for (int i = 0; i < 100000; ++i) {
    mixed = mixed * 1103515245u + 12345u;
    const int64_t limit = int64_t{1} << (mixed >> 27);  // 1 to 2^31: every length of number
    if (!expect_library_text(static_cast<int64_t>(mixed % limit))) return;
  }
  for (int64_t n : {int64_t{99999999}, int64_t{100000000}, int64_t{99999999}, int64_t{2147483647},
                    int64_t{-2147483648LL}, int64_t{100}, int64_t{99}, int64_t{100}}) {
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

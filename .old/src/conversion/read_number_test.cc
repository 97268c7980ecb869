/*
 * Checks ReadNumber through two tables, one of texts that must give a value and one of texts that
 * must give nothing. The limits are tried on both sides, so a change to the overflow check shows
 * up in one table or the other.
 */
#include "conversion/read_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace morax {
namespace {

struct NumberCase {
  std::string_view text;
  std::optional<int32_t> expected;
};

TEST(ReadNumberTest, ReadsDecimalAndHexadecimalWithSign) {
  const NumberCase cases[] = {
      {"0", 0},
      {"12", 12},
      {"+1", 1},
      {"-1", -1},
      {"   7", 7},          // leading blanks are skipped
      {" -7", -7},
      {"007", 7},
      {"$A", 10},
      {"$ff", 255},
      {"$76C", 1900},
      {"-$10", -16},
      {"+$1F", 31},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"-$80000000", INT32_MIN},
      {"0000000000000000000000000042", 42},
  };
  // The sign decides the largest magnitude: "-$80000000" is INT32_MIN, while "$80000000" stands
  // among the refused texts.
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ReadNumber(c.text), c.expected) << "text \"" << c.text << "\"";
  }
}

// Blanks may lead but not trail, and a tab does not count as a blank.
TEST(ReadNumberTest, RefusesAnythingElse) {
  const std::string_view texts[] = {
      "",     " ",     "+",    "-",   "$",   "+$",  "-$",
      "1 ",   "1a",    "a1",   "$G",  "1.5", "--1", "+-1",
      "\t1",  "$-1",   "1$",   "$$1", "1,0", "0x1F", "2147483648",
      "-2147483649", "$80000000", "99999999999999999999999", "1\x1a",
  };
  for (std::string_view text : texts) {
    EXPECT_EQ(ReadNumber(text), std::nullopt) << "text \"" << text << "\"";
  }
}

}  // namespace
}  // namespace morax

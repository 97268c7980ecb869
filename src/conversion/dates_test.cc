/*
 * Holds the conversion of DATE values to literal answers: a text of four or eight digits, or
 * nullopt for a value that is no date. Tables of values run through the overload that returns an
 * optional text. The table of common forms also runs through DateFromValueInFull, wrapped by
 * DateInFull, so that both readings answer to the same expected text. The checks are EXPECT ones,
 * so a failing row does not hide the rows after it, and the messages quote the value because its
 * blanks decide the outcome.
 */
#include "conversion/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace morax {
namespace {

struct Accepted {
  std::string value;
  std::string date;
};

// An unknown day or month becomes 00 beside a known one, so "5 ... 1900" gives 19000005, but with
// both unknown only the year is left. The day is held to 31 whatever the month, hence 19000231. A
// "$" year is hexadecimal: $76C is 7 * 256 + 6 * 16 + 12 = 1900.
TEST(DateFromValueTest, AcceptedForms) {
  const Accepted cases[] = {
      {"1900", "1900"},
      {"0850", "0850"},
      {"JAN 1900", "19000100"},
      {"5 JAN 1900", "19000105"},
      {"25 Dec 1900", "19001225"},
      {"05 jan 1900", "19000105"},
      {"?? JAN 1900", "19000100"},
      {".. ??? 1900", "1900"},
      {"5 ... 1900", "19000005"},
      {"?? ... 1900", "1900"},
      {"ABT 1900", "1900"},
      {"BEF 1900", "1900"},
      {"AFT 1900", "1900"},
      {"EST 5 JAN 1900", "19000105"},
      {"BEF  5  JAN 1900", "19000105"},
      {"   ABT   1900", "1900"},
      {"31 FEB 1900", "19000231"},
      {"1 Feb 2000", "20000201"},
      {"JAN  900", "09000100"},   // the year text is " 900"
      {"+900", "0900"},
      {"$76C", "1900"},
      {"$76c", "1900"},
      {"+$7F", "0127"},
      {"0000", "0000"},
      {"9999", "9999"},
      {"$FFF", "4095"},
      {"12 MAY 0001", "00010512"},
      {"ABT ?? ??? 1900", "1900"},
  };
  for (const Accepted& c : cases) {
    // An empty optional equals no string, so a refused value fails here without being
    // dereferenced.
    EXPECT_EQ(DateFromValue(c.value), c.date) << "value '" << c.value << "'";
  }
}

TEST(DateFromValueTest, EveryMonthInItsThreeForms) {
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 0; m < 12; ++m) {
    const std::string upper = months[m];
    std::string capitalised = upper;
    std::string lower = upper;
    for (size_t i = 0; i < upper.size(); ++i) {
      lower[i] = static_cast<char>(upper[i] - 'A' + 'a');
      // The first letter is passed over and stays upper case, which turns "JAN" into "Jan".
      if (i > 0) capitalised[i] = lower[i];
    }
    std::string mixed = lower;
    mixed[2] = upper[2];  // "jaN": no mixture but the three forms
    // Eight digits and the terminating null that snprintf writes; m + 1 runs from 1 to 12, so
    // "MAR" at index 2 expects 19000307.
    char expected[9];
    std::snprintf(expected, sizeof expected, "1900%02d07", m + 1);
    for (const std::string& name : {upper, capitalised, lower}) {
      EXPECT_EQ(DateFromValue("7 " + name + " 1900"), std::string(expected)) << name;
    }
    EXPECT_EQ(DateFromValue("7 " + mixed + " 1900"), std::nullopt) << mixed;
  }
}

TEST(DateFromValueTest, FailingValues) {
  const std::string cases[] = {
      "BET 1900 AND 1910",
      "FROM 1900 TO 1910",
      "CAL 1900",
      "INT 1900",
      "abt 1900",
      "1900 JAN",
      "5 1900",
      "??? 1900",
      "32 JAN 1900",
      "0 JAN 1900",
      "JAN 1900 AD",
      "1900/01",
      "5 JAN 19??",
      "JAN  1900",
      "",
      "   ",
      "ABT",
      "EST ABT 1900",      // qualifiers go once
      "5\tJAN\t1900",      // only the blank separates
      "190",
      "19000",
      "-900",              // a year before the year 0
      "-000",
      "JAN -900",
      "5 JAN  -90",
      "? JAN 1900",
      "... JAN 1900",
      "$1F JAN 1900",      // a hexadecimal day does not start with a digit
      "4294967297 JAN 1900",
      "65537 JAN 1900",    // too large, whatever its low 16 bits are
      "5 JAN ",
      "ABT 5",
      "5 JAN 1900 ",       // a trailing blank belongs to the year text
      "5x JAN 1900",
      "JAN 19 0",
  };
  for (const std::string& value : cases) {
    EXPECT_EQ(DateFromValue(value), std::nullopt) << "value '" << value << "'";
  }
}

std::optional<std::string> DateInFull(const std::string& value) {
  DateDigits date;
  if (!DateFromValueInFull(value, date)) return std::nullopt;
  // text() is a view into the local date, so its digits must be copied out before the return.
  return std::string(date.text());
}

// The common forms are decided on a path of their own; each of them and the values next to
// them (a byte more, less or changed) must get the general reading's answer.
TEST(DateFromValueTest, CommonFormsAndTheirNearMissesAnswerAsTheGeneralReading) {
  // The values with null bytes give their length, as a string built from the bare literal would
  // end at the first null: three nulls, a blank and four digits make 8.
  const struct {
    std::string value;
    std::optional<std::string> date;
  } cases[] = {
      {"1850", "1850"},
      {"ABT 1850", "1850"},
      {"EST 0001", "0001"},
      {"MAR 1850", "18500300"},
      {"Mar 1850", "18500300"},
      {"mar 1850", "18500300"},
      {"BEF DEC 1850", "18501200"},
      {"5 MAR 1850", "18500305"},
      {"9 Sep 1850", "18500909"},
      {"12 MAR 1850", "18500312"},
      {"01 jan 1850", "18500101"},
      {"31 Dec 1850", "18501231"},
      {"?? MAR 1850", "18500300"},
      {".. Oct 1850", "18501000"},
      {"5 ??? 1850", "18500005"},
      {"12 ... 1850", "18500012"},
      {".. ??? 1850", "1850"},
      {"?? ... 1850", "1850"},
      {"AFT 5 MAR 1850", "18500305"},
      {"AFT 12 MAR 1850", "18500312"},
      {"EST .. ??? 1850", "1850"},
      // Near misses the general reading still takes.
      {"ABT  1850", "1850"},
      {" 1850", "1850"},
      {" MAR 1850", "18500300"},
      {"MAR  850", "08500300"},
      {"5  MAR 1850", "18500305"},
      {"005 MAR 1850", "18500305"},
      {"+850", "0850"},
      {"ABT +850", "0850"},
      {"12 MAR $73A", "18500312"},
      // Near misses that are no date.
      {"??? 1850", std::nullopt},
      {"... 1850", std::nullopt},
      {"ABT ??? 1850", std::nullopt},
      {"0 MAR 1850", std::nullopt},
      {"00 MAR 1850", std::nullopt},
      {"32 MAR 1850", std::nullopt},
      {"? MAR 1850", std::nullopt},
      {"?. MAR 1850", std::nullopt},
      {"1? MAR 1850", std::nullopt},
      {"12MAR 1850", std::nullopt},
      {"MAR 185?", std::nullopt},
      {"MAR 18500", std::nullopt},
      {"MAR 185", std::nullopt},
      {"mAR 1850", std::nullopt},
      {"MAr 1850", std::nullopt},
      {"MARC 1850", std::nullopt},
      {"MA 1850", std::nullopt},
      {"5 MAR 185", std::nullopt},
      {"ABT 185", std::nullopt},
      {"ABT 18500", std::nullopt},
      {"ABT ABT 1850", std::nullopt},
      {"ABTX1850", std::nullopt},
      {"ABT 1850 ", std::nullopt},
      {"MAR\t1850", std::nullopt},
      {"5\tMAR 1850", std::nullopt},
      {std::string("\0\0\0 1850", 8), std::nullopt},
      {std::string("1 \0\0\0 1850", 10), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateFromValue(c.value), c.date) << "value '" << c.value << "'";
    // Compared with the literal and not with the other reading's answer, so a mistake common to
    // both still shows.
    EXPECT_EQ(DateInFull(c.value), c.date) << "value '" << c.value << "'";
  }
}

// The leading blanks count towards the 80: 70 and the ten of "5 JAN 1900" fill them exactly. After
// 76 blanks "0850xyz" is cut to "0850", but after 75 to "0850x", five characters and no year.
TEST(DateFromValueTest, OnlyTheFirst80CharactersCount) {
  const struct {
    size_t blanks;
    std::string date_text;
    std::optional<std::string> date;
  } cases[] = {
      {70, "5 JAN 1900 AD", "19000105"},  // " AD" lies beyond character 80
      {71, "5 JAN 1900", std::nullopt},   // the year is cut to "190"
      {76, "1900", "1900"},
      {77, "1900", std::nullopt},
      {76, "0850xyz", "0850"},
      {75, "0850xyz", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateFromValue(std::string(c.blanks, ' ') + c.date_text), c.date)
        << c.blanks << " blanks before '" << c.date_text << "'";
  }
}

}  // namespace
}  // namespace morax

// Date conversion over any DATE value. A converted date is four digits (the year) or eight
// (year, month 00-12, day 00-31, not both 00), the same as the general reading alone gives
// (the common forms take a path of their own); and the answer must not change under what the
// date rules ignore: blanks in front, a qualifier in front of a value that has none, and
// everything after the 80th character.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/dates.h"
#include "fuzz_scratch.h"

namespace {

using morax::fuzz::Fail;

constexpr size_t kMaxValueBytes = 255;
constexpr size_t kDateWindow = 80;

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

void CheckForm(const std::string& date) {
  if ((date.size() != 4 && date.size() != 8) || !AllDigits(date)) {
    Fail("a date that is neither four nor eight digits: " + date);
  }
  if (date.size() == 8) {
    const int month = TwoDigits(std::string_view(date).substr(4, 2));
    const int day = TwoDigits(std::string_view(date).substr(6, 2));
    if (month > 12 || day > 31 || (month == 0 && day == 0)) {
      Fail("month or day out of range: " + date);
    }
  }
}

std::string_view FirstWordAfterBlanks(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value.substr(0, value.find(' '));
}

bool IsQualifier(std::string_view word) {
  return word == "ABT" || word == "BEF" || word == "AFT" || word == "EST";
}

void ExpectSame(const std::optional<std::string>& a, const std::optional<std::string>& b,
                std::string_view what) {
  if (a != b) Fail(std::string("the date changes with ") + std::string(what));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morax::fuzz::InputScope scope;
  if (size > kMaxValueBytes) return 0;
  const std::string value(morax::fuzz::AsText(data, size));
  const std::optional<std::string> date = morax::DateFromValue(value);
  if (date) CheckForm(*date);
  morax::DateDigits in_full;
  const bool read_in_full = morax::DateFromValueInFull(value, in_full);
  ExpectSame(date, read_in_full ? std::optional<std::string>(in_full.text()) : std::nullopt,
             "the general reading alone");

  ExpectSame(date, morax::DateFromValue(value.substr(0, kDateWindow)),
             "characters after the 80th");
  // Each prefix below keeps the whole value inside the window the date rules look at.
  for (std::string_view blanks : {" ", "    "}) {
    if (value.size() + blanks.size() <= kDateWindow) {
      ExpectSame(date, morax::DateFromValue(std::string(blanks) + value), "blanks in front");
    }
  }
  if (!IsQualifier(FirstWordAfterBlanks(value))) {
    for (std::string_view qualifier : {"ABT ", "EST   ", "  BEF "}) {
      if (value.size() + qualifier.size() <= kDateWindow) {
        ExpectSame(date, morax::DateFromValue(std::string(qualifier) + value),
                   "a qualifier in front");
      }
    }
  }
  return 0;
}

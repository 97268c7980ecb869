// GEDCOM dates to compact digit texts: the year as four digits, or year, month and day as
// eight; values outside the accepted forms are logged and give no date.
#ifndef MORAX_CONVERSION_DATES_H_
#define MORAX_CONVERSION_DATES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morax {

// A converted date in a buffer of its own, so that converting one allocates nothing: empty
// (no date yet) or the date text of 4 or 8 digits.
struct DateDigits {
  char digits[8];
  uint8_t length = 0;
  std::string_view text() const { return std::string_view(digits, length); }
  size_t size() const { return length; }
  void clear() { length = 0; }
};

// Sets date to the date text of a DATE value; false, with date unchanged, when the value does
// not convert.
bool DateFromValue(std::string_view value, DateDigits& date);
// The same as a text, or nothing when it does not convert.
std::optional<std::string> DateFromValue(std::string_view value);
// DateFromValue by the general reading alone, which DateFromValue passes by for the common
// forms of a date: the two must always agree.
bool DateFromValueInFull(std::string_view value, DateDigits& date);

// On the current DATE line: sets event_date on success; otherwise logs "\"Okänt datumformat\""
// for the current line and leaves event_date as it was.
void ConvertDate(DateDigits& event_date);

}  // namespace morax

#endif  // MORAX_CONVERSION_DATES_H_

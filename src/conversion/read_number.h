// The program's one way of reading a number from a text (level numbers, days, years): leading
// blanks skipped, an optional "+" or "-", then decimal digits or "$" and hexadecimal digits,
// and nothing after them.
#ifndef MORAX_CONVERSION_READ_NUMBER_H_
#define MORAX_CONVERSION_READ_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace morax {

// Any text ReadNumber reads; for the short run of digits that days, years and levels nearly
// always are, ReadNumber does not call it.
std::optional<int32_t> ReadNumberInFull(std::string_view text);

// Nothing when the text is not such a number, or its value does not fit in 32 bits. Inline:
// every day, year and level asks it.
inline std::optional<int32_t> ReadNumber(std::string_view text) {
  constexpr size_t kMostFewDigits = 4;
  if (text.empty() || text.size() > kMostFewDigits) return ReadNumberInFull(text);
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return ReadNumberInFull(text);
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace morax

#endif  // MORAX_CONVERSION_READ_NUMBER_H_

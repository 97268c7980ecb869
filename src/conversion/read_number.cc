#include "conversion/read_number.h"

#include <cstdint>

namespace morax {

namespace {

int DigitValue(char c, int base) {
  int value;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else {
    return -1;
  }
  return value < base ? value : -1;
}

// Days, years and levels are nearly always a few decimal digits, which need none of the
// general reading below; -1 for any other text.
int32_t FewDecimalDigits(std::string_view text) {
  constexpr size_t kMostFewDigits = 4;
  if (text.empty() || text.size() > kMostFewDigits) return -1;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<int32_t> ReadNumber(std::string_view text) {
  if (const int32_t few = FewDecimalDigits(text); few >= 0) return few;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;  // no digit at all

  // The magnitude is gathered in 64 bits and stops growing once it is past any 32-bit value,
  // so a long run of digits cannot overflow the accumulator.
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return std::nullopt;
    if (magnitude <= kLimit) magnitude = magnitude * base + digit;
  }
  if (negative) magnitude = -magnitude;
  if (magnitude < INT32_MIN || magnitude > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(magnitude);
}

}  // namespace morax

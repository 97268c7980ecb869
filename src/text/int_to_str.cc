#include "text/int_to_str.h"

#include <array>
#include <cstring>

namespace morax {

namespace {

// The two digits of every number below 100, so that the conversion takes two digits a step.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

}  // namespace

size_t WriteDecimal(int32_t value, char* out) {
  // Unsigned, so that the most negative value has its magnitude too, and 32 bits wide, whose
  // division is a cheap multiplication: the run log writes a number for every entry.
  const bool negative = value < 0;
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[kDecimalCapacity];
  char* first = digits + kDecimalCapacity;
  for (; magnitude >= 100; magnitude /= 100) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[magnitude % 100 * 2], 2);
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[magnitude * 2], 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  if (negative) *--first = '-';
  const auto length = static_cast<size_t>(digits + kDecimalCapacity - first);
  std::memcpy(out, first, length);
  return length;
}

std::string IntToStr(int32_t value) {
  char text[kDecimalCapacity];
  return std::string(text, WriteDecimal(value, text));
}

std::string IntToStr(int32_t value, int width, char fill) {
  const std::string text = IntToStr(value);
  const size_t field = width < 0 ? 0 : static_cast<size_t>(width);
  if (text.size() >= field) return text;
  return std::string(field - text.size(), fill) + text;
}

}  // namespace morax

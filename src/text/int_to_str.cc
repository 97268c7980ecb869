#include "text/int_to_str.h"

namespace morax {

size_t WriteDecimal(int32_t value, char* out) {
  // Worked in 64 bits so that the most negative value has a positive counterpart.
  int64_t magnitude = value;
  const bool negative = magnitude < 0;
  if (negative) magnitude = -magnitude;
  char digits[kDecimalCapacity];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (negative) out[length++] = '-';
  while (n > 0) out[length++] = digits[--n];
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

#include "console/int_to_str.h"

namespace morax {

std::string IntToStr(int32_t value) {
  // Worked in 64 bits so that the most negative value has a positive counterpart.
  int64_t magnitude = value;
  const bool negative = magnitude < 0;
  if (negative) magnitude = -magnitude;
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string text;
  if (negative) text.push_back('-');
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

}  // namespace morax

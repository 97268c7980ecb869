/*
 * Turns WriteDecimal's characters into strings, padded on the left on request.
 */
#include "text/int_to_str.h"

namespace morax {

std::string IntToStr(int32_t value) {
  char text[kDecimalCapacity];
  return std::string(text, WriteDecimal(value, text));
}

std::string IntToStr(int32_t value, int width, char fill) {
  const std::string text = IntToStr(value);
  // A negative width counts as 0; cast directly, it would become a huge field.
  const size_t field = width < 0 ? 0 : static_cast<size_t>(width);
  if (text.size() >= field) return text;
  return std::string(field - text.size(), fill) + text;
}

}  // namespace morax

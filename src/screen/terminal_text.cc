#include "screen/terminal_text.h"

namespace morax {

void FixedText::Add(std::string_view text) {
  for (char c : text) {
    if (size_ < sizeof data_) data_[size_++] = c;
  }
}

void FixedText::AddNumber(int n) {
  char digits[kDecimalCapacity];
  Add(std::string_view(digits, WriteDecimal(n, digits)));
}

void FixedText::AddCharacter(char32_t c) {
  // AppendUtf8 would allocate; the same encoding by hand.
  char bytes[4];
  size_t n;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | c >> 6);
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else {
    bytes[0] = static_cast<char>(0xE0 | c >> 12);
    bytes[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;  // code page 437 has nothing beyond the basic plane
  }
  Add(std::string_view(bytes, n));
}

}  // namespace morax

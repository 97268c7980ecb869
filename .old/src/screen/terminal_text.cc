/*
 * Builds output text in a fixed buffer and writes it out without allocating, so that both can run
 * in a signal handler. Text goes in through Add, which holds the size limit for the other two
 * builders.
 */
#include "screen/terminal_text.h"

#include <unistd.h>

#include <cerrno>

namespace morax {

void FixedText::Add(std::string_view text) {
  for (char c : text) {
    if (size_ < sizeof data_) data_[size_++] = c;
  }
}

void FixedText::AddNumber(int n) {
  char digits[12];
  int count = 0;
  // Negative numbers come out as 0.
  unsigned value = n < 0 ? 0u : static_cast<unsigned>(n);
  // The digits arrive last first, so 37 is stored as 7, 3 and added backwards. The body runs once
  // even for 0, which gives one digit.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 12);
  while (count > 0) Add(std::string_view(&digits[--count], 1));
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

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace morax

#include "text/int_to_str.h"

#include <array>
#include <bit>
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

// Every power of ten that a 32-bit number reaches.
constexpr std::array<uint32_t, 10> kPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// How many digits the number has, from its highest bit: 1233 / 4096 is just above log10 2.
size_t DigitCount(uint32_t magnitude) {
  const auto bits = static_cast<uint32_t>(std::bit_width(magnitude | 1));
  const uint32_t below = bits * 1233 >> 12;
  return below + ((magnitude | 1) >= kPowersOfTen[below] ? 1 : 0);
}

// Unsigned, so that the most negative value has its magnitude too, and 32 bits wide, whose
// division is a cheap multiplication: the run log writes a number for every entry.
uint32_t Magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

}  // namespace

size_t DecimalLength(int32_t value) { return DigitCount(Magnitude(value)) + (value < 0 ? 1 : 0); }

size_t WriteDecimal(int32_t value, char* out) {
  // The length is known first, so the digits go straight to their places, two a step.
  const bool negative = value < 0;
  uint32_t magnitude = Magnitude(value);
  const size_t length = DigitCount(magnitude) + (negative ? 1 : 0);
  char* first = out + length;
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

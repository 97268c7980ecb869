#include "text/int_to_str.h"

#include <array>
#include <bit>
#include <cstring>

namespace morax {

namespace {

// The two digits of every number below 100, for the digits above a word's eight.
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

// The last eight digits of a number are worked out in one 64-bit word, a digit a byte with
// the first digit in the lowest byte: the run log writes a number for every entry.
static_assert(std::endian::native == std::endian::little);
constexpr size_t kWordDigits = 8;
constexpr uint32_t kWordLimit = 100000000;
constexpr uint64_t kZeroDigits = 0x3030303030303030ULL;  // '0' in every byte
constexpr uint64_t kLastDigitByte = uint64_t{1} << 56;

// The eight digits of magnitude, leading zeros and all, as the values (0 to 9) of the bytes
// of a little-endian word. The halves, then their halves, then digits, are split in parallel
// lanes by multiplications exact over their ranges: 10486 / 2^20 divides below 10,000 by 100,
// and 103 / 2^10 below 100 by 10. REQUIRES: magnitude < kWordLimit.
uint64_t EightDigitValues(uint32_t magnitude) {
  const uint64_t fours = (magnitude / 10000) | static_cast<uint64_t>(magnitude % 10000) << 32;
  const uint64_t hundreds_high = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
  const uint64_t pairs = ((fours - 100 * hundreds_high) << 16) + hundreds_high;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  return tens + ((pairs - 10 * tens) << 8);
}

}  // namespace

size_t DecimalLength(int32_t value) { return DigitCount(Magnitude(value)) + (value < 0 ? 1 : 0); }

size_t WriteDecimal(int32_t value, char* out) {
  // The digits go straight to their places: the last eight (or all, with their leading zeros
  // shifted out) as one word, the one or two above them apart. The word is written whole: out
  // has room for it after the sign and the two.
  const bool negative = value < 0;
  const uint32_t magnitude = Magnitude(value);
  if (negative) *out = '-';
  char* const first = out + (negative ? 1 : 0);
  if (magnitude < kWordLimit) {
    // The leading zeros are the word's low zero bytes; a zero keeps its one digit.
    const uint64_t word = EightDigitValues(magnitude);
    const auto zeros = static_cast<size_t>(std::countr_zero(word | kLastDigitByte)) / 8;
    const uint64_t digits = (word + kZeroDigits) >> (8 * zeros);
    std::memcpy(first, &digits, kWordDigits);
    return kWordDigits - zeros + (negative ? 1 : 0);
  }
  const uint32_t above = magnitude / kWordLimit;
  const size_t above_digits = above >= 10 ? 2 : 1;
  if (above_digits == 2) {
    std::memcpy(first, &kDigitPairs[above * 2], 2);
  } else {
    *first = static_cast<char>('0' + above);
  }
  const uint64_t word = EightDigitValues(magnitude % kWordLimit) + kZeroDigits;
  std::memcpy(first + above_digits, &word, kWordDigits);
  return above_digits + kWordDigits + (negative ? 1 : 0);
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

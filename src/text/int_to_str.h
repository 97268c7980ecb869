// The program's one decimal conversion, shared by the boxes, the key reader's memory figures,
// the low-memory report, the run-time error report, the screen dump and the terminal's escape
// sequences, and the pairs of digits a date's figures are written in.
#ifndef MORAX_TEXT_INT_TO_STR_H_
#define MORAX_TEXT_INT_TO_STR_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace morax {

// Room for the decimal text of any int32_t: a sign and ten digits.
constexpr size_t kDecimalCapacity = 11;

namespace int_to_str_internal {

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
inline uint64_t EightDigitValues(uint32_t magnitude) {
  const uint64_t fours = (magnitude / 10000) | static_cast<uint64_t>(magnitude % 10000) << 32;
  const uint64_t hundreds_high = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
  const uint64_t pairs = ((fours - 100 * hundreds_high) << 16) + hundreds_high;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  return tens + ((pairs - 10 * tens) << 8);
}

// The two digits of every number below 100.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

}  // namespace int_to_str_internal

// The two digits of below, with its leading zero, at out. REQUIRES: below < 100; two bytes at
// out may be written.
inline void WriteTwoDigits(uint32_t below, char* out) {
  std::memcpy(out, &int_to_str_internal::kDigitPairs[2 * below], 2);
}

// The decimal text of a value (as IntToStr gives it), worked out whole before it is written,
// in registers, with no call: a caller learns its length first and sizes the room it goes to
// by it.
class DecimalText {
 public:
  explicit DecimalText(int32_t value) {
    using namespace int_to_str_internal;
    if (static_cast<uint32_t>(value) >= kWordLimit) [[unlikely]] {
      SetWide(value);
      return;
    }
    // Most numbers have at most eight digits and no sign.
    SetDigits(0, 0, false, static_cast<uint32_t>(value));
  }

  size_t size() const { return size_; }
  // This text followed by the two digits of below (with its leading zero).
  // REQUIRES: below < 100; size() <= 6.
  DecimalText WithTwoDigits(uint32_t below) const {
    uint16_t pair;
    std::memcpy(&pair, &int_to_str_internal::kDigitPairs[2 * below], sizeof pair);
    DecimalText with = *this;
    with.first_ = first_ | uint64_t{pair} << (8 * size_);
    with.last_ = with.first_ >> (8 * kLastFrom);
    with.size_ = size_ + 2;
    return with;
  }
  // The text, at out; the bytes after it, up to kDecimalCapacity, may be written over.
  // REQUIRES: kDecimalCapacity bytes from out may be written.
  void WriteTo(char* out) const {
    std::memcpy(out, &first_, sizeof first_);
    std::memcpy(out + kLastFrom, &last_, sizeof last_);
  }

 private:
  // The text of lead's lead_size bytes, then the digits of below, all eight of them where
  // digits_above (the lead ends in digits). REQUIRES: lead_size <= 3, below < kWordLimit.
  void SetDigits(uint64_t lead, size_t lead_size, bool digits_above, uint32_t below) {
    using namespace int_to_str_internal;
    const uint64_t word = EightDigitValues(below);
    // The leading zeros are the word's low zero bytes, shifted out; a zero keeps its digit.
    const size_t zeros =
        digits_above ? 0 : static_cast<size_t>(std::countr_zero(word | kLastDigitByte)) / 8;
    const uint64_t digits = (word + kZeroDigits) >> (8 * zeros);
    first_ = lead | digits << (8 * lead_size);
    // The digits pushed out of the first word by the lead end the text.
    const uint64_t rest = lead_size == 0 ? 0 : digits >> (64 - 8 * lead_size);
    last_ = first_ >> (8 * kLastFrom) | rest << (8 * (sizeof first_ - kLastFrom));
    size_ = lead_size + kWordDigits - zeros;
  }
  // A negative number, or one of more than eight digits: the sign and the one or two digits
  // above the last eight go first.
  void SetWide(int32_t value) {
    using namespace int_to_str_internal;
    const bool negative = value < 0;
    const uint32_t magnitude =
        negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const uint32_t above = magnitude / kWordLimit;
    uint64_t lead = negative ? '-' : 0;
    size_t lead_size = negative ? 1 : 0;
    if (above >= 10) {
      uint16_t pair;
      std::memcpy(&pair, &kDigitPairs[2 * above], sizeof pair);
      lead |= uint64_t{pair} << (8 * lead_size);
      lead_size += 2;
    } else if (above != 0) {
      lead |= static_cast<uint64_t>('0' + above) << (8 * lead_size);
      lead_size += 1;
    }
    SetDigits(lead, lead_size, above != 0, magnitude % kWordLimit);
  }

  // The text's eleven bytes at most, as two words that overlap: one store each, inside the
  // room of a number.
  static constexpr size_t kLastFrom = kDecimalCapacity - sizeof(uint64_t);
  uint64_t first_;  // bytes 0 to 7
  uint64_t last_;   // bytes 3 to 10
  size_t size_;
};

// The texts of numbers that mostly share their hundreds with the number before, as the run
// log's line numbers do: the text of the hundreds is kept, and only the last two digits are
// worked out for the next number. Gives what DecimalText gives, for numbers in any order; what
// it keeps never changes an answer, so it needs no reset.
class DecimalsOfRisingNumbers {
 public:
  DecimalText Text(int32_t value) {
    using int_to_str_internal::kWordLimit;
    if (value < 100 || static_cast<uint32_t>(value) >= kWordLimit) return DecimalText(value);
    const auto magnitude = static_cast<uint32_t>(value);
    const uint32_t hundreds = magnitude / 100;
    if (hundreds != hundreds_) {
      hundreds_ = hundreds;
      hundreds_text_ = DecimalText(static_cast<int32_t>(hundreds));
    }
    return hundreds_text_.WithTwoDigits(magnitude - 100 * hundreds);
  }

 private:
  uint32_t hundreds_ = 0;  // never the hundreds of a number asked for: those are 1 or more
  DecimalText hundreds_text_{0};
};

// That text, written to out; answers its length. Allocates nothing, so a signal handler may
// use it. The bytes of out after the text may be written over. REQUIRES: out has room for
// kDecimalCapacity characters.
inline size_t WriteDecimal(int32_t value, char* out) {
  const DecimalText text(value);
  text.WriteTo(out);
  return text.size();
}

// Decimal text without leading blanks, zeros or plus sign; "-" before negative values.
std::string IntToStr(int32_t value);

// The same, right-aligned in a field of width characters filled on the left with fill; a
// longer text keeps all its characters.
std::string IntToStr(int32_t value, int width, char fill = ' ');

}  // namespace morax

#endif  // MORAX_TEXT_INT_TO_STR_H_

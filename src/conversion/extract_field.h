// A text that stands as one field of an extract line (a surname, a place, the member number):
// at most 80 characters, kept in a room of its own that is always whole, so that a line is
// built of its fields by copies of one fixed size, without a call or a test of their lengths.
#ifndef MORAX_CONVERSION_EXTRACT_FIELD_H_
#define MORAX_CONVERSION_EXTRACT_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/short_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morax {

constexpr size_t kMaxFieldTextBytes = 80;
// The byte between the fields of an extract line.
constexpr char kFieldSeparator = '\x04';

class ExtractField {
 public:
  // The most CopyTo writes, whatever the text's size.
  static constexpr size_t kRoomBytes = kMaxFieldTextBytes;
  static constexpr size_t kShortBytes = 32;

  // Blanks where no text has stood yet: no copy reads a byte never written, and the mend of a
  // text's last bytes does not stop at them.
  ExtractField() { std::memset(room_, ' ', kRoomBytes); }

  // Keeps the first kMaxFieldTextBytes characters of text. REQUIRES: text does not lie in
  // this room.
  void assign(std::string_view text) {
    const size_t size = text.size() < kMaxFieldTextBytes ? text.size() : kMaxFieldTextBytes;
    CopyShort(room_, text.data(), size);
    size_ = static_cast<uint8_t>(size);
  }
  void clear() { size_ = 0; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(room_, size_); }

  // Copies the text to out with the room behind it, the first kShortBytes of the room for a
  // text as short as most are, else all of it, and answers where the text ends there: what
  // stands behind it is for the next part of the line to overwrite. REQUIRES: kRoomBytes bytes
  // of room at out.
  char* CopyTo(char* out) const {
    if (size_ <= kShortBytes) {
      std::memcpy(out, room_, kShortBytes);
    } else {
      std::memcpy(out, room_, kRoomBytes);
    }
    return out + size_;
  }

  // The room itself, for KeepToField: the text, then bytes that stand for nothing.
  char* room() { return room_; }

 private:
  char room_[kRoomBytes];
  uint8_t size_ = 0;
};

// Each 0x04, CR and LF of the text becomes "*", so that the line it goes into keeps exactly its
// four fields and one line end. Every place and surname of the run asks, and nearly none has
// such a byte: a text of up to two steps that has none is told inline.
inline void KeepToField(ExtractField& text);

namespace extract_field_internal {

constexpr size_t kStepBytes = 16;
// The lowest byte that no mend takes: all the bytes to mend are lower.
constexpr char kLowestKept = 14;
static_assert(kFieldSeparator < kLowestKept && '\r' < kLowestKept && '\n' < kLowestKept);

// The top bit of each byte of the step at p that is below 14, which all the bytes to mend
// are, and no other bit: a borrow from the subtraction of 14 from a byte reaches its top bit
// exactly when the byte is lower. REQUIRES: kStepBytes bytes at p.
inline uint64_t LowBytesOfStep(const char* p) {
  constexpr uint64_t kEachByte = 0x0101010101010101ULL;
  const auto low_bytes = [](uint64_t word) {
    return (word - kEachByte * kLowestKept) & ~word & kEachByte * 0x80;
  };
  uint64_t first;
  uint64_t second;
  std::memcpy(&first, p, sizeof first);
  std::memcpy(&second, p + sizeof first, sizeof second);
  return low_bytes(first) | low_bytes(second);
}

// Whether a byte of the two steps at p is below 14. REQUIRES: 2 * kStepBytes bytes at p.
inline bool LowByteInTwoSteps(const char* p) {
#if defined(__SSE2__)
  // A byte is below 14 exactly when its minimum with 13 is itself, and the lesser byte of each
  // place of the two steps stands for both.
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kStepBytes));
  const __m128i least = _mm_min_epu8(first, second);
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8(kLowestKept - 1)), least);
  return _mm_movemask_epi8(low) != 0;
#else
  return (LowBytesOfStep(p) | LowBytesOfStep(p + kStepBytes)) != 0;
#endif
}

// KeepToField past the first two steps, and the mend itself.
void KeepLongerToField(ExtractField& text);

}  // namespace extract_field_internal

inline void KeepToField(ExtractField& text) {
  using namespace extract_field_internal;
  // The room is whole steps, and what stands behind the text is no part of a line, so a step
  // is taken whole even where the text ends inside it.
  static_assert(ExtractField::kRoomBytes % kStepBytes == 0);
  // Places are often longer than a step: the first two are taken without a test of the
  // length between, which would be guessed wrong about as often as right.
  const bool low = LowByteInTwoSteps(text.room());
  if (text.size() <= 2 * kStepBytes && !low) return;
  KeepLongerToField(text);
}

}  // namespace morax

#endif  // MORAX_CONVERSION_EXTRACT_FIELD_H_

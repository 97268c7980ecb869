// ANSEL to the PC code page: single characters through AnselCharMap, a combining mark and the
// byte after it through AnselCombinations to one precomposed letter; what has no PC form
// becomes "*".
#ifndef MORAX_CONVERSION_ANSEL_H_
#define MORAX_CONVERSION_ANSEL_H_

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/line_block.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morax {

struct AnselCombination {
  uint8_t mark;
  uint8_t base;
  uint8_t pc;
};

// Bytes from this one on are combining marks, which take the byte after them.
constexpr uint8_t kAnselFirstMark = 0xE0;
// What a character or pair with no PC form becomes.
constexpr uint8_t kAnselNoPcForm = '*';

extern const std::array<uint8_t, 256> AnselCharMap;
extern const std::array<AnselCombination, 35> AnselCombinations;

// The PC letter of each mark (row mark - kAnselFirstMark) and the byte after it, 0 where the
// pair makes none, which is logged.
using AnselPairTable = std::array<std::array<uint8_t, 256>, 256 - kAnselFirstMark>;
extern const AnselPairTable AnselPairs;

// REQUIRES: mark >= kAnselFirstMark.
inline bool AnselPairCombines(uint8_t mark, uint8_t base) {
  return AnselPairs[mark - kAnselFirstMark][base] != 0;
}

// The converted line (never longer); faulty_marks receives the number of marks without a
// combination, a mark at the end of the line included.
std::string AnselToPc(std::string_view line, int& faulty_marks);
// The same into pc_text, whose room is reused: the line reader converts every line this way.
// REQUIRES: line does not lie in pc_text.
void AnselToPc(std::string_view line, std::string& pc_text, int& faulty_marks);

// The room AnselToPcInBlock writes in: a block at any place of a converted short line.
constexpr size_t kAnselBlockRoom = 2 * kLineBlockBytes;

// The same for a line shorter than kLineBlockBytes that the reader found within a block, whose
// bytes outside printable ASCII are the bits of odd: only those bytes are looked at; the block
// is copied once, and what stands behind each pair of a mark and its letter is moved one place
// closer, a block at a time. The converted line starts at
// pc_text and its size is the answer; the bytes after it are left as they fall, so that no
// room is cleared for a line that is then cleared again.
// REQUIRES: line.size() < kLineBlockBytes, and kLineBlockBytes bytes from line.data() may be
// read; odd's bits below line.size() are the line's bytes outside 0x20 to 0x7E; pc_text has
// kAnselBlockRoom bytes, where line does not lie.
namespace ansel_internal {

// Moves the block at from one place back. Both halves are read before either is written, in
// registers: a copy through a buffer of the block's size went by the stack.
inline void MoveBlockBackOne(char* from) {
#if defined(__SSE2__)
  static_assert(kLineBlockBytes == 32);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(from - 1), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(from + 15), second);
#else
  char moved[kLineBlockBytes];  // read whole before it is written: the two overlap
  std::memcpy(moved, from, kLineBlockBytes);
  std::memcpy(from - 1, moved, kLineBlockBytes);
#endif
}

}  // namespace ansel_internal

// Inline: the reader converts every such line through it, and a call saved more registers
// than the conversion of a line of a pair or two uses.
inline size_t AnselToPcInBlock(std::string_view line, uint32_t odd, char* pc_text,
                               int& faulty_marks) {
  faulty_marks = 0;
  const size_t size = line.size();
  // The bytes up to the first odd one are the line's own, and a character of one byte only
  // takes its place: only a pair moves what comes after it, one place closer, as a whole
  // block within the text's room.
  std::memcpy(pc_text, line.data(), kLineBlockBytes);
  odd &= (uint32_t{1} << size) - 1;
  size_t pairs = 0;  // bytes the pairs so far have taken out
  while (odd != 0) {
    const auto at = static_cast<size_t>(std::countr_zero(odd));
    odd &= odd - 1;
    const auto c = static_cast<uint8_t>(line[at]);
    char* const place = pc_text + at - pairs;
    if (c < kAnselFirstMark) {
      *place = static_cast<char>(AnselCharMap[c]);
      continue;
    }
    if (at + 1 == size) {  // a mark with no letter to sit on is dropped
      ++faulty_marks;
      return at - pairs;
    }
    // The byte after a mark is taken as it stands, even when it is a mark itself.
    const auto base = static_cast<uint8_t>(line[at + 1]);
    odd &= ~uint32_t{0} << (at + 2);  // the bits below are taken already
    const uint8_t combined = AnselPairs[c - kAnselFirstMark][base];
    if (combined == 0) ++faulty_marks;
    *place = static_cast<char>(combined != 0 ? combined : kAnselNoPcForm);
    ++pairs;
    // A line shorter than a block has its last pair end by byte 30, so the move reads and
    // writes within the room.
    static_assert((kLineBlockBytes - 3) + 2 + kLineBlockBytes <= kAnselBlockRoom);
    ansel_internal::MoveBlockBackOne(place + 2);
  }
  return size - pairs;
}

}  // namespace morax

#endif  // MORAX_CONVERSION_ANSEL_H_

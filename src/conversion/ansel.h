// ANSEL to the PC code page: single characters through AnselCharMap, a combining mark and the
// byte after it through AnselCombinations to one precomposed letter; what has no PC form
// becomes "*".
#ifndef MORAX_CONVERSION_ANSEL_H_
#define MORAX_CONVERSION_ANSEL_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/line_block.h"

namespace morax {

struct AnselCombination {
  uint8_t mark;
  uint8_t base;
  uint8_t pc;
};

// Bytes from this one on are combining marks, which take the byte after them.
constexpr uint8_t kAnselFirstMark = 0xE0;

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
size_t AnselToPcInBlock(std::string_view line, uint32_t odd, char* pc_text, int& faulty_marks);

}  // namespace morax

#endif  // MORAX_CONVERSION_ANSEL_H_

// ANSEL to the PC code page: single characters through AnselCharMap, a combining mark and the
// byte after it through AnselCombinations to one precomposed letter; what has no PC form
// becomes "*".
#ifndef MORAX_CONVERSION_ANSEL_H_
#define MORAX_CONVERSION_ANSEL_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// True when the mark and the byte after it make a PC letter (a mark that does not is logged).
// REQUIRES: mark >= kAnselFirstMark.
bool AnselPairCombines(uint8_t mark, uint8_t base);

// The converted line (never longer); faulty_marks receives the number of marks without a
// combination, a mark at the end of the line included.
std::string AnselToPc(std::string_view line, int& faulty_marks);
// The same into pc_text, whose room is reused: the line reader converts every line this way.
// REQUIRES: line does not lie in pc_text.
void AnselToPc(std::string_view line, std::string& pc_text, int& faulty_marks);

}  // namespace morax

#endif  // MORAX_CONVERSION_ANSEL_H_

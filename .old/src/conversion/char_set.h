// The input's character set, decided by the header and consulted for every line read: ANSEL
// lines are converted to the PC code page, all others are left as they are.
#ifndef MORAX_CONVERSION_CHAR_SET_H_
#define MORAX_CONVERSION_CHAR_SET_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace morax {

enum class CharSet : uint8_t { kNone = 0, kAnsel = 1, kIbmPc = 2, kAscii = 3 };

CharSet CurrentCharSet();
void SetCharSet(CharSet char_set);

// The line converted under the current character set; faulty_marks receives the number of
// ANSEL marks that had no combination (each is one log entry for the caller to write).
std::string ConvertLine(std::string_view line, int& faulty_marks);
// The same into converted, whose room is reused. REQUIRES: line does not lie in converted.
void ConvertLine(std::string_view line, std::string& converted, int& faulty_marks);

// True when ConvertLine would give the line back as it is, with no faulty mark: always
// outside ANSEL, and in ANSEL when every byte is one that ANSEL maps to itself. Lets the
// reader leave most lines alone without a copy.
bool ConversionKeeps(std::string_view line);

}  // namespace morax

#endif  // MORAX_CONVERSION_CHAR_SET_H_

// The input's character set, decided by the header (or by a byte-order mark at the input's
// start) and consulted for every line read: ANSEL, UTF-8 and Windows-1252 lines are converted
// to the PC code page, all others are left as they are.
#ifndef MORAX_CONVERSION_CHAR_SET_H_
#define MORAX_CONVERSION_CHAR_SET_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/unicode_to_pc.h"

namespace morax {

enum class CharSet : uint8_t {
  kNone = 0,
  kAnsel = 1,
  kIbmPc = 2,
  kAscii = 3,
  kUtf8 = 4,
  kAnsi = 5,  // Windows-1252
};

constexpr bool ConvertsLines(CharSet char_set) {
  return char_set == CharSet::kAnsel || char_set == CharSet::kUtf8 ||
         char_set == CharSet::kAnsi;
}

namespace char_set_internal {
// Read in place: the reader asks for it at every line it may have to convert.
extern CharSet current_char_set;
}  // namespace char_set_internal

inline CharSet CurrentCharSet() { return char_set_internal::current_char_set; }
void SetCharSet(CharSet char_set);

// Back to the program's start: no character set, no byte-order mark seen.
void CharSetReset();
// The input begins with a UTF-8 byte-order mark: it is UTF-8 from its first line on, and a
// header without a CHAR line keeps it so.
void NoteByteOrderMark();
// What a header starts deciding from: UTF-8 after a byte-order mark, no set otherwise.
CharSet HeaderStartCharSet();

// What converting a line met; each fault is a log entry for the caller to write.
struct ConversionFaults {
  int faulty_marks = 0;  // ANSEL marks without a combination
  UnicodeFaults unicode;
};

// The line converted under the current character set. cut_short: the line was cut at its
// 255th byte when read.
std::string ConvertLine(std::string_view line, bool cut_short, ConversionFaults& faults);
// The same into converted, whose room is reused. REQUIRES: line does not lie in converted.
void ConvertLine(std::string_view line, bool cut_short, std::string& converted,
                 ConversionFaults& faults);

}  // namespace morax

#endif  // MORAX_CONVERSION_CHAR_SET_H_

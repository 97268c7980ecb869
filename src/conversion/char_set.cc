#include "conversion/char_set.h"

#include "conversion/ansel.h"

namespace morax {

namespace {

CharSet current_char_set = CharSet::kNone;

}  // namespace

CharSet CurrentCharSet() { return current_char_set; }

void SetCharSet(CharSet char_set) { current_char_set = char_set; }

std::string ConvertLine(std::string_view line, int& faulty_marks) {
  faulty_marks = 0;
  if (current_char_set != CharSet::kAnsel) return std::string(line);
  return AnselToPc(line, faulty_marks);
}

}  // namespace morax

#include "conversion/char_set.h"

#include <array>
#include <cstdint>

#include "conversion/ansel.h"

namespace morax {

namespace {

CharSet current_char_set = CharSet::kNone;

// Bytes that ANSEL maps to themselves: single characters (no combining marks) whose map
// entry is the byte itself. Taken from the map, so it cannot disagree with it.
const std::array<bool, 256>& UnchangedBytes() {
  static const std::array<bool, 256> unchanged = [] {
    std::array<bool, 256> bytes{};
    for (int b = 0; b < 0xE0; ++b) bytes[b] = AnselCharMap[b] == b;
    return bytes;
  }();
  return unchanged;
}

}  // namespace

CharSet CurrentCharSet() { return current_char_set; }

void SetCharSet(CharSet char_set) { current_char_set = char_set; }

std::string ConvertLine(std::string_view line, int& faulty_marks) {
  std::string converted;
  ConvertLine(line, converted, faulty_marks);
  return converted;
}

void ConvertLine(std::string_view line, std::string& converted, int& faulty_marks) {
  faulty_marks = 0;
  if (current_char_set != CharSet::kAnsel) {
    converted.assign(line);
    return;
  }
  AnselToPc(line, converted, faulty_marks);
}

bool ConversionKeeps(std::string_view line) {
  if (current_char_set != CharSet::kAnsel) return true;
  const std::array<bool, 256>& unchanged = UnchangedBytes();
  bool all_unchanged = true;
  for (char c : line) all_unchanged &= unchanged[static_cast<uint8_t>(c)];
  return all_unchanged;
}

}  // namespace morax

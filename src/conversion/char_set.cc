#include "conversion/char_set.h"

#include <array>
#include <cstdint>

#include "conversion/ansel.h"

namespace morax {

CharSet char_set_internal::current_char_set = CharSet::kNone;

using char_set_internal::current_char_set;

namespace {

bool byte_order_mark = false;

// Bytes that ANSEL maps to themselves: single characters (no combining marks) whose map
// entry is the byte itself. Taken from the map, so it cannot disagree with it.
const std::array<bool, 256>& UnchangedAnselBytes() {
  static const std::array<bool, 256> unchanged = [] {
    std::array<bool, 256> bytes{};
    for (int b = 0; b < 0xE0; ++b) bytes[b] = AnselCharMap[b] == b;
    return bytes;
  }();
  return unchanged;
}

bool AllAscii(std::string_view line) {
  uint8_t high = 0;
  for (char c : line) high |= static_cast<uint8_t>(c);
  return high < 0x80;
}

}  // namespace

void SetCharSet(CharSet char_set) { current_char_set = char_set; }

void CharSetReset() {
  current_char_set = CharSet::kNone;
  byte_order_mark = false;
}

void NoteByteOrderMark() {
  byte_order_mark = true;
  current_char_set = CharSet::kUtf8;
}

CharSet HeaderStartCharSet() { return byte_order_mark ? CharSet::kUtf8 : CharSet::kNone; }

std::string ConvertLine(std::string_view line, bool cut_short, ConversionFaults& faults) {
  std::string converted;
  ConvertLine(line, cut_short, converted, faults);
  return converted;
}

void ConvertLine(std::string_view line, bool cut_short, std::string& converted,
                 ConversionFaults& faults) {
  faults = {};
  switch (current_char_set) {
    case CharSet::kAnsel:
      AnselToPc(line, converted, faults.faulty_marks);
      return;
    case CharSet::kUtf8:
      Utf8ToPc(line, cut_short, converted, faults.unicode);
      return;
    case CharSet::kAnsi:
      Windows1252ToPc(line, converted, faults.unicode);
      return;
    case CharSet::kNone:
    case CharSet::kIbmPc:
    case CharSet::kAscii:
      break;
  }
  converted.assign(line);
}

bool ConversionKeeps(std::string_view line) {
  switch (current_char_set) {
    case CharSet::kAnsel: {
      // A line that holds one of the few other bytes ANSEL keeps mostly holds one it changes
      // too, so the test stops at that.
      const std::array<bool, 256>& unchanged = UnchangedAnselBytes();
      for (char c : line) {
        if (!unchanged[static_cast<uint8_t>(c)]) return false;
      }
      return true;
    }
    case CharSet::kUtf8:
    case CharSet::kAnsi:
      return AllAscii(line);
    case CharSet::kNone:
    case CharSet::kIbmPc:
    case CharSet::kAscii:
      break;
  }
  return true;
}

}  // namespace morax

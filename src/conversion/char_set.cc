/*
 * Sends a line to the converter of the character set in force, or copies it unchanged. The state
 * is global: the set itself, and whether a byte-order mark was seen. SetCharSet leaves the second
 * alone, so HeaderStartCharSet still answers UTF-8 after a header has chosen another set, until
 * CharSetReset.
 */
#include "conversion/char_set.h"

#include "conversion/ansel.h"

namespace morax {

CharSet char_set_internal::current_char_set = CharSet::kNone;

using char_set_internal::current_char_set;

namespace {

bool byte_order_mark = false;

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
  // Cleared first because each converter is handed only its own part of faults; a reused struct
  // would otherwise keep the other part from an earlier line.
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

}  // namespace morax

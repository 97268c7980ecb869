// Where the fields of a GEDCOM line lie, found in one scan of its text: the level, the
// cross-reference id of a definition, the tag, the value and a pointer at the value's start,
// and the fault the line is to be logged with. Splitting a line into the current line and
// checking a line that a skip passes over both work from this one scan, so both log exactly
// the same faults.
#ifndef MORAX_CONVERSION_LINE_LAYOUT_H_
#define MORAX_CONVERSION_LINE_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/line_block.h"

namespace morax {

// Places are offsets into the line, which a line of the input keeps short; what is not found
// is an empty range at 0.
struct LineLayout {
  std::string_view fault;  // the message the line is logged with, or empty
  int16_t level = 0;
  uint32_t xref_begin = 0;
  uint32_t xref_end = 0;
  uint32_t tag_begin = 0;
  uint32_t tag_end = 0;
  uint32_t rest = 0;  // after the tag and its blank, the value before trimming; 0 for none
  uint32_t pointer_begin = 0;
  uint32_t pointer_end = 0;

  friend bool operator==(const LineLayout&, const LineLayout&) = default;
};

// The bytes from the line's start that may be read: the scan looks at a whole block of them at
// once where there are enough, and never counts a byte past the line.
constexpr size_t kLineScanBlock = kLineBlockBytes;

// REQUIRES: room >= raw_text.size(), and room bytes from raw_text.data() may be read; layout
// is as constructed.
void ScanLine(std::string_view raw_text, size_t room, LineLayout& layout);

// The same scan from the classes of the line's bytes, where the reader has them already.
// REQUIRES: raw_text.size() < kLineBlockBytes; block classifies the bytes from raw_text.data()
// on; layout is as constructed.
void ScanLineInBlock(std::string_view raw_text, const LineBlock& block, LineLayout& layout);

// The same scan a byte at a time, which ScanLine takes where the room is short; exposed so
// that tests and fuzzing hold the two forms to the same answer.
// REQUIRES: layout is as constructed.
void ScanLineBytewise(std::string_view raw_text, LineLayout& layout);

}  // namespace morax

#endif  // MORAX_CONVERSION_LINE_LAYOUT_H_

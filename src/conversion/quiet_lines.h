// The lines that skipping a record passes over with nothing to log, found where they lie in
// the input's buffer, many in one go: no copy, no character conversion, no split into fields.
// A line counts only when it is certain that reading it one at a time would log nothing and
// go on skipping: a one-digit level deeper than the record's, a level blank, only bytes that
// the character set takes one for one (or ANSEL marks that combine), no @ that could open an
// identifier without closing it, at most 200 bytes (a longer one may be cut), and a line end
// inside the bytes with a byte after it, or with its partner last in them: a line end last in
// the bytes may have its partner after them.
// Anything else stops the count at that line, which is then read as usual.
#ifndef MORAX_CONVERSION_QUIET_LINES_H_
#define MORAX_CONVERSION_QUIET_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/char_set.h"

namespace morax {

// What one window of 64 bytes holds for the count, one bit for each byte. A line ends at its
// first CR or LF and takes the other of the two after it as its partner; the next begins after.
struct QuietWindowMasks {
  uint64_t line_ends = 0;    // CR and LF not after CR or LF
  uint64_t line_starts = 0;  // the first byte of a line after a line end, an empty one too
  uint64_t ats = 0;
  uint64_t opening_ats = 0;  // @ after a blank, which may open an identifier
  // Bytes that the line holding them must not hold to be counted: controls, high bytes where
  // they are read, ANSEL marks that do not combine, and a line start (the window's first byte
  // where nothing is in view before it) without a deeper level's digit and a blank.
  uint64_t stops = 0;
};

// Whether the two bytes before the window and the byte after it are in view. A line start
// is told from the bytes before it, a level blank and a mark's pair from the byte after.
struct QuietWindowView {
  bool before = true;
  bool after = true;
};

// The forms of the classification: a byte at a time, 16 bytes at a time, 32 at a time. Each
// gives the same masks; a count takes the widest that the processor has, and where that is
// the byte-wise one, which costs more than reading the lines, counts none.
enum class WindowLanes { kBytes, k16, k32 };

bool ProcessorHasLanes(WindowLanes lanes);

// REQUIRES: window holds 64 bytes, with the bytes in view around it; 0 <= record_level <= 8;
// ProcessorHasLanes(lanes).
void ClassifyQuietWindow(const uint8_t* window, QuietWindowView view, CharSet char_set,
                         int16_t record_level, WindowLanes lanes, QuietWindowMasks& masks);

// What the bytes from 0x80 on are to a count: taken one for one, a stop, or (ANSEL) letters
// and marks that combine with the byte after them. Character sets of one kind count alike.
enum class HighBytes { kKept, kStop, kMarks };

inline HighBytes HighBytesOf(CharSet char_set) {
  if (char_set == CharSet::kAnsel) return HighBytes::kMarks;
  // UTF-8 and Windows-1252 lines with a high byte may lose characters: they are read.
  return ConvertsLines(char_set) ? HighBytes::kStop : HighBytes::kKept;
}

// A count tells whether a line is quiet from the bytes up to this many past its start: the
// longest line it counts, its line end and partner, and the first byte of the line after. A
// count with more bytes in view past a line tells the same of it.
inline constexpr size_t kQuietLineView = 204;

struct QuietLines {
  size_t bytes = 0;   // the whole lines counted, each with its line end and partner byte
  int32_t lines = 0;
};

// The quiet lines at the start of bytes, the first of which begins at bytes[0], for a skip of
// a record on record_level with the input in char_set. The count ends after the first line
// that takes it to at least progress_at bytes, so that the progress can be updated there.
// REQUIRES: progress_at >= 1.
QuietLines CountQuietLines(std::string_view bytes, int16_t record_level, CharSet char_set,
                           int64_t progress_at);

}  // namespace morax

#endif  // MORAX_CONVERSION_QUIET_LINES_H_

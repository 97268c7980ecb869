// The GEDCOM line reader: there is exactly one current input line, GedLine(), replaced by each
// ReadGedLine, which reads the line, advances the progress display, counts it, converts its
// characters when the input is ANSEL and splits it into its fields.
#ifndef MORAX_CONVERSION_GED_LINE_H_
#define MORAX_CONVERSION_GED_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace morax {

class TextFile;

constexpr size_t kMaxLineBytes = 255;
constexpr size_t kMaxFieldBytes = 80;

struct GedLineRecord {
  int16_t level = 0;
  std::string xref_id;   // at most 80, without the @ signs
  std::string pointer;   // at most 80, without the @ signs
  std::string tag;       // at most 80
  std::string value;     // at most 255, trimmed of codes 0 to 32
  std::string raw_text;  // at most 255, after character conversion
};

// The current line.
const GedLineRecord& GedLine();
int32_t LineNo();

// Starts a pass over the open input: LineNo 0, progress 0 with the given label ("Pass1",
// "Pass2") and the figure redrawn at the first line.
void StartPass(std::string_view progress_label);
// The progress percentage is measured against this size; a size of 0 shows 0%.
void SetInputSize(int32_t bytes);
// The input that ReadGedLine reads from; nullptr detaches it.
// REQUIRES: the file outlives its use here.
void SetInputFile(TextFile* file);

void ReadGedLine();
// Reads until a line whose level is not greater than the current one's (or the end of the
// input, for a skip begun on a negative level).
void SkipRecord();
// True when nothing, or a Ctrl-Z, follows the read position.
bool AtEndOfInput();
// True on the empty line that a read at the end of the input yields (or an empty last line).
// Such lines read as level 0, so a record begun on a negative level ends here or never.
bool AtEmptyEnd();

// Splits raw text into the fields of a line; the log entries it calls for are written with
// LogLine. Exposed for tests and fuzzing.
void ParseGedLine(std::string_view raw_text, GedLineRecord& line);

// A line entry for the current line: LineNo, a blank and the message, then " --- " and
// RawText.
void LogLine(std::string_view message);

// Back to the program's start, for tests.
void GedLineReset();

}  // namespace morax

#endif  // MORAX_CONVERSION_GED_LINE_H_

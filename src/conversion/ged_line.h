// The GEDCOM line reader: there is exactly one current input line, GedLine(), replaced by each
// ReadGedLine, which reads the line, advances the progress display, counts it, converts its
// characters when the input is ANSEL and splits it into its fields.
#ifndef MORAX_CONVERSION_GED_LINE_H_
#define MORAX_CONVERSION_GED_LINE_H_

#include <cstdint>
#include <limits>
#include <string_view>

#include "conversion/quiet_runs.h"

namespace morax {

class TextFile;

constexpr size_t kMaxLineBytes = 255;
constexpr size_t kMaxFieldBytes = 80;

// The fields are views into the line's text, which lies in the input's buffer or in the
// reader's own copy of a converted line: valid until the next line is read or a pass starts.
// Whatever must outlive that is copied.
struct GedLineRecord {
  int16_t level = 0;
  std::string_view xref_id;   // at most 80, without the @ signs
  std::string_view pointer;   // at most 80, without the @ signs
  std::string_view tag;       // at most 80; in a line split here, after its level and a blank
  std::string_view value;     // at most 255, trimmed of codes 0 to 32
  std::string_view raw_text;  // at most 255, after character conversion
};

namespace ged_line_internal {
// The current line, read in place: the conversion asks for it at every field it looks at.
extern GedLineRecord current_line;
}  // namespace ged_line_internal

// The current line.
inline const GedLineRecord& GedLine() { return ged_line_internal::current_line; }
int32_t LineNo();

// Starts a pass over the open input: LineNo 0, no current line, progress 0 with the given
// label ("Pass1", "Pass2") and the figure redrawn at the first line. What the reader learnt
// of the input's bytes is forgotten here and at SetInputFile only: a pass reads its input
// from one opening.
// The pass keeps the runs of quiet lines it counts, or takes those the last pass kept, as
// runs says (conversion/quiet_runs).
void StartPass(std::string_view progress_label, QuietRunUse runs = QuietRunUse::kNone);
// The progress figure is the share of this many bytes that the lines read so far took (each
// whole line with its line end); a size of 0 shows 0%.
void SetInputSize(int64_t bytes);
// The input that ReadGedLine reads from; nullptr detaches it.
// REQUIRES: the file outlives its use here.
void SetInputFile(TextFile* file);

// The level of the line that stands current once a record begun on a negative level has met
// the end of the input: below every level a line can have, so that it ends that record and
// every record around it. The line has no fields and no text.
constexpr int16_t kEndOfInputLevel = std::numeric_limits<int16_t>::min();

void ReadGedLine();
// The next line of a record begun on record_level. A read past the end of the input yields
// an empty line of level 0, which ends a record of level 0 or more but lies inside one begun
// on a negative level; such a record ends at the end of the input instead, where nothing more
// is read (nor logged) and the end-of-input line becomes current.
inline void ReadRecordLine(int16_t record_level);
// Passes over the lines ahead that SkipRecord would pass over for a record begun on
// record_level and that do not hold word, up to the first that does (an empty word: up to the
// first line that needs reading, as SkipRecord passes them); the lines passed are counted as
// if read and log nothing, the current line stays. REQUIRES: no byte becomes one of word's
// letters when converted, so that a line holds it as converted only where its bytes do (NAME
// qualifies; HUSB does not, ANSEL makes a U of 0xAD).
void PassQuietLinesWithout(int16_t record_level, std::string_view word);
// Reads until a line whose level is not greater than the current one's, or, for a skip begun
// on a negative level, to the end of the input as ReadRecordLine does.
void SkipRecord();
// What a pass does with a record, told from the tag of the line it begins on.
enum class RecordChoice : uint8_t { kRead, kSkip, kSkipLogged };
// Skips records as SkipRecord does, from the current one on, while choose says to skip the
// next; one that it says to skip logged is first logged with message, as LogLine would log it
// were it current. Ends with the line of the first record to read current, or the end of the
// input as SkipRecord ends there. REQUIRES: choose(GedLine().tag) is not kRead.
void SkipRecords(RecordChoice (*choose)(std::string_view tag), std::string_view message);
// True when nothing, or a Ctrl-Z, follows the read position.
bool AtEndOfInput();

// Splits raw text into the fields of a line, views into raw_text; the log entries it calls
// for are written with LogLine. Exposed for tests and fuzzing.
void ParseGedLine(std::string_view raw_text, GedLineRecord& line);

// A line entry for the current line: LineNo, a blank and the message, then " --- " and
// RawText.
void LogLine(std::string_view message);

// Back to the program's start, for tests.
void GedLineReset();

namespace ged_line_internal {
// ReadRecordLine of a record begun on a negative level, apart: the readers of every other
// record read their lines with no call between them and ReadGedLine.
void ReadNegativeRecordLine(int16_t record_level);
// ReadGedLine classifies a line's bytes by the widest lanes the processor has; false makes
// it take the 16-byte ones from here on, true the widest again, so that tests hold every
// form to one answer.
void UseWidestLineLanes(bool widest);
}  // namespace ged_line_internal

inline void ReadRecordLine(int16_t record_level) {
  if (record_level < 0) {
    ged_line_internal::ReadNegativeRecordLine(record_level);
    return;
  }
  ReadGedLine();
}

}  // namespace morax

#endif  // MORAX_CONVERSION_GED_LINE_H_

#include "conversion/ged_line.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "console/boxes.h"
#include "conversion/char_set.h"
#include "conversion/read_number.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/console_output.h"

namespace morax {

namespace {

constexpr std::string_view kLevelNotNumeric = "\"Level number\" \x84r ej numeriskt";
constexpr std::string_view kDefinitionUnclosed =
    "Avslutande @ saknas i definition av \"Cross Reference Identifier\"";
constexpr std::string_view kReferenceUnclosed =
    "Avslutande @ saknas i referens till \"Cross Reference Identifier\"";
constexpr std::string_view kFaultyMark = "Felaktig diakritisk kombination";

// The progress figure stands on this row of the current text window.
constexpr int kProgressRow = 10;
// Each line counts its length and 1.5 for its line end, whatever the line end is.
constexpr double kLineEndWeight = 1.5;

struct ReaderState {
  ReaderState() {
    line.raw_text.reserve(kMaxLineBytes);
    line.value.reserve(kMaxLineBytes);
    line.tag.reserve(kMaxFieldBytes);
    line.xref_id.reserve(kMaxFieldBytes);
    line.pointer.reserve(kMaxFieldBytes);
  }

  GedLineRecord line;
  int32_t line_no = 0;
  int32_t input_size = 0;
  double progress_bytes = 0;
  int16_t last_percent = -1;
  // Below this count the percentage cannot have changed, so it is not worked out.
  double next_percent_check = 0;
  std::string progress_label;
  TextFile* input = nullptr;
};

// One reader for the program; at namespace scope so that reaching it costs nothing per line.
ReaderState reader_state;

ReaderState& Reader() { return reader_state; }

// Lines are short, so a plain loop beats a library search here.
const char* FindByte(const char* p, const char* end, char c) {
  while (p != end && *p != c) ++p;
  return p;
}

const char* SkipBlanks(const char* p, const char* end) {
  while (p != end && *p == ' ') ++p;
  return p;
}

bool IsControlOrBlank(char c) { return static_cast<uint8_t>(c) <= 32; }

// The fields keep their capacity from line to line, so this copies and never allocates.
// Not inlined: the compiler's inline copy of a short text is slower than the library's.
// An empty range may be two null pointers.
[[gnu::noinline]] void Store(std::string& field, const char* begin, const char* end,
                             size_t most) {
  size_t n = static_cast<size_t>(end - begin);
  if (n == 0) {
    field.clear();
    return;
  }
  field.assign(begin, n < most ? n : most);
}

void Store(std::string& field, std::string_view text, size_t most) {
  Store(field, text.data(), text.data() + text.size(), most);
}

// The whole percentage, halves away from zero; 0 for an empty input, whose share is undefined.
int16_t ProgressPercent(double bytes, int32_t size) {
  if (size <= 0) return 0;
  double percent = std::round(bytes * 100.0 / size);
  if (percent > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(percent);
}

// The count at which the rounded percentage can first differ from percent: its next half
// step, taken a hair lower so that rounding in the division can never pass it unseen.
double NextPercentCheck(int16_t percent, int32_t size) {
  if (size <= 0) return std::numeric_limits<double>::infinity();
  return (percent + 0.5) * size / 100.0 * (1 - 1e-9);
}

// The redraw, apart from the count so that the count stays small enough to inline.
[[gnu::noinline]] void UpdateProgress() {
  ReaderState& reader = Reader();
  int16_t percent = ProgressPercent(reader.progress_bytes, reader.input_size);
  reader.next_percent_check = NextPercentCheck(percent, reader.input_size);
  if (percent == reader.last_percent) return;
  reader.last_percent = percent;
  GoToXY(1, kProgressRow);
  ClearToEndOfLine();
  std::string figure = reader.progress_label;
  figure += ' ';
  figure += IntToStr(percent);
  figure += '%';
  ConsoleWrite(figure);
}

inline void AdvanceProgress(size_t length_as_read) {
  ReaderState& reader = Reader();
  reader.progress_bytes += static_cast<double>(length_as_read) + kLineEndWeight;
  if (reader.progress_bytes >= reader.next_percent_check) UpdateProgress();
}

// Where the fields of a line lie, found in one scan; what is not found is an empty range.
// Splitting a line into the current line and checking a line that a skip passes over both
// work from this one scan, so both log exactly the same faults.
struct LineLayout {
  std::string_view fault;  // the message the line is logged with, or empty
  int16_t level = 0;
  const char* xref_begin = nullptr;
  const char* xref_end = nullptr;
  const char* tag_begin = nullptr;
  const char* tag_end = nullptr;
  const char* rest = nullptr;  // after the tag and its blank; the value before trimming
  const char* pointer_begin = nullptr;
  const char* pointer_end = nullptr;
};

// The level text read as a number the 16-bit field can hold; false when it is empty or not
// such a number. The one-digit level of nearly every line is read directly.
bool ReadLevelText(const char* p, const char* end, int16_t& level) {
  if (end - p == 1 && *p >= '0' && *p <= '9') {
    level = static_cast<int16_t>(*p - '0');
    return true;
  }
  if (p == end) return false;
  std::optional<int32_t> number = ReadNumber(std::string_view(p, end - p));
  if (!number || *number < std::numeric_limits<int16_t>::min() ||
      *number > std::numeric_limits<int16_t>::max()) {
    return false;
  }
  level = static_cast<int16_t>(*number);
  return true;
}

// Answers through a reference: this runs for every line, and a returned aggregate costs a
// stall on the way back.
void ScanLine(std::string_view raw_text, LineLayout& layout) {
  const char* p = raw_text.data();
  const char* const end = p + raw_text.size();
  const char* blank = FindByte(p, end, ' ');
  if (blank == end || !ReadLevelText(p, blank, layout.level)) {
    layout.level = 0;
    layout.fault = kLevelNotNumeric;
    return;
  }
  p = SkipBlanks(blank + 1, end);

  if (p != end && *p == '@') {
    const char* close = FindByte(p + 1, end, '@');
    if (close == end) {
      layout.fault = kDefinitionUnclosed;
      return;
    }
    layout.xref_begin = p + 1;
    layout.xref_end = close;
    p = SkipBlanks(close + 1, end);
  }

  blank = FindByte(p, end, ' ');
  layout.tag_begin = p;
  layout.tag_end = blank;
  if (blank == end) return;
  p = blank + 1;
  layout.rest = p;

  // The pointer is looked for in the value as it stands before trimming.
  if (p != end && *p == '@') {
    const char* close = FindByte(p + 1, end, '@');
    if (close == end) {
      layout.fault = kReferenceUnclosed;
      return;
    }
    layout.pointer_begin = p + 1;
    layout.pointer_end = close;
  }
}

void LogFault(const LineLayout& layout, std::string_view raw_text) {
  if (!layout.fault.empty()) LogLineEntry(LineNo(), layout.fault, raw_text);
}

void FillFields(const LineLayout& layout, std::string_view raw_text, GedLineRecord& line) {
  line.level = layout.level;
  Store(line.xref_id, layout.xref_begin, layout.xref_end, kMaxFieldBytes);
  Store(line.tag, layout.tag_begin, layout.tag_end, kMaxFieldBytes);
  Store(line.pointer, layout.pointer_begin, layout.pointer_end, kMaxFieldBytes);
  if (layout.rest == nullptr) {
    line.value.clear();
    return;
  }
  const char* first = layout.rest;
  const char* last = raw_text.data() + raw_text.size();
  while (first < last && IsControlOrBlank(*first)) ++first;
  while (last > first && IsControlOrBlank(last[-1])) --last;
  Store(line.value, first, last, kMaxLineBytes);
}

// Steps of ReadGedLine before the split: the line read, counted in the progress and the line
// number, converted under the character set. The answer is the line as it is to be parsed:
// still in the input's buffer where no conversion changed it (a skip copies only the line it
// ends on), or in RawText.
std::string_view ReadRawLine() {
  ReaderState& reader = Reader();
  std::string_view text = reader.input->NextLine();
  AdvanceProgress(text.size());
  ++reader.line_no;
  if (CurrentCharSet() != CharSet::kAnsel || ConversionKeeps(text)) return text;
  int faulty_marks = 0;
  // Converted straight into the current line's text (the input's bytes lie elsewhere), which
  // never grows longer than the line read.
  std::string& raw_text = reader.line.raw_text;
  ConvertLine(text, raw_text, faulty_marks);
  // The entries show the line as read, before conversion.
  for (int i = 0; i < faulty_marks; ++i) LogLineEntry(reader.line_no, kFaultyMark, text);
  if (raw_text.size() > kMaxLineBytes) raw_text.resize(kMaxLineBytes);
  return raw_text;
}

// Makes text, as ReadRawLine answered it, the current line's RawText.
void KeepRawText(std::string_view text) {
  std::string& raw_text = Reader().line.raw_text;
  if (text.data() != raw_text.data()) Store(raw_text, text, kMaxLineBytes);
}

}  // namespace

const GedLineRecord& GedLine() { return Reader().line; }

int32_t LineNo() { return Reader().line_no; }

void StartPass(std::string_view progress_label) {
  ReaderState& reader = Reader();
  reader.line_no = 0;
  reader.progress_bytes = 0;
  reader.last_percent = -1;
  reader.next_percent_check = 0;
  Store(reader.progress_label, progress_label, kMaxFieldBytes);
}

void SetInputSize(int32_t bytes) { Reader().input_size = bytes; }

void SetInputFile(TextFile* file) { Reader().input = file; }

void ReadGedLine() {
  KeepRawText(ReadRawLine());
  ParseGedLine(Reader().line.raw_text, Reader().line);
}

void SkipRecord() {
  GedLineRecord& line = Reader().line;
  const int16_t record_level = line.level;
  while (true) {
    std::string_view text = ReadRawLine();
    LineLayout layout;
    ScanLine(text, layout);
    LogFault(layout, text);
    if (layout.level <= record_level) {
      FillFields(layout, text, line);
      KeepRawText(text);
      return;
    }
    // Lines past the end of the input read as level 0, which never ends a skip begun on a
    // negative level; the end of the input ends it instead.
    if (record_level < 0) {
      KeepRawText(text);  // the end-of-input test may refill the buffer under text
      if (AtEndOfInput()) {
        LineLayout kept;
        ScanLine(line.raw_text, kept);
        FillFields(kept, line.raw_text, line);
        return;
      }
    }
    // A line passed over: nobody reads its fields, so they are not filled.
  }
}

bool AtEndOfInput() { return Reader().input->AtEnd(); }

bool AtEmptyEnd() { return Reader().line.raw_text.empty() && AtEndOfInput(); }

void ParseGedLine(std::string_view raw_text, GedLineRecord& line) {
  LineLayout layout;
  ScanLine(raw_text, layout);
  LogFault(layout, raw_text);
  FillFields(layout, raw_text, line);
}

void LogLine(std::string_view message) {
  LogLineEntry(Reader().line_no, message, Reader().line.raw_text);
}

void GedLineReset() {
  ReaderState& reader = Reader();
  reader.line.level = 0;
  reader.line.xref_id.clear();
  reader.line.pointer.clear();
  reader.line.tag.clear();
  reader.line.value.clear();
  reader.line.raw_text.clear();
  reader.input_size = 0;
  reader.input = nullptr;
  StartPass("");
}

}  // namespace morax

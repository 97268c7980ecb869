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
  std::string progress_label;
  TextFile* input = nullptr;
};

ReaderState& Reader() {
  static ReaderState state;
  return state;
}

std::string_view WithoutLeadingBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

bool IsControlOrBlank(char c) { return static_cast<uint8_t>(c) <= 32; }

std::string_view Trimmed(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsControlOrBlank(s[begin])) ++begin;
  while (end > begin && IsControlOrBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

void Store(std::string& field, std::string_view text, size_t most) {
  field.assign(text.data(), text.size() < most ? text.size() : most);
}

// The whole percentage, halves away from zero; 0 for an empty input, whose share is undefined.
int16_t ProgressPercent(double bytes, int32_t size) {
  if (size <= 0) return 0;
  double percent = std::round(bytes * 100.0 / size);
  if (percent > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(percent);
}

void AdvanceProgress(size_t length_as_read) {
  ReaderState& reader = Reader();
  reader.progress_bytes += static_cast<double>(length_as_read) + kLineEndWeight;
  int16_t percent = ProgressPercent(reader.progress_bytes, reader.input_size);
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

}  // namespace

const GedLineRecord& GedLine() { return Reader().line; }

int32_t LineNo() { return Reader().line_no; }

void StartPass(std::string_view progress_label) {
  ReaderState& reader = Reader();
  reader.line_no = 0;
  reader.progress_bytes = 0;
  reader.last_percent = -1;
  Store(reader.progress_label, progress_label, kMaxFieldBytes);
}

void SetInputSize(int32_t bytes) { Reader().input_size = bytes; }

void SetInputFile(TextFile* file) { Reader().input = file; }

void ReadGedLine() {
  ReaderState& reader = Reader();
  GedLineRecord& line = reader.line;
  reader.input->ReadLine(line.raw_text);
  AdvanceProgress(line.raw_text.size());
  ++reader.line_no;
  if (CurrentCharSet() == CharSet::kAnsel) {
    int faulty_marks = 0;
    std::string converted = ConvertLine(line.raw_text, faulty_marks);
    // The entries show the line as read, before conversion.
    for (int i = 0; i < faulty_marks; ++i) LogLine(kFaultyMark);
    Store(line.raw_text, converted, kMaxLineBytes);
  }
  ParseGedLine(line.raw_text, line);
}

void SkipRecord() {
  const int16_t record_level = GedLine().level;
  do {
    ReadGedLine();
    // Lines past the end of the input read as level 0, which never ends a skip begun on a
    // negative level; the end of the input ends it instead.
    if (record_level < 0 && AtEndOfInput()) return;
  } while (GedLine().level > record_level);
}

bool AtEndOfInput() { return Reader().input->AtEnd(); }

void ParseGedLine(std::string_view raw_text, GedLineRecord& line) {
  line.xref_id.clear();
  line.pointer.clear();
  line.tag.clear();
  line.value.clear();
  line.level = 0;

  std::string_view s = raw_text;
  size_t blank = s.find(' ');
  std::optional<int32_t> level;
  if (blank != std::string_view::npos && blank > 0) level = ReadNumber(s.substr(0, blank));
  // A level beyond the 16-bit field is not a level number the program can hold.
  if (!level || *level < std::numeric_limits<int16_t>::min() ||
      *level > std::numeric_limits<int16_t>::max()) {
    LogLineEntry(LineNo(), kLevelNotNumeric, raw_text);
    return;
  }
  line.level = static_cast<int16_t>(*level);
  s = WithoutLeadingBlanks(s.substr(blank + 1));

  if (!s.empty() && s.front() == '@') {
    s.remove_prefix(1);
    size_t close = s.find('@');
    if (close == std::string_view::npos) {
      LogLineEntry(LineNo(), kDefinitionUnclosed, raw_text);
      return;
    }
    Store(line.xref_id, s.substr(0, close), kMaxFieldBytes);
    s = WithoutLeadingBlanks(s.substr(close + 1));
  }

  blank = s.find(' ');
  if (blank == std::string_view::npos) {
    Store(line.tag, s, kMaxFieldBytes);
    return;
  }
  Store(line.tag, s.substr(0, blank), kMaxFieldBytes);
  s = s.substr(blank + 1);
  Store(line.value, Trimmed(s), kMaxLineBytes);

  if (!s.empty() && s.front() == '@') {
    s.remove_prefix(1);
    size_t close = s.find('@');
    if (close == std::string_view::npos) {
      LogLineEntry(LineNo(), kReferenceUnclosed, raw_text);
      return;
    }
    Store(line.pointer, s.substr(0, close), kMaxFieldBytes);
  }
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

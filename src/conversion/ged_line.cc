#include "conversion/ged_line.h"

#include <string>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/ged_line_steps.h"
#include "conversion/line_block.h"
#include "conversion/line_layout.h"
#include "conversion/pass_progress.h"
#include "conversion/quiet_lines.h"
#include "conversion/quiet_runs.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"

namespace morax {

GedLineRecord ged_line_internal::current_line;

using ged_line_internal::ClearLine;
using ged_line_internal::ConvertRawLine;
using ged_line_internal::CountLineRead;
using ged_line_internal::CurrentLine;
using ged_line_internal::EndsAtEndOfInput;
using ged_line_internal::FillFields;
using ged_line_internal::LogFault;
using ged_line_internal::MakeCurrent;
using ged_line_internal::MakeEndOfInputCurrent;
using ged_line_internal::Reader;
using ged_line_internal::ReaderState;
using ged_line_internal::ReadLineApart;
using ged_line_internal::ScanReadLineInBlock;
using ged_line_internal::ScannedLine;
using ged_line_internal::SplitsInBlock;
using ged_line_internal::wide_lanes;

ReaderState ged_line_internal::reader_state;
bool ged_line_internal::wide_lanes = ProcessorHasLanes(WindowLanes::k32);

namespace {

constexpr std::string_view kFaultyMark = "Felaktig diakritisk kombination";
constexpr std::string_view kBadEncoding = "Felaktig teckenkodning, ersatt med ?";
constexpr std::string_view kNoPcForm =
    "Tecken utan motsvarighet i PC-teckenupps\x84ttningen, ersatt med ?";

// ANSEL's entries show the line as read, before conversion.
void LogFaultyMarks(int faulty_marks, std::string_view text) {
  for (int i = 0; i < faulty_marks; ++i) LogLineEntry(Reader().line_no, kFaultyMark, text);
}

// The conversion of a short ANSEL line that the input found within a block, whose bytes
// outside printable ASCII are the bits of odd.
std::string_view ConvertAnselInBlock(std::string_view text, uint32_t odd) {
  static_assert(kLineBlockBytes - 1 + kLineScanBlock <= kAnselBlockRoom);
  char* const converted = Reader().converted_in_block;
  int faulty_marks = 0;
  const size_t size = AnselToPcInBlock(text, odd, converted, faulty_marks);
  LogFaultyMarks(faulty_marks, text);
  return {converted, size};
}

}  // namespace

std::string_view ged_line_internal::ConvertRawLine(std::string_view text, bool in_block,
                                                  uint32_t odd) {
  ReaderState& reader = Reader();
  if (in_block && CurrentCharSet() == CharSet::kAnsel) return ConvertAnselInBlock(text, odd);
  // A line with a byte outside printable ASCII is nearly always one the conversion changes:
  // converting the few it keeps costs less than testing every one of them first.
  ConversionFaults faults;
  std::string& raw_text = reader.converted;
  ConvertLine(text, reader.input->last_line_cut(), raw_text, faults);
  LogFaultyMarks(faults.faulty_marks, text);
  if (raw_text.size() > kMaxLineBytes) raw_text.resize(kMaxLineBytes);
  // A line that lost characters says so once for each cause, as converted: the raw bytes of a
  // faulty encoding would only garble the log.
  if (faults.unicode.bad_encoding) LogLineEntry(reader.line_no, kBadEncoding, raw_text);
  if (faults.unicode.unmapped) LogLineEntry(reader.line_no, kNoPcForm, raw_text);
  const size_t size = raw_text.size();
  raw_text.append(kLineScanBlock, '\0');
  return {raw_text.data(), size};
}

ScannedLine ged_line_internal::ReadLineApart() {
  TextFile& input = *Reader().input;
  ScannedLine line;
  line.text = input.NextLineApart();
  const size_t room = input.last_line_room();
  CountLineRead();
  size_t scan_room = room;
  if (!input.last_line_plain() && ConvertsLines(CurrentCharSet())) {
    line.text = ConvertRawLine(line.text, false, 0);
    scan_room = line.text.size() + kLineScanBlock;
  }
  ScanLine(line.text, scan_room, line.layout);
  return line;
}

namespace {

// The current line's fields put as a scan finds them, for a line within its block: shorter
// than a field's width, so that none is cut. A line with a fault goes the way of a layout.
class FieldPlaces {
 public:
  static constexpr bool kTakesFaults = false;

  FieldPlaces(std::string_view text, GedLineRecord& line) : text_(text.data()), line_(line) {
    line.raw_text = text;
    // Emptied where they stand: an empty field's place is never read, and most lines have
    // neither field.
    line.xref_id.remove_suffix(line.xref_id.size());
    line.pointer.remove_suffix(line.pointer.size());
  }
  void Level(int16_t level) { line_.level = level; }
  void Xref(size_t begin, size_t end) { line_.xref_id = Field(begin, end); }
  void Tag(size_t begin, size_t end) { line_.tag = Field(begin, end); }
  void Pointer(size_t begin, size_t end) { line_.pointer = Field(begin, end); }
  void Rest(size_t) {}
  void Value(size_t begin, size_t end) { line_.value = Field(begin, end); }

 private:
  static_assert(2 * kLineBlockBytes <= kMaxFieldBytes);
  std::string_view Field(size_t begin, size_t end) const { return {text_ + begin, end - begin}; }

  const char* text_;
  GedLineRecord& line_;
};

// The current line from a printable line, counted, that ReadGedLine's own scan does not split:
// a level that is not one digit and a blank, or a fault to log. The line's blocks are
// classified again here, so that the scan before need not keep their classes.
// REQUIRES: the bytes that classified the line's blocks may still be read.
[[gnu::noinline]] void MakeOtherLineCurrent(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  LineBlock block = ClassifyLineBlock(bytes);
  if (text.size() >= kLineBlockBytes) block = ClassifyTwoLineBlocks(bytes, block);
  const LineLayout layout = ScanOtherLineInBlock(text, block);
  MakeCurrent(text, layout, CurrentLine());
}

// The current line from a converted line in the reader's copy that is not split from its
// block's classes, apart: the layout it needs would make every ANSEL line save registers.
[[gnu::noinline]] void MakeConvertedLineCurrent(std::string_view text) {
  LineLayout layout;
  ScanLine(text, text.size() + kLineScanBlock, layout);
  MakeCurrent(text, layout, CurrentLine());
}

// The current line from an ANSEL line, counted, that the input found within a block with no
// progress to show: split as ReadGedLine splits a plain one, from the fields' places, once its
// copy is converted. Lanes: as line_block.h.
template <typename Lanes>
[[gnu::noinline]] void MakeAnselLineCurrent(std::string_view text, LineBlock block) {
  text = ConvertAnselInBlock(text, static_cast<uint32_t>(block.odd));
  if (!SplitsInBlock<Lanes>(text)) return MakeConvertedLineCurrent(text);
  block = Lanes::Classify(reinterpret_cast<const uint8_t*>(text.data()));
  FieldPlaces places(text, CurrentLine());
  if (!ScanDigitLineInBlock<FieldPlaces, Lanes>(text, block, places)) {
    return MakeOtherLineCurrent(text);
  }
}

// MakeBlockLineCurrent of every line but an ANSEL one with no progress to show.
[[gnu::noinline]] void MakeLayoutLineCurrent(std::string_view text, LineBlock block) {
  LineLayout layout;
  ScanReadLineInBlock(text, block, layout);
  MakeCurrent(text, layout, CurrentLine());
}

// The current line from one that the input has just found within a block, the way of every
// such line that ReadGedLine's own path does not take. The layout's way apart, so that the
// way of the ANSEL lines saves no registers. Lanes: as line_block.h.
template <typename Lanes>
[[gnu::noinline]] void MakeBlockLineCurrent(std::string_view text, LineBlock block) {
  ReaderState& reader = Reader();
  const TextFile& input = *reader.input;
  // ANSEL lines, the most common of those that are not plain, are led apart before the layout.
  if (!input.last_line_plain() && CurrentCharSet() == CharSet::kAnsel &&
      input.PlainBytesConsumed() < reader.progress.next_check()) {
    ++reader.line_no;
    return MakeAnselLineCurrent<Lanes>(text, block);
  }
  return MakeLayoutLineCurrent(text, block);
}

// Defined with ReadGedLine, which it is.
template <typename Lanes>
inline void ReadGedLineBy();

// The current line from the next, which the input did not find within a block.
// REQUIRES: as ReadLineApart. Lanes: as line_block.h.
template <typename Lanes>
[[gnu::noinline]] void MakeApartLineCurrent() {
  // A line that the buffer's end cut, or left too few bytes behind, is read within its block
  // once the buffer is topped up: the line it replaces is the only one the buffer still holds.
  if (Reader().input->TopUp()) return ReadGedLineBy<Lanes>();
  const ScannedLine apart = ReadLineApart();
  MakeCurrent(apart.text, apart.layout, CurrentLine());
}

}  // namespace

int32_t LineNo() { return Reader().line_no; }

void StartPass(std::string_view progress_label, QuietRunUse runs) {
  ReaderState& reader = Reader();
  StartQuietRuns(runs);
  reader.line_no = 0;
  reader.progress.Start(progress_label.substr(0, kMaxFieldBytes));
  reader.word_ahead.Forget();
  // The last pass's line lay in a buffer that the new pass reads into.
  ClearLine(CurrentLine(), 0);
}

void SetInputSize(int64_t bytes) { Reader().progress.SetInputSize(bytes); }

void SetInputFile(TextFile* file) {
  Reader().input = file;
  StartQuietRuns(QuietRunUse::kNone);
  Reader().word_ahead.Forget();
}

namespace {

// Nearly every line is printable, within its block, with a one-digit level and no progress
// to show: its way makes no call, so that it needs no frame, and every other way leaves at
// once by a call that ends the function. Lanes: as line_block.h.
template <typename Lanes>
[[gnu::always_inline]] inline void ReadGedLineBy() {
  ReaderState& reader = Reader();
  TextFile& input = *reader.input;
  std::string_view text;
  LineBlock block;
  if (!input.NextLineInBlock<Lanes>(text, block)) return MakeApartLineCurrent<Lanes>();
  // A decoded file's place, which a call works out, is past the progress's next one.
  if (!input.last_line_plain() || input.PlainBytesConsumed() >= reader.progress.next_check()) {
    return MakeBlockLineCurrent<Lanes>(text, block);
  }
  ++reader.line_no;
  FieldPlaces places(text, CurrentLine());
  if (!ScanDigitLineInBlock<FieldPlaces, Lanes>(text, block, places)) {
    return MakeOtherLineCurrent(text);
  }
}

[[gnu::noinline]] void ReadGedLine16() { ReadGedLineBy<LineLanes16>(); }

}  // namespace

void ReadGedLine() {
  if (!wide_lanes) return ReadGedLine16();
  ReadGedLineBy<LineLanes32>();
}

void ged_line_internal::UseWidestLineLanes(bool widest) {
  wide_lanes = widest && ProcessorHasLanes(WindowLanes::k32);
}

void ged_line_internal::ReadNegativeRecordLine(int16_t record_level) {
  if (EndsAtEndOfInput(record_level)) {
    MakeEndOfInputCurrent();
    return;
  }
  ReadGedLine();
}

bool AtEndOfInput() { return Reader().input->AtEnd(); }

void ParseGedLine(std::string_view raw_text, GedLineRecord& line) {
  LineLayout layout;
  ScanLine(raw_text, raw_text.size(), layout);
  FillFields(layout, raw_text, line);
  LogFault(layout, raw_text);
}

void LogLine(std::string_view message) {
  LogLineEntry(Reader().line_no, message, CurrentLine().raw_text);
}

void GedLineReset() {
  ReaderState& reader = Reader();
  reader.progress.SetInputSize(0);
  reader.input = nullptr;
  ged_line_internal::UseWidestLineLanes(true);
  StartPass("");
}

}  // namespace morax
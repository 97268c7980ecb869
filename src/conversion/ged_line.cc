#include "conversion/ged_line.h"

#include <bit>
#include <string>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/find_word.h"
#include "conversion/line_block.h"
#include "conversion/line_layout.h"
#include "conversion/pass_progress.h"
#include "conversion/quiet_lines.h"
#include "conversion/quiet_runs.h"
#include "conversion/run_log.h"
#include "conversion/run_log_entry.h"
#include "conversion/text_file.h"
#include "conversion/word_ahead.h"

namespace morax {

GedLineRecord ged_line_internal::current_line;

namespace {

constexpr std::string_view kFaultyMark = "Felaktig diakritisk kombination";
constexpr std::string_view kBadEncoding = "Felaktig teckenkodning, ersatt med ?";
constexpr std::string_view kNoPcForm =
    "Tecken utan motsvarighet i PC-teckenupps\x84ttningen, ersatt med ?";

// A line the input copied (across two buffers) leaves the scan its block, as the reader's
// copy of a converted line does.
static_assert(TextFile::kLineRoom >= kLineScanBlock);

struct ReaderState {
  // The room of a converted line is taken once, with the bytes that a scan of it may read.
  ReaderState() { converted.reserve(kMaxLineBytes + kLineScanBlock); }

  std::string converted;  // the current line's text where the character set changed it
  // The same for a short ANSEL line, which a block's copies convert: the copies' room, with
  // the block after the line that the scan reads, whatever stands there (every search stops
  // at the line's end).
  char converted_in_block[kAnselBlockRoom] = {};
  int32_t line_no = 0;
  PassProgress progress;
  TextFile* input = nullptr;
  WordAhead word_ahead;  // the search for a word ahead of a collect
};

// One reader for the program; at namespace scope so that reaching it costs nothing per line.
ReaderState reader_state;

ReaderState& Reader() { return reader_state; }

GedLineRecord& CurrentLine() { return ged_line_internal::current_line; }

// A field of the line, at most the given width.
std::string_view Field(std::string_view raw_text, uint32_t begin, uint32_t end, size_t most) {
  const size_t n = end - begin;
  return {raw_text.data() + begin, n < most ? n : most};
}

// A field of a line too short for any field to be cut.
std::string_view Field(std::string_view raw_text, uint32_t begin, uint32_t end) {
  return {raw_text.data() + begin, end - begin};
}

inline void AdvanceProgress() {
  ReaderState& reader = Reader();
  reader.progress.Advance(reader.input->BytesConsumed());
}

// Layout: a LineLayout or a RecordStart.
template <typename Layout>
void LogFault(const Layout& layout, std::string_view raw_text) {
  if (!layout.fault.empty()) LogLineEntry(LineNo(), layout.fault, raw_text);
}

// Made where it is used: out of line, the layout would have to leave the registers.
[[gnu::always_inline]] inline void FillFields(const LineLayout& layout, std::string_view raw_text,
                                              GedLineRecord& line) {
  line.level = layout.level;
  // A line no longer than a field has no field to cut, which spares nearly every line the cuts.
  if (raw_text.size() <= kMaxFieldBytes) {
    line.xref_id = Field(raw_text, layout.xref_begin, layout.xref_end);
    line.tag = Field(raw_text, layout.tag_begin, layout.tag_end);
    line.pointer = Field(raw_text, layout.pointer_begin, layout.pointer_end);
    line.value = Field(raw_text, layout.value_begin, layout.value_end);
    return;
  }
  line.xref_id = Field(raw_text, layout.xref_begin, layout.xref_end, kMaxFieldBytes);
  line.tag = Field(raw_text, layout.tag_begin, layout.tag_end, kMaxFieldBytes);
  line.pointer = Field(raw_text, layout.pointer_begin, layout.pointer_end, kMaxFieldBytes);
  line.value = Field(raw_text, layout.value_begin, layout.value_end, kMaxLineBytes);
}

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

// The conversion of a line the character set may change, apart from the path of the plain
// lines that most are: the line as converted, in the reader's copy with zeros after it that
// give the scan its room. in_block: the input found the line within a block whose bytes
// outside printable ASCII are the bits of odd.
[[gnu::noinline]] std::string_view ConvertRawLine(std::string_view text, bool in_block,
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

// A line read and scanned: its text as it is to be split (in the input's buffer where no
// conversion changed it, or in the reader's copy) and where its fields lie.
struct ScannedLine {
  std::string_view text;
  LineLayout layout;
};

// The steps every line read takes after the input gave it: the progress and the line number.
void CountLineRead() {
  AdvanceProgress();
  ++Reader().line_no;
}

// True where a converted line, in the reader's copy with a block after it, may be split
// from its block's classes: shorter than a block and without control bytes, which a character
// set can make (the section sign is one in the PC's set) and only the general scan trims as it
// must. Lanes: as line_block.h.
template <typename Lanes = LineLanes16>
bool SplitsInBlock(std::string_view converted) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(converted.data());
  const size_t first_control = FirstBit(Lanes::Controls(bytes) | uint64_t{1} << kLineBlockBytes);
  return converted.size() < kLineBlockBytes && first_control >= converted.size();
}

// The count, conversion and scan of a line that the input has just found within a block,
// whose bytes block classifies. Made where it is used, so that the line and its layout stay in
// registers from the input's bytes to the fields. Layout: a LineLayout or a RecordStart.
// Lanes: as line_block.h.
template <typename Layout, typename Lanes = LineLanes16>
[[gnu::always_inline]] inline void ScanReadLineInBlock(std::string_view& text, LineBlock block,
                                                     Layout& layout) {
  TextFile& input = *Reader().input;
  CountLineRead();
  // Printable ASCII is the same in every character set, and most lines are nothing else.
  if (!input.last_line_plain() && ConvertsLines(CurrentCharSet())) {
    // A line with odd bytes lies in the first block.
    const std::string_view converted =
        ConvertRawLine(text, true, static_cast<uint32_t>(block.odd));
    if (converted.data() != text.data()) {
      text = converted;
      if (!SplitsInBlock<Lanes>(text)) {
        // A layout of its own, whose address the call takes: the other stays in registers.
        LineLayout converted_layout;
        ScanLine(text, text.size() + kLineScanBlock, converted_layout);
        layout = Layout(converted_layout);
        return;
      }
      block = Lanes::Classify(reinterpret_cast<const uint8_t*>(text.data()));
    }
  }
  ScanLineInBlock<Lanes>(text, block, layout);
}

// The read and scan of a line that the input found within a block, the path of nearly every
// line: false, and nothing read, for any other line.
template <typename Layout, typename Lanes = LineLanes16>
[[gnu::always_inline]] inline bool ReadLineInBlock(std::string_view& text, Layout& layout) {
  LineBlock block;
  if (!Reader().input->NextLineInBlock<Lanes>(text, block)) return false;
  ScanReadLineInBlock<Layout, Lanes>(text, block, layout);
  return true;
}

// The same for every other line, apart. REQUIRES: ReadLineInBlock has just read nothing.
[[gnu::noinline]] ScannedLine ReadLineApart() {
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

// The current line from a line read and scanned. The fields first: then only the fault and
// the text are kept across the log's call.
[[gnu::always_inline]] inline void MakeCurrent(std::string_view text, const LineLayout& layout,
                                             GedLineRecord& line) {
  line.raw_text = text;
  FillFields(layout, text, line);
  LogFault(layout, text);
}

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

bool EndsAtEndOfInput(int16_t record_level) {
  return record_level < 0 && Reader().input->AtEnd();
}

// A line without text or fields.
void ClearLine(GedLineRecord& line, int16_t level) {
  line = GedLineRecord();
  line.level = level;
}

void MakeEndOfInputCurrent() { ClearLine(CurrentLine(), kEndOfInputLevel); }

}  // namespace

// The quiet lines the buffer holds ahead are counted in the line number and the progress as
// reading them one at a time would count them.
void PassQuietLinesWithout(int16_t record_level, std::string_view word) {
  ReaderState& reader = Reader();
  TextFile& input = *reader.input;
  for (;;) {
    // A decoded file's place in the file does not follow the read position: a line at a time.
    int64_t progress_at =
        input.decoded() ? 1 : reader.progress.next_check() - input.BytesConsumed();
    if (progress_at < 1) progress_at = 1;
    std::string_view ahead = input.Buffered();
    // The last byte buffered stays unread, as after every line read: asking for the end of
    // the input then never refills the buffer under the current line.
    if (!ahead.empty()) ahead.remove_suffix(1);
    // Cut inside the line that holds the word, which is then not whole and not counted.
    if (!word.empty()) {
      // A decoded file's bytes have no place of their own in the input to be known by.
      const size_t place = input.decoded() ? FindWord(ahead, word)
                                           : reader.word_ahead.Find(ahead, word,
                                                                    input.BytesConsumed());
      ahead = ahead.substr(0, place);
    }
    const QuietCount count{input.BytesConsumed(), record_level, CurrentCharSet(), ahead.size(),
                           progress_at};
    // A decoded file's places are not its bytes': its runs are counted, and not kept.
    const QuietRunUse runs = input.decoded() ? QuietRunUse::kNone : QuietRunsInUse();
    TakenRun taken;
    const bool take = runs == QuietRunUse::kTake && TakeQuietRun(count, taken);
    const QuietLines quiet =
        take ? taken.lines : CountQuietLines(ahead, record_level, count.char_set, progress_at);
    if (quiet.lines == 0) return;
    // A count up to a word is a collect's, whose records pass 2 reads line by line.
    if (runs == QuietRunUse::kKeep && word.empty()) KeepQuietRun(count, quiet);
    input.Pass(quiet.bytes);
    reader.line_no += quiet.lines;
    // A count that ended short of the progress ended at a line to be read, and left the
    // figure as it was (a decoded file's count never ends short of its one byte). A run
    // taken ends short of it, and the count goes on after it unless it told where it stops.
    if (static_cast<int64_t>(quiet.bytes) < progress_at) {
      if (!take || taken.stops_after) return;
      continue;
    }
    AdvanceProgress();
  }
}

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

// Told once: a test of a flag on every line, which always goes the same way, costs no more
// than a jump through a pointer, and a predictor keeps it apart from every other jump.
bool wide_lanes = ProcessorHasLanes(WindowLanes::k32);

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

namespace {

// The line a skip of a record begun on record_level stops at, read and split into text and
// layout, with the faults of the lines it passes over logged: true, or false where the skip
// ends at the end of the input instead, having read nothing past it. REQUIRES: layout is as
// constructed. Layout: a LineLayout, or a RecordStart where only that is looked at. Lanes: as
// line_block.h.
template <typename Layout, typename Lanes = LineLanes16>
[[gnu::always_inline]] inline bool ReadToEndOfRecord(int16_t record_level, std::string_view& text,
                                                     Layout& layout) {
  while (!EndsAtEndOfInput(record_level)) {
    PassQuietLinesWithout(record_level, {});
    if (!ReadLineInBlock<Layout, Lanes>(text, layout)) {
      // A line that the buffer's end cut is passed whole once the buffer is topped up: no
      // line read before is still looked at.
      if (Reader().input->TopUp()) continue;
      const ScannedLine apart = ReadLineApart();
      text = apart.text;
      layout = Layout(apart.layout);
    }
    if (layout.level <= record_level) return true;
    // A line passed over: nobody reads its fields, so they are not filled.
    LogFault(layout, text);
    layout = Layout();
  }
  return false;
}

// The tag of a line as its fields would hold it.
std::string_view TagOf(std::string_view raw_text, const RecordStart& start) {
  return Field(raw_text, start.tag_begin, start.tag_end, kMaxFieldBytes);
}

}  // namespace

void SkipRecord() {
  GedLineRecord& line = CurrentLine();
  std::string_view text;
  LineLayout layout;
  if (ReadToEndOfRecord(line.level, text, layout)) {
    MakeCurrent(text, layout, line);
  } else {
    MakeEndOfInputCurrent();
  }
}

namespace {

// SkipRecords by the given lanes (as line_block.h).
template <typename Lanes>
void SkipRecordsBy(RecordChoice (*choose)(std::string_view tag), std::string_view message) {
  GedLineRecord& line = CurrentLine();
  // The lines a record begins on, up to the last, are only looked at here: their fields are
  // not filled, as nobody else reads them.
  std::string_view text = line.raw_text;
  int16_t record_level = line.level;
  RecordChoice choice = choose(line.tag);
  for (;;) {
    // Nearly every record of a file of unknown records is logged: the entry is made here.
    if (choice == RecordChoice::kSkipLogged) LogLineEntryInPlace(LineNo(), message, text);
    RecordStart start;
    if (!ReadToEndOfRecord<RecordStart, Lanes>(record_level, text, start)) {
      MakeEndOfInputCurrent();
      return;
    }
    LogFault(start, text);
    if (Reader().input->AtEnd() ||
        (choice = choose(TagOf(text, start))) == RecordChoice::kRead) {
      // The one line of the skip whose fields are read is split again whole: the scan a byte
      // at a time finds what every other one finds, and needs no room past the line.
      LineLayout layout;
      ScanLineBytewise(text, layout);
      line.raw_text = text;
      FillFields(layout, text, line);
      return;
    }
    record_level = start.level;
  }
}

}  // namespace

void SkipRecords(RecordChoice (*choose)(std::string_view tag), std::string_view message) {
  if (!wide_lanes) return SkipRecordsBy<LineLanes16>(choose, message);
  SkipRecordsBy<LineLanes32>(choose, message);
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

#include "conversion/ged_line.h"

#include <string_view>

#include "conversion/char_set.h"
#include "conversion/find_word.h"
#include "conversion/ged_line_steps.h"
#include "conversion/line_layout.h"
#include "conversion/quiet_lines.h"
#include "conversion/quiet_runs.h"
#include "conversion/run_log_entry.h"
#include "conversion/text_file.h"

namespace morax {

using ged_line_internal::AdvanceProgress;
using ged_line_internal::CurrentLine;
using ged_line_internal::EndsAtEndOfInput;
using ged_line_internal::Field;
using ged_line_internal::FillFields;
using ged_line_internal::LogFault;
using ged_line_internal::MakeCurrent;
using ged_line_internal::MakeEndOfInputCurrent;
using ged_line_internal::Reader;
using ged_line_internal::ReaderState;
using ged_line_internal::ReadLineApart;
using ged_line_internal::ReadLineInBlock;
using ged_line_internal::ScannedLine;
using ged_line_internal::wide_lanes;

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
    // A decoded file's places are not its bytes': its runs are counted, and not kept.
    const QuietRunUse runs = input.decoded() ? QuietRunUse::kNone : QuietRunsInUse();
    const int64_t place = runs == QuietRunUse::kNone ? 0 : input.PlainBytesConsumed();
    const QuietCount count{place, record_level, CurrentCharSet(), ahead.size(), progress_at};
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
    if (choice == RecordChoice::kSkipLogged) LogLineEntryInPlace(Reader().line_no, message, text);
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

}  // namespace morax

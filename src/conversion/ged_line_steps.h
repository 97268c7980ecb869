// The steps of reading a line that the reader's two files share, with the reader's state:
// ged_line.cc reads the current line and record_skip.cc skips records, and both read each line
// the same way. Only those two files include this. It is a header because the steps must
// inline into both paths, the hottest of the program: out of line, every line read would pay
// a call and its layout would leave the registers.
#ifndef MORAX_CONVERSION_GED_LINE_STEPS_H_
#define MORAX_CONVERSION_GED_LINE_STEPS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/line_block.h"
#include "conversion/line_layout.h"
#include "conversion/pass_progress.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "conversion/word_ahead.h"

namespace morax {
namespace ged_line_internal {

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
extern ReaderState reader_state;

inline ReaderState& Reader() { return reader_state; }

inline GedLineRecord& CurrentLine() { return ged_line_internal::current_line; }

// A field of the line, at most the given width.
inline std::string_view Field(std::string_view raw_text, uint32_t begin, uint32_t end,
                              size_t most) {
  const size_t n = end - begin;
  return {raw_text.data() + begin, n < most ? n : most};
}

// A field of a line too short for any field to be cut.
inline std::string_view Field(std::string_view raw_text, uint32_t begin, uint32_t end) {
  return {raw_text.data() + begin, end - begin};
}

inline void AdvanceProgress() {
  ReaderState& reader = Reader();
  reader.progress.Advance(reader.input->BytesConsumed());
}

// Layout: a LineLayout or a RecordStart. The line number is the state's own, here and
// wherever the skip logs: LineNo is a call from record_skip.cc, on every record it logs.
template <typename Layout>
void LogFault(const Layout& layout, std::string_view raw_text) {
  if (!layout.fault.empty()) LogLineEntry(Reader().line_no, layout.fault, raw_text);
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

// The conversion of a line the character set may change, apart from the path of the plain
// lines that most are: the line as converted, in the reader's copy with zeros after it that
// give the scan its room. in_block: the input found the line within a block whose bytes
// outside printable ASCII are the bits of odd.
[[gnu::noinline]] std::string_view ConvertRawLine(std::string_view text, bool in_block,
                                                  uint32_t odd);

// A line read and scanned: its text as it is to be split (in the input's buffer where no
// conversion changed it, or in the reader's copy) and where its fields lie.
struct ScannedLine {
  std::string_view text;
  LineLayout layout;
};

// The steps every line read takes after the input gave it: the progress and the line number.
inline void CountLineRead() {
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
[[gnu::noinline]] ScannedLine ReadLineApart();

// The current line from a line read and scanned. The fields first: then only the fault and
// the text are kept across the log's call.
[[gnu::always_inline]] inline void MakeCurrent(std::string_view text, const LineLayout& layout,
                                             GedLineRecord& line) {
  line.raw_text = text;
  FillFields(layout, text, line);
  LogFault(layout, text);
}

inline bool EndsAtEndOfInput(int16_t record_level) {
  return record_level < 0 && Reader().input->AtEnd();
}

// A line without text or fields.
inline void ClearLine(GedLineRecord& line, int16_t level) {
  line = GedLineRecord();
  line.level = level;
}

inline void MakeEndOfInputCurrent() { ClearLine(CurrentLine(), kEndOfInputLevel); }

// Told once: a test of a flag on every line, which always goes the same way, costs no more
// than a jump through a pointer, and a predictor keeps it apart from every other jump.
extern bool wide_lanes;

}  // namespace ged_line_internal
}  // namespace morax

#endif  // MORAX_CONVERSION_GED_LINE_STEPS_H_

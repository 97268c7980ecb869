// The line reader over any bytes: the input goes to a file and is read with ReadGedLine
// through TextFile, with a read buffer of a size taken from the first byte (line ends and
// partner bytes then fall on every buffer boundary), ANSEL conversion switched on by its
// lowest bit and the 16-byte lanes of the line classes by its fifth (else the widest), and
// whether the second pass of skips chooses as the first by its sixth. Every
// line is checked against a plain model of the line convention (CR, CR LF, LF and LF CR end a
// line, 255 bytes are kept, Ctrl-Z or the end of the file ends the input;
// a UTF-8 byte-order mark is no part of line 1, a UTF-16 file is read as decoded)
// and its fields against the widths and forms the rest of the program relies on, its scan by
// blocks of bytes (and from a block's classes) against the byte-wise one. Two more passes
// mix in SkipRecord and SkipRecords, which must end where the levels say and log what
// reading would, the second taking the runs of quiet lines the first kept.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/line_block.h"
#include "conversion/line_layout.h"
#include "conversion/quiet_lines.h"
#include "conversion/quiet_runs.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "conversion/utf16.h"
#include "fuzz_scratch.h"
#include "memory/heap.h"
#include "memory/memory_reserve.h"
#include "screen/screen_start.h"

namespace {

using morax::fuzz::Fail;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;
// 0 keeps the file's own standard buffer.
constexpr std::array<size_t, 8> kBufferSizes = {0, 1, 2, 3, 7, 64, 255, 6400};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The lines a reader must deliver, by the line convention alone. A UTF-16 file reaches the
// convention as the UTF-8 text it decodes to (the decoding itself is the program's); a UTF-8
// byte-order mark at the start is no part of the first line.
std::vector<std::string> ModelLines(std::string_view bytes) {
  std::string decoded;
  const morax::Utf16Order order = morax::DetectUtf16(bytes.substr(0, 2));
  if (order != morax::Utf16Order::kNotUtf16) {
    decoded = morax::DecodeUtf16(bytes, order);
    bytes = decoded;
  }
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) bytes.remove_prefix(kUtf8Mark.size());
  std::vector<std::string> lines;
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  while (i < bytes.size() && at(i) != kCtrlZ) {
    const size_t start = i;
    while (i < bytes.size() && at(i) != kCr && at(i) != kLf && at(i) != kCtrlZ) ++i;
    std::string line(bytes.substr(start, i - start));
    if (i < bytes.size() && (at(i) == kCr || at(i) == kLf)) {
      const uint8_t end = at(i++);
      const uint8_t partner = end == kCr ? kLf : kCr;
      if (i < bytes.size() && at(i) == partner) ++i;
    }
    if (line.size() > morax::kMaxLineBytes) line.resize(morax::kMaxLineBytes);
    lines.push_back(std::move(line));
  }
  return lines;
}

bool IsControlOrBlank(char c) { return static_cast<uint8_t>(c) <= 32; }

void CheckFields(const morax::GedLineRecord& line) {
  if (line.raw_text.size() > morax::kMaxLineBytes) Fail("raw text longer than 255");
  if (line.tag.size() > morax::kMaxFieldBytes || line.xref_id.size() > morax::kMaxFieldBytes ||
      line.pointer.size() > morax::kMaxFieldBytes || line.value.size() > morax::kMaxLineBytes) {
    Fail("a field is wider than its maximum");
  }
  if (line.tag.find(' ') != std::string::npos) Fail("a tag holds a blank");
  if (line.xref_id.find('@') != std::string::npos) Fail("an id holds an @");
  if (line.pointer.find('@') != std::string::npos) Fail("a pointer holds an @");
  if (!line.value.empty() &&
      (IsControlOrBlank(line.value.front()) || IsControlOrBlank(line.value.back()))) {
    Fail("the value is not trimmed");
  }
  if (line.tag.empty() && (!line.value.empty() || !line.pointer.empty())) {
    Fail("a value or pointer without a tag");
  }
  if (!line.pointer.empty() && line.value.compare(0, line.pointer.size() + 1,
                                                  "@" + std::string(line.pointer)) != 0) {
    Fail("the pointer is not the start of the value");
  }
  const std::string_view raw = line.raw_text;
  const size_t blank = raw.find(' ');
  if ((blank == std::string_view::npos || blank == 0) && line.level != 0) {
    Fail("a line without a level text has a level");
  }
}

// The reader's scan of a short line from the classes of the block it found it in, which Lanes
// makes, answers as the byte-wise one does.
template <typename Lanes>
void CheckScanInBlock(std::string_view raw, const std::string& room,
                      const morax::LineLayout& bytewise) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(room.data());
  morax::LineBlock classes = Lanes::Classify(bytes);
  if (raw.size() >= morax::kLineBlockBytes) {
    classes = morax::ClassifyTwoLineBlocks<Lanes>(bytes, classes);
  }
  morax::LineLayout in_block;
  morax::ScanLineInBlock<Lanes>({room.data(), raw.size()}, classes, in_block);
  if (!(in_block == bytewise)) Fail("the scan in a block and the byte-wise scan differ");
}

// The scan that looks at a block of bytes at once answers as the byte-wise one does, whatever
// follows the line in the block.
void CheckScanForms(std::string_view raw) {
  morax::LineLayout bytewise;
  morax::ScanLineBytewise(raw, bytewise);
  for (const char after : {' ', '@', 'x'}) {
    std::string room(raw);
    room.append(morax::kLineScanBlock, after);
    morax::LineLayout block;
    morax::ScanLine({room.data(), raw.size()}, room.size(), block);
    if (!(block == bytewise)) Fail("the block scan and the byte-wise scan differ");
    const auto control = [](char c) { return static_cast<uint8_t>(c) < 0x20; };
    if (raw.size() < 2 * morax::kLineBlockBytes &&
        std::none_of(raw.begin(), raw.end(), control)) {
      CheckScanInBlock<morax::LineLanes16>(raw, room, bytewise);
      if (morax::ProcessorHasLanes(morax::WindowLanes::k32)) {
        CheckScanInBlock<morax::LineLanes32>(raw, room, bytewise);
      }
    }
  }
}

// How the input is read, from the first byte.
struct Reading {
  bool ansel;
  size_t buffer_size;
  bool widest;  // the line classes by the widest lanes the processor has
};

// One pass over the input as the program makes it: the file opened through a buffer of the
// given size, the log created anew, the counters at their start, the runs of quiet lines
// counted used as runs says.
class Pass {
 public:
  Pass(const Reading& reading, int32_t input_size,
       morax::QuietRunUse runs = morax::QuietRunUse::kNone)
      : buffer_(reading.buffer_size) {
    input_.SetBuffer(reading.buffer_size ? buffer_.data() : nullptr, reading.buffer_size);
    input_.Open("in.ged");
    morax::GedLineReset();
    morax::ged_line_internal::UseWidestLineLanes(reading.widest);
    morax::SetCharSet(reading.ansel ? morax::CharSet::kAnsel : morax::CharSet::kIbmPc);
    morax::SetInputSize(input_size);
    morax::SetInputFile(&input_);
    morax::CreateRunLog();
    morax::StartPass("Pass1", runs);
  }
  ~Pass() {
    CloseLog();
    input_.Close();
    morax::SetInputFile(nullptr);
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  void CloseLog() {
    if (log_open_) morax::CloseRunLog();
    log_open_ = false;
  }
  // The next pass over the same input, as pass 2 follows pass 1.
  void Again(morax::QuietRunUse runs) {
    CloseLog();
    morax::CreateRunLog();
    log_open_ = true;
    morax::StartPass("Pass2", runs);
    input_.Open("in.ged");
  }

 private:
  std::vector<uint8_t> buffer_;
  morax::TextFile input_;
  bool log_open_ = true;
};

// A line's fields kept past the next read, which the reader's views are not.
struct KeptLine {
  KeptLine() = default;
  explicit KeptLine(const morax::GedLineRecord& line)
      : level(line.level),
        xref_id(line.xref_id),
        pointer(line.pointer),
        tag(line.tag),
        value(line.value),
        raw_text(line.raw_text) {}
  int16_t level = 0;
  std::string xref_id, pointer, tag, value, raw_text;
};

// The first pass reads every line with ReadGedLine; this is what it found.
struct ReadLines {
  std::vector<KeptLine> lines;  // and one more: the read past the end
  std::string log;
};

ReadLines ReadEveryLine(std::string_view bytes, const Reading& reading) {
  ReadLines found;
  {
    const Pass pass(reading, static_cast<int32_t>(bytes.size()));
    const std::vector<std::string> expected = ModelLines(bytes);
    size_t read = 0;
    while (!morax::AtEndOfInput()) {
      if (read == expected.size()) Fail("the reader finds more lines than the input has");
      morax::ReadGedLine();
      const morax::GedLineRecord& line = morax::GedLine();
      if (morax::LineNo() != static_cast<int32_t>(read + 1)) Fail("LineNo does not count lines");
      int faulty_marks = 0;
      const std::string want =
          reading.ansel ? morax::AnselToPc(expected[read], faulty_marks) : expected[read];
      if (line.raw_text != want) Fail("a line differs from the line convention");
      CheckFields(line);
      CheckScanForms(line.raw_text);
      found.lines.emplace_back(line);
      ++read;
    }
    if (read != expected.size()) Fail("the reader ends before the input does");
    // Reading at the end yields an empty line, which parses as level 0 without fields.
    morax::ReadGedLine();
    if (!morax::GedLine().raw_text.empty() || morax::GedLine().level != 0 ||
        !morax::GedLine().tag.empty()) {
      Fail("a read past the end is not an empty line");
    }
    found.lines.emplace_back(morax::GedLine());
  }
  found.log = morax::fuzz::ReadWholeFile("GED.LOG");
  return found;
}

bool SameFields(const morax::GedLineRecord& a, const KeptLine& b) {
  return a.level == b.level && a.xref_id == b.xref_id && a.pointer == b.pointer &&
         a.tag == b.tag && a.value == b.value && a.raw_text == b.raw_text;
}

// A pass over the quiet lines ahead of the current line, as the collection of a person makes
// it, passes only lines deeper than the current one and none with the tag NAME, and leaves
// the current line as it was, also after the end of the input is looked for (which may
// refill the buffer). Whether the lines passed would have logged anything the log of the whole
// pass tells.
void CheckPassOverQuietLines(const ReadLines& reads, size_t current, int16_t level) {
  morax::PassQuietLinesWithout(level, "NAME");
  morax::AtEndOfInput();
  if (!SameFields(morax::GedLine(), reads.lines[current])) {
    Fail("a pass over quiet lines changes the current line");
  }
  const auto consumed = static_cast<size_t>(morax::LineNo());
  if (consumed > reads.lines.size() - 1) Fail("a pass over quiet lines goes past the input");
  for (size_t k = current + 1; k < consumed; ++k) {
    if (reads.lines[k].level <= level) Fail("a pass over quiet lines passes a line not deeper");
    if (reads.lines[k].tag == "NAME") Fail("a pass over quiet lines passes a NAME line");
  }
}

// Which records a run of skips (SkipRecords) passes over and which it stops at, by their tags:
// any rule serves the check, which holds the skips to the record-by-record model.
morax::RecordChoice ChooseByTag(std::string_view tag) {
  const bool read = tag.empty() ? false : (static_cast<uint8_t>(tag[0]) & 2) != 0;
  return read ? morax::RecordChoice::kRead : morax::RecordChoice::kSkip;
}

// The line (of reads.lines) that a run of skips begun on a record of level, whose lines after
// the first begin at line k, ends on: past the last real line where it ends there unread.
size_t EndOfSkips(const ReadLines& reads, size_t k, int16_t level) {
  const size_t n = reads.lines.size() - 1;
  for (;;) {
    while (k < n && reads.lines[k].level > level) ++k;
    if (level < 0 && k == n) return n + 1;
    // The last line read leaves the input at its end: no record begins after it.
    if (k + 1 >= n || ChooseByTag(reads.lines[k].tag) == morax::RecordChoice::kRead) return k;
    level = reads.lines[k].level;
    ++k;
  }
}

// The second pass reads the same input with SkipRecord where the choices say so: a skip from
// line i of level L must end on the first later line of level L or less, with that line's
// fields as a plain read gives them; at the end of the input a skip of level 0 or more ends
// on the line past the end (level 0), and one of a negative level ends there without reading
// it, on the end-of-input line. A run of skips (SkipRecords) must end where one skip after
// another would. As every line is still read once, the log must be the same.
void CheckSkipPass(const ReadLines& reads, uint32_t choices) {
  const size_t n = reads.lines.size() - 1;  // the real lines
  KeptLine end_of_input;
  end_of_input.level = morax::kEndOfInputLevel;
  {
    morax::ReadGedLine();
    size_t current = 0;  // the line GedLine() holds; LineNo() lines have been consumed
    while (!morax::AtEndOfInput()) {
      choices = choices * 1103515245u + 12345u;
      const uint32_t way = (choices >> 16) % 5;
      if (way == 4 && ChooseByTag(morax::GedLine().tag) != morax::RecordChoice::kRead) {
        const size_t k = EndOfSkips(reads, static_cast<size_t>(morax::LineNo()),
                                    morax::GedLine().level);
        morax::SkipRecords(ChooseByTag, {});
        const bool ends_unread = k > n;
        current = ends_unread ? n : k;
        const int32_t lines_read = static_cast<int32_t>(ends_unread ? n : k + 1);
        if (morax::LineNo() != lines_read) Fail("a run of skips ends on another line");
        if (!SameFields(morax::GedLine(), ends_unread ? end_of_input : reads.lines[k])) {
          Fail("a run of skips leaves other fields than a read of the same line");
        }
        continue;
      }
      if (way >= 2) {
        morax::ReadGedLine();
        current = static_cast<size_t>(morax::LineNo()) - 1;
        continue;
      }
      const int16_t level = morax::GedLine().level;
      if (way == 1) {
        CheckPassOverQuietLines(reads, current, level);
        continue;
      }
      size_t k = static_cast<size_t>(morax::LineNo());
      while (k < n && reads.lines[k].level > level) ++k;
      morax::SkipRecord();
      current = k;
      const bool ends_unread = level < 0 && k == n;
      const int32_t lines_read = static_cast<int32_t>(ends_unread ? n : k + 1);
      if (morax::LineNo() != lines_read) Fail("a skip ends on another line");
      if (!SameFields(morax::GedLine(), ends_unread ? end_of_input : reads.lines[k])) {
        Fail("a skip leaves other fields than a read of the same line");
      }
    }
    // Every real line has been read now; one read past the end, as in the first pass.
    if (morax::LineNo() == static_cast<int32_t>(n)) morax::ReadGedLine();
  }
}

// The passes of skips as a run makes them: the first keeps the runs of quiet lines it counts,
// and the second, over the same input, takes them; with the same choices, as the passes of a
// run skip the same records, or with others, which look the runs up elsewhere. Each must end
// its skips where the levels say and log what reading would.
void CheckSkips(std::string_view bytes, const Reading& reading, const ReadLines& reads,
                uint32_t choices, bool same_choices) {
  Pass pass(reading, static_cast<int32_t>(bytes.size()), morax::QuietRunUse::kKeep);
  for (const morax::QuietRunUse runs : {morax::QuietRunUse::kKeep, morax::QuietRunUse::kTake}) {
    if (runs == morax::QuietRunUse::kTake) {
      pass.Again(runs);
      if (!same_choices) choices ^= 0x9E3779B9u;
    }
    CheckSkipPass(reads, choices);
    pass.CloseLog();
    if (morax::fuzz::ReadWholeFile("GED.LOG") != reads.log) {
      Fail(runs == morax::QuietRunUse::kKeep ? "skipping lines logs otherwise than reading them"
                                             : "skipping lines with the runs pass 1 kept logs "
                                               "otherwise than reading them");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  morax::fuzz::EnterScratchDirectory();
  morax::HeapStart(morax::kDefaultHeapBytes);
  morax::MemoryReserveStart();
  morax::ScreenStartDetached();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morax::fuzz::InputScope scope;
  if (size < 1) return 0;
  static_assert(kBufferSizes.size() == 8, "the buffer's size takes bits 1 to 3");
  const Reading reading{(data[0] & 1) != 0, kBufferSizes[(data[0] >> 1) % kBufferSizes.size()],
                        (data[0] & 0x10) == 0};
  const std::string_view bytes = morax::fuzz::AsText(data + 1, size - 1);
  morax::fuzz::WriteWholeFile("in.ged", bytes);
  const ReadLines reads = ReadEveryLine(bytes, reading);
  const uint32_t choices = static_cast<uint32_t>(size) * 2654435761u + data[0];
  CheckSkips(bytes, reading, reads, choices, (data[0] & 0x20) == 0);
  return 0;
}

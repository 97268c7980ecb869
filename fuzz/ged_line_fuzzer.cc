// The line reader over any bytes: the input goes to a file and is read with ReadGedLine
// through TextFile, with a read buffer of a size taken from the first byte (line ends and
// partner bytes then fall on every buffer boundary) and ANSEL conversion switched on by its
// lowest bit. Every line is checked against a plain model of the line convention (CR, CR LF,
// LF and LF CR end a line, 255 bytes are kept, Ctrl-Z or the end of the file ends the input)
// and its fields against the widths and forms the rest of the program relies on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "fuzz_scratch.h"
#include "screen/screen_start.h"
#include "store/heap.h"
#include "store/memory_reserve.h"

namespace {

using morax::fuzz::Fail;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;
// 0 keeps the file's own standard buffer.
constexpr std::array<size_t, 8> kBufferSizes = {0, 1, 2, 3, 7, 64, 255, 6400};

// The lines a reader must deliver, by the line convention alone.
std::vector<std::string> ModelLines(std::string_view bytes) {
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
                                                  "@" + line.pointer) != 0) {
    Fail("the pointer is not the start of the value");
  }
  const std::string_view raw = line.raw_text;
  const size_t blank = raw.find(' ');
  if ((blank == std::string_view::npos || blank == 0) && line.level != 0) {
    Fail("a line without a level text has a level");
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
  const bool ansel = (data[0] & 1) != 0;
  const size_t buffer_size = kBufferSizes[(data[0] >> 1) % kBufferSizes.size()];
  const std::string_view bytes = morax::fuzz::AsText(data + 1, size - 1);
  morax::fuzz::WriteWholeFile("in.ged", bytes);

  std::vector<uint8_t> buffer(buffer_size);
  morax::TextFile input;
  input.SetBuffer(buffer_size ? buffer.data() : nullptr, buffer_size);
  input.Open("in.ged");
  morax::GedLineReset();
  morax::SetCharSet(ansel ? morax::CharSet::kAnsel : morax::CharSet::kIbmPc);
  morax::SetInputSize(static_cast<int32_t>(bytes.size()));
  morax::SetInputFile(&input);
  morax::CreateRunLog();
  morax::StartPass("Pass1");

  const std::vector<std::string> expected = ModelLines(bytes);
  size_t read = 0;
  while (!morax::AtEndOfInput()) {
    if (read == expected.size()) Fail("the reader finds more lines than the input has");
    morax::ReadGedLine();
    const morax::GedLineRecord& line = morax::GedLine();
    if (morax::LineNo() != static_cast<int32_t>(read + 1)) Fail("LineNo does not count lines");
    int faulty_marks = 0;
    const std::string want =
        ansel ? morax::AnselToPc(expected[read], faulty_marks) : expected[read];
    if (line.raw_text != want) Fail("a line differs from the line convention");
    CheckFields(line);
    ++read;
  }
  if (read != expected.size()) Fail("the reader ends before the input does");
  // Reading at the end yields an empty line, which parses as level 0 without fields.
  morax::ReadGedLine();
  if (!morax::GedLine().raw_text.empty() || morax::GedLine().level != 0 ||
      !morax::GedLine().tag.empty()) {
    Fail("a read past the end is not an empty line");
  }

  morax::CloseRunLog();
  input.Close();
  morax::SetInputFile(nullptr);
  return 0;
}

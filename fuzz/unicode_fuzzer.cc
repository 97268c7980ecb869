// UTF-8 and Windows-1252 lines to the PC code page, over any line. The first byte chooses the
// way (UTF-8, read whole and as cut at its end, or Windows-1252); the rest is the line. Checked
// against what the conversion promises whatever the bytes: the result fits the 255-byte
// field, UTF-8 never grows, Windows-1252 gives at least a byte per byte, ASCII comes back
// unchanged, a "?" is added exactly when a fault is reported, and reading a line as cut only
// drops a replacement at its very end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/unicode_to_pc.h"
#include "fuzz_scratch.h"

namespace {

using morax::fuzz::Fail;

constexpr size_t kMaxLineBytes = 255;

size_t QuestionMarks(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '?'));
}

void CheckCommon(std::string_view line, const std::string& pc, const morax::UnicodeFaults& faults) {
  if (pc.size() > kMaxLineBytes) Fail("the result is longer than 255 bytes");
  const bool ascii = std::all_of(line.begin(), line.end(),
                                 [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii && (pc != line || faults.bad_encoding || faults.unmapped)) {
    Fail("ASCII did not come back unchanged and without faults");
  }
  // No rule gives "?" but a lost character. A result cut at 255 bytes may have lost some.
  if (pc.size() == kMaxLineBytes) return;
  const bool faulty = faults.bad_encoding || faults.unmapped;
  if (!faulty && QuestionMarks(pc) != QuestionMarks(line)) Fail("a \"?\" without a fault");
  if (faulty && QuestionMarks(pc) <= QuestionMarks(line)) Fail("a fault without a \"?\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morax::fuzz::InputScope scope;
  if (size == 0 || size > kMaxLineBytes + 1) return 0;
  const std::string_view line = morax::fuzz::AsText(data + 1, size - 1);
  std::string pc;
  morax::UnicodeFaults faults;
  if (data[0] % 2 == 0) {
    morax::Utf8ToPc(line, false, pc, faults);
    CheckCommon(line, pc, faults);
    if (pc.size() > line.size()) Fail("UTF-8 grew");
    std::string cut;
    morax::UnicodeFaults cut_faults;
    morax::Utf8ToPc(line, true, cut, cut_faults);
    CheckCommon(line, cut, cut_faults);
    const bool same = cut == pc && cut_faults.bad_encoding == faults.bad_encoding &&
                      cut_faults.unmapped == faults.unmapped;
    const bool end_dropped = pc == cut + "?" && faults.bad_encoding &&
                             cut_faults.unmapped == faults.unmapped;
    if (!same && !end_dropped) Fail("reading the line as cut changed more than its end");
  } else {
    morax::Windows1252ToPc(line, pc, faults);
    CheckCommon(line, pc, faults);
    if (pc.size() < line.size()) Fail("a Windows-1252 byte gave nothing");
  }
  return 0;
}

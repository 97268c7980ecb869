// ANSEL conversion over any line. Checked against a walk of the line by the conversion's
// rule (a byte below 0xE0 is one character; a mark takes the byte after it, and a pair
// without a combination, or a mark at the end, is one faulty mark): the length of the result,
// the number of faulty marks, the bytes a character or a known pair gives, and that printable
// ASCII comes back unchanged; and the conversion of a short line within a block against it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/ansel.h"
#include "conversion/line_block.h"
#include "fuzz_scratch.h"

namespace {

using morax::fuzz::Fail;

constexpr size_t kMaxLineBytes = 255;
constexpr uint8_t kFirstMark = 0xE0;

// The PC byte of a known pair, or 0 when the pair has none.
uint8_t Combination(uint8_t mark, uint8_t base) {
  for (const morax::AnselCombination& row : morax::AnselCombinations) {
    if (row.mark == mark && row.base == base) return row.pc;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morax::fuzz::InputScope scope;
  if (size > kMaxLineBytes) return 0;
  const std::string_view line = morax::fuzz::AsText(data, size);
  int faulty_marks = -1;
  const std::string converted = morax::AnselToPc(line, faulty_marks);

  std::string expected;
  int expected_faulty = 0;
  bool printable = true;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = data[i];
    if (c < 0x20 || c > 0x7E) printable = false;
    if (c < kFirstMark) {
      expected += static_cast<char>(morax::AnselCharMap[c]);
    } else if (i + 1 == size) {
      ++expected_faulty;
    } else {
      const uint8_t pc = Combination(c, data[++i]);
      if (pc == 0) ++expected_faulty;
      expected += static_cast<char>(pc == 0 ? '*' : pc);
    }
  }
  if (converted != expected) Fail("the converted line differs from the walk by the rule");
  if (faulty_marks != expected_faulty) Fail("wrong number of faulty marks");
  if (printable && converted != line) Fail("printable ASCII did not come back unchanged");

  // A short line as the reader finds it within a block, whatever bytes follow it there, is
  // converted as the line alone is.
  if (size < morax::kLineBlockBytes) {
    for (const char after : {'a', '\xe8', '\x01'}) {
      std::string block(line);
      block.append(morax::kLineBlockBytes, after);
      const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
      char in_block[morax::kAnselBlockRoom];
      std::memset(in_block, 'x', sizeof in_block);
      int block_faulty = -1;
      const size_t block_size = morax::AnselToPcInBlock(
          {block.data(), size}, morax::ClassifyLineBlock(bytes).odd, in_block, block_faulty);
      if (std::string_view(in_block, block_size) != converted || block_faulty != faulty_marks) {
        Fail("a line converted within its block differs from the line converted alone");
      }
    }
  }
  return 0;
}

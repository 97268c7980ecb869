#include "conversion/ansel.h"

#include <bit>
#include <cstring>

#include "conversion/eight_bytes.h"

namespace morax {

namespace {

struct CharRange {
  uint8_t first;
  uint8_t last;
  uint8_t pc;  // kSameByte keeps the byte itself
};
constexpr uint8_t kSameByte = 0;

// Every byte not named here has no PC form. 0xB8 (dotless i) is one of them on its own; it
// only counts as a base letter after a mark.
constexpr CharRange kCharRanges[] = {
    {0x20, 0x7E, kSameByte},
    {0xA1, 0xA1, 'L'},  {0xA2, 0xA2, 'O'},  {0xA3, 0xA3, 'D'},  {0xA4, 0xA4, 'P'},
    {0xA5, 0xA5, 0x92}, {0xAC, 0xAC, 'O'},  {0xAD, 0xAD, 'U'},  {0xB1, 0xB1, 'l'},
    {0xB2, 0xB2, 'o'},  {0xB3, 0xB3, 'd'},  {0xB4, 0xB4, 'p'},  {0xB5, 0xB5, 0x91},
    {0xB9, 0xB9, 0x9C}, {0xBA, 0xBA, 'd'},  {0xBC, 0xBC, 'o'},  {0xBD, 0xBD, 'u'},
    {0xC5, 0xC5, 0xA8}, {0xC6, 0xC6, 0xAD},
};

constexpr std::array<uint8_t, 256> MakeCharMap() {
  std::array<uint8_t, 256> map{};
  for (auto& pc : map) pc = kAnselNoPcForm;
  for (const CharRange& range : kCharRanges) {
    for (int c = range.first; c <= range.last; ++c) {
      map[c] = range.pc == kSameByte ? static_cast<uint8_t>(c) : range.pc;
    }
  }
  return map;
}

// Searched in this order; no pair occurs twice, so the order only affects speed.
constexpr std::array<AnselCombination, 35> kCombinationRows = {{
    {0xF0, 'C', 0x80}, {0xE8, 'u', 0x81}, {0xE2, 'e', 0x82}, {0xE3, 'a', 0x83},
    {0xE8, 'a', 0x84}, {0xE1, 'a', 0x85}, {0xEA, 'a', 0x86}, {0xF0, 'c', 0x87},
    {0xE3, 'e', 0x88}, {0xE8, 'e', 0x89}, {0xE1, 'e', 0x8A}, {0xE8, 0xB8, 0x8B},
    {0xE8, 'i', 0x8B}, {0xE3, 0xB8, 0x8C}, {0xE3, 'i', 0x8C}, {0xE1, 0xB8, 0x8D},
    {0xE1, 'i', 0x8D}, {0xE8, 'A', 0x8E}, {0xEA, 'A', 0x8F}, {0xE2, 'E', 0x90},
    {0xE3, 'o', 0x93}, {0xE8, 'o', 0x94}, {0xE1, 'o', 0x95}, {0xE3, 'u', 0x96},
    {0xE1, 'u', 0x97}, {0xE8, 'y', 0x98}, {0xE8, 'O', 0x99}, {0xE8, 'U', 0x9A},
    {0xE2, 'a', 0xA0}, {0xE2, 0xB8, 0xA1}, {0xE2, 'i', 0xA1}, {0xE2, 'o', 0xA2},
    {0xE2, 'u', 0xA3}, {0xE4, 'n', 0xA4}, {0xE4, 'N', 0xA5},
}};

// The PC letter of every mark and byte after it, 0 where the pair has none (no PC letter of
// a pair is 0), made from the rows; the first row of a pair would win.
constexpr AnselPairTable MakePairTable() {
  AnselPairTable pairs{};
  for (const AnselCombination& row : kCombinationRows) {
    uint8_t& pc = pairs[row.mark - kAnselFirstMark][row.base];
    if (pc == 0) pc = row.pc;
  }
  return pairs;
}

// The PC letter of a mark and the byte after it, or nothing.
bool Combine(uint8_t mark, uint8_t base, uint8_t& pc) {
  const uint8_t combined = AnselPairs[mark - kAnselFirstMark][base];
  if (combined == 0) return false;
  pc = combined;
  return true;
}

constexpr size_t kEightBytes = 8;

// The top bit of each byte of eight that lies outside printable ASCII (0x20 to 0x7E), and no
// other bit: the low seven bits of a byte are 0x20 or more exactly when adding 0x60 to them
// sets bit 7, and 0x7F exactly when adding 1 does, and neither sum carries into the next byte.
uint64_t OddBytesOfEight(uint64_t eight) {
  constexpr uint64_t kEachByte = 0x0101010101010101ULL;
  constexpr uint64_t kTopBits = kEachByte * 0x80;
  const uint64_t low_bits = eight & ~kTopBits;
  const uint64_t from_blank = low_bits + kEachByte * 0x60;
  const uint64_t delete_bytes = low_bits + kEachByte;
  return (eight | ~from_blank | delete_bytes) & kTopBits;
}

// How many bytes of eight come before the first that OddBytesOfEight marks. REQUIRES: odd != 0.
size_t FirstOddByte(uint64_t odd) { return static_cast<size_t>(std::countr_zero(odd)) / 8; }

}  // namespace

constinit const AnselPairTable AnselPairs = MakePairTable();
constinit const std::array<AnselCombination, 35> AnselCombinations = kCombinationRows;

constinit const std::array<uint8_t, 256> AnselCharMap = MakeCharMap();

std::string AnselToPc(std::string_view line, int& faulty_marks) {
  std::string pc_text;
  AnselToPc(line, pc_text, faulty_marks);
  return pc_text;
}

void AnselToPc(std::string_view line, std::string& pc_text, int& faulty_marks) {
  faulty_marks = 0;
  // Never longer than the line: the text is sized once and cut to what was written.
  pc_text.resize(line.size());
  char* out = pc_text.data();
  const size_t size = line.size();
  size_t i = 0;
  while (i < size) {
    // Printable ASCII, which is most of a line, stays as it is: eight bytes are copied at once
    // up to the first that is not. The output is never ahead of the input, so the eight fit.
    while (i + kEightBytes <= size) {
      const uint64_t odd = OddBytesOfEight(EightBytesAt(line.data() + i));
      std::memcpy(out, line.data() + i, kEightBytes);
      const size_t plain = odd == 0 ? kEightBytes : FirstOddByte(odd);
      out += plain;
      i += plain;
      if (odd != 0) break;
    }
    if (i == size) break;
    const auto c = static_cast<uint8_t>(line[i++]);
    if (c < kAnselFirstMark) {
      *out++ = static_cast<char>(AnselCharMap[c]);
      continue;
    }
    if (i == size) {  // a mark with no letter to sit on is dropped
      ++faulty_marks;
      break;
    }
    // The byte after a mark is taken as it stands, even when it is a mark itself.
    const auto base = static_cast<uint8_t>(line[i++]);
    uint8_t pc = kAnselNoPcForm;
    if (!Combine(c, base, pc)) ++faulty_marks;
    *out++ = static_cast<char>(pc);
  }
  pc_text.resize(static_cast<size_t>(out - pc_text.data()));
}

}  // namespace morax

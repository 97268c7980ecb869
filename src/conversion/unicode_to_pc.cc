#include "conversion/unicode_to_pc.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "conversion/unicode_tables.h"

namespace morax {

namespace {

constexpr size_t kMaxLineBytes = 255;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kFirstMark = 0x300;
constexpr char32_t kLastMark = 0x36F;
constexpr char kNoPcForm = '?';

// Letters and signs that have no PC byte but an obvious stand-in, sorted by character.
struct NearForm {
  char32_t character;
  std::string_view pc;
};
constexpr NearForm kNearForms[] = {
    {0x00D0, "D"},   {0x00D8, "\x99"}, {0x00DE, "Th"}, {0x00F0, "d"},   {0x00F8, "\x94"},
    {0x00FE, "th"},  {0x0110, "D"},    {0x0111, "d"},  {0x0126, "H"},   {0x0127, "h"},
    {0x0131, "i"},   {0x0141, "L"},    {0x0142, "l"},  {0x0152, "OE"},  {0x0153, "oe"},
    {0x2010, "-"},   {0x2011, "-"},    {0x2012, "-"},  {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},   {0x2018, "'"},    {0x2019, "'"},  {0x201A, "'"},   {0x201B, "'"},
    {0x201C, "\""},  {0x201D, "\""},   {0x201E, "\""}, {0x201F, "\""},  {0x2020, "+"},
    {0x2026, "..."}, {0x2032, "'"},    {0x2033, "\""}, {0x2212, "-"},
};

struct PcByte {
  char32_t character;
  uint8_t pc;
};

// The code page's upper half by character, for binary search.
const std::array<PcByte, 128>& UpperHalfByCharacter() {
  static const std::array<PcByte, 128> table = [] {
    std::array<PcByte, 128> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i] = {kCp437UpperHalf[i], static_cast<uint8_t>(0x80 + i)};
    }
    std::sort(rows.begin(), rows.end(),
              [](const PcByte& a, const PcByte& b) { return a.character < b.character; });
    return rows;
  }();
  return table;
}

// Finds the row of a table sorted by its character field.
template <typename Rows>
auto FindCharacter(const Rows& rows, char32_t c) {
  auto row = std::lower_bound(std::begin(rows), std::end(rows), c,
                              [](const auto& r, char32_t key) { return r.character < key; });
  return row != std::end(rows) && row->character == c ? &*row : nullptr;
}

bool IsCombiningMark(char32_t c) { return c >= kFirstMark && c <= kLastMark; }

bool Compose(char32_t base, char32_t mark, char32_t& composed) {
  auto row = std::lower_bound(kCompositions.begin(), kCompositions.end(), base,
                              [mark](const Composition& r, char32_t key) {
                                return r.base < key || (r.base == key && r.mark < mark);
                              });
  if (row == kCompositions.end() || row->base != base || row->mark != mark) return false;
  composed = row->composed;
  return true;
}

// How many continuation bytes a UTF-8 lead byte takes and the range its first one must lie
// in (narrower after E0, ED, F0 and F4, which rules out overlong forms, surrogates and values
// past U+10FFFF); none for a byte that cannot begin a sequence.
struct LeadRule {
  int continuations = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
};

LeadRule RuleFor(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead == 0xED) return {2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  return {};
}

// The line's characters; a sequence cut off by the end of a shortened line is left out.
void DecodeUtf8(std::string_view line, bool cut_short, std::u32string& characters) {
  characters.clear();
  const size_t n = line.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<uint8_t>(line[i]);
    if (lead < 0x80) {
      characters.push_back(lead);
      ++i;
      continue;
    }
    const LeadRule rule = RuleFor(lead);
    size_t j = i + 1;
    if (rule.continuations == 0) {
      characters.push_back(kReplacement);
      i = j;
      continue;
    }
    char32_t c = lead & (0x7F >> (rule.continuations + 1));
    uint8_t low = rule.low;
    uint8_t high = rule.high;
    int taken = 0;
    while (taken < rule.continuations && j < n) {
      const auto next = static_cast<uint8_t>(line[j]);
      if (next < low || next > high) break;
      c = (c << 6) | (next & 0x3F);
      ++j;
      ++taken;
      low = 0x80;
      high = 0xBF;
    }
    if (taken == rule.continuations) {
      characters.push_back(c);
    } else if (!(j == n && cut_short)) {
      // The maximal subpart read so far stands for one replacement; the byte that broke it
      // off begins the next character.
      characters.push_back(kReplacement);
    }
    i = j;
  }
}

void DecodeWindows1252(std::string_view line, std::u32string& characters) {
  characters.clear();
  for (char byte : line) {
    const auto b = static_cast<uint8_t>(byte);
    characters.push_back(b >= 0x80 && b < 0xA0 ? kWindows1252[b - 0x80] : b);
  }
}

// A combining mark joins the character before it when the two compose; otherwise it is
// dropped, and so is one with nothing to sit on.
void ComposeMarks(std::u32string& characters) {
  size_t kept = 0;
  for (char32_t c : characters) {
    if (!IsCombiningMark(c)) {
      characters[kept++] = c;
      continue;
    }
    char32_t composed;
    if (kept > 0 && Compose(characters[kept - 1], c, composed)) characters[kept - 1] = composed;
  }
  characters.resize(kept);
}

void AppendPcForm(char32_t c, std::string& pc_text, UnicodeFaults& faults) {
  if (c < 0x80) {
    pc_text += static_cast<char>(c);
  } else if (const PcByte* upper = FindCharacter(UpperHalfByCharacter(), c)) {
    pc_text += static_cast<char>(upper->pc);
  } else if (const NearForm* near = FindCharacter(kNearForms, c)) {
    pc_text += near->pc;
  } else if (const DecomposedToPc* start = FindCharacter(kDecomposedToPc, c)) {
    pc_text += static_cast<char>(start->pc);
  } else {
    pc_text += kNoPcForm;
    (c == kReplacement ? faults.bad_encoding : faults.unmapped) = true;
  }
}

void CharactersToPc(std::u32string& characters, std::string& pc_text, UnicodeFaults& faults) {
  faults = {};
  ComposeMarks(characters);
  pc_text.clear();
  for (char32_t c : characters) {
    if (c != kByteOrderMark) AppendPcForm(c, pc_text, faults);
  }
  if (pc_text.size() > kMaxLineBytes) pc_text.resize(kMaxLineBytes);
}

// One line at a time, so one scratch text serves every line.
std::u32string& Scratch() {
  static std::u32string characters;
  return characters;
}

}  // namespace

void Utf8ToPc(std::string_view line, bool cut_short, std::string& pc_text,
              UnicodeFaults& faults) {
  std::u32string& characters = Scratch();
  DecodeUtf8(line, cut_short, characters);
  CharactersToPc(characters, pc_text, faults);
}

void Windows1252ToPc(std::string_view line, std::string& pc_text, UnicodeFaults& faults) {
  std::u32string& characters = Scratch();
  DecodeWindows1252(line, characters);
  CharactersToPc(characters, pc_text, faults);
}

}  // namespace morax

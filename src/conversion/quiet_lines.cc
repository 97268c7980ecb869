#include "conversion/quiet_lines.h"

#include <algorithm>
#include <array>
#include <bit>

#include "conversion/ansel.h"
#include "conversion/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace morax {

namespace {

// The bytes are looked at 64 at a time, one bit for each in every mask, so that a window costs
// a few bit operations for all the lines that end in it, instead of a pass over its bytes.
constexpr size_t kWindowBytes = 64;
// A longer line is read: it may be cut.
constexpr size_t kLongestLine = 200;

using WindowMasks = QuietWindowMasks;

// What the bytes from 0x80 on are to a count: taken one for one, a stop, or (ANSEL) letters
// and marks that combine with the byte after them. The wide forms are written out for each,
// so that a window costs no test of the character set.
enum class HighBytes { kKept, kStop, kMarks };

HighBytes HighBytesOf(CharSet char_set) {
  if (char_set == CharSet::kAnsel) return HighBytes::kMarks;
  // UTF-8 and Windows-1252 lines with a high byte may lose characters: they are read.
  return ConvertsLines(char_set) ? HighBytes::kStop : HighBytes::kKept;
}

// The marks that cannot be told to combine without the byte after them: two marks in a row
// (the first takes the second, and no pair ends in a mark) and a mark at the window's end,
// whose partner is not in view.
uint64_t MarksOutOfPairs(uint64_t marks) {
  return (marks & (marks >> 1)) | (marks & (uint64_t{1} << (kWindowBytes - 1)));
}

// The ANSEL marks among marks that do not combine with the byte after them; only those
// among unsure are looked up, the rest being known to combine.
uint64_t FaultyMarks(const uint8_t* window, uint64_t marks, uint64_t unsure = ~uint64_t{0}) {
  uint64_t faulty = MarksOutOfPairs(marks);
  for (uint64_t rest = marks & ~faulty & unsure; rest != 0; rest &= rest - 1) {
    const auto at = static_cast<size_t>(std::countr_zero(rest));
    if (!AnselPairCombines(window[at], window[at + 1])) faulty |= uint64_t{1} << at;
  }
  return faulty;
}

// The form every other one must agree with.
void ClassifyBytes(const uint8_t* p, CharSet char_set, uint8_t lowest_level,
                   WindowMasks& masks) {
  const HighBytes high_bytes = HighBytesOf(char_set);
  WindowMasks found;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; ++i) {
    const uint8_t c = p[i];
    const uint64_t bit = uint64_t{1} << i;
    const bool cr = c == TextFile::kCr;
    const bool end = cr || c == TextFile::kLf;
    const bool high = c >= 0x80;
    found.ends |= end ? bit : 0;
    found.crs |= cr ? bit : 0;
    found.ats |= c == '@' ? bit : 0;
    found.blanks |= c == ' ' ? bit : 0;
    found.levels |= c >= lowest_level && c <= '9' ? bit : 0;
    found.stops |= (c < ' ' && !end) || (high && high_bytes == HighBytes::kStop) ? bit : 0;
    marks |= high_bytes == HighBytes::kMarks && c >= kAnselFirstMark ? bit : 0;
  }
  found.stops |= FaultyMarks(p, marks);
  masks = found;
}

#if defined(__SSE2__)
uint64_t Bits(__m128i lanes, size_t at) {
  return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes))) << at;
}

template <HighBytes kHigh>
[[gnu::always_inline]] inline void Classify16(const uint8_t* p, uint8_t lowest_level,
                                              WindowMasks& masks) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8(static_cast<char>(TextFile::kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(TextFile::kLf));
  const __m128i at = _mm_set1_epi8('@');
  const __m128i first_mark = _mm_set1_epi8(static_cast<char>(kAnselFirstMark));
  const __m128i last_control = _mm_set1_epi8(' ' - 1);
  const __m128i below_lowest = _mm_set1_epi8(static_cast<char>(lowest_level - 1));
  const __m128i highest = _mm_set1_epi8('9');
  WindowMasks found;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i crs = _mm_cmpeq_epi8(bytes, cr);
    const __m128i ends = _mm_or_si128(crs, _mm_cmpeq_epi8(bytes, lf));
    // A byte is at most (at least) another where it is the lesser (greater) of the two.
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
    __m128i stops = _mm_andnot_si128(ends, controls);
    if constexpr (kHigh == HighBytes::kStop) {
      stops = _mm_or_si128(stops, _mm_cmplt_epi8(bytes, _mm_setzero_si128()));
    }
    // As signed bytes the high ones are negative, below every digit.
    const __m128i levels =
        _mm_andnot_si128(_mm_cmpgt_epi8(bytes, highest), _mm_cmpgt_epi8(bytes, below_lowest));
    found.ends |= Bits(ends, i);
    found.crs |= Bits(crs, i);
    found.stops |= Bits(stops, i);
    found.ats |= Bits(_mm_cmpeq_epi8(bytes, at), i);
    found.blanks |= Bits(_mm_cmpeq_epi8(bytes, space), i);
    found.levels |= Bits(levels, i);
    if constexpr (kHigh == HighBytes::kMarks) {
      marks |= Bits(_mm_cmpeq_epi8(_mm_max_epu8(bytes, first_mark), bytes), i);
    }
  }
  if constexpr (kHigh == HighBytes::kMarks) found.stops |= FaultyMarks(p, marks);
  masks = found;
}
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// The diaeresis and the ring, the marks of most marked letters in Swedish names and
// places, whose pairs with the letters after them the 32-byte form tells in its lanes (the
// others are looked up a mark at a time): whether a mark is one of them and the number of
// the group of four bits that tells its letters, by the mark's low half; for each letter
// from 0x40 to 0x7F, by its low half, the bit of its high half in each mark's group.
// Made from the table of pairs, so that they agree with it.
struct QuickMarkTables {
  std::array<uint8_t, 16> group_of_mark{};
  std::array<uint8_t, 16> letters_by_low_half{};
  std::array<uint8_t, 16> bit_of_high_half{};
};
constexpr uint8_t kQuickMarks[] = {0xE8, 0xEA};
static_assert(kQuickMarks[0] >> 4 == 0xE && kQuickMarks[1] >> 4 == 0xE &&
              (kQuickMarks[0] & 0x0F) != (kQuickMarks[1] & 0x0F));
// A mark's byte less this is its low half for a mark from 0xE0 to 0xEF, and has its high bit
// set, which a shuffle looks up as 0, for the marks from 0xF0.
constexpr uint8_t kQuickMarkShift = 0x70;

QuickMarkTables MakeQuickMarkTables() {
  QuickMarkTables tables;
  for (int high_half = 4; high_half < 8; ++high_half) {
    tables.bit_of_high_half[high_half] = static_cast<uint8_t>(0x11 << (high_half - 4));
  }
  for (int group = 0; group < 2; ++group) {
    const uint8_t mark = kQuickMarks[group];
    tables.group_of_mark[mark & 0x0F] = static_cast<uint8_t>(0x0F << (4 * group));
    for (int letter = 0x40; letter < 0x80; ++letter) {
      if (!AnselPairCombines(mark, static_cast<uint8_t>(letter))) continue;
      tables.letters_by_low_half[letter & 0x0F] |=
          static_cast<uint8_t>(1 << (letter / 16 - 4 + 4 * group));
    }
  }
  return tables;
}

// The same as Classify16 in half the instructions, for processors that have them: the
// classification is most of what a count costs.
[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t Bits32(__m256i lanes, size_t at) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lanes))) << at;
}

// The bytes Classify32 compares with, made once for the program and read from memory where
// they are used: the compiler would otherwise make each constant again where it is used,
// three instructions a window, or hold them all in registers and save them at each count.
struct Lanes32 {
  __m256i space, cr, lf, at, first_mark, last_control, highest;
  __m256i low_half, quick_mark_shift, group_of_mark, letters_by_low_half, bit_of_high_half;
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i HeldLanes(char byte) {
  __m256i lanes = _mm256_set1_epi8(byte);
  asm("" : "+x"(lanes));  // no longer a constant to the compiler
  return lanes;
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i TableLanes(
    const std::array<uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&table)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BelowLowest32(uint8_t lowest_level) {
  return _mm256_set1_epi8(static_cast<char>(lowest_level - 1));
}

[[gnu::target("avx2")]] Lanes32 MakeConstantLanes32() {
  const QuickMarkTables tables = MakeQuickMarkTables();
  return {HeldLanes(' '),
          HeldLanes(static_cast<char>(TextFile::kCr)),
          HeldLanes(static_cast<char>(TextFile::kLf)),
          HeldLanes('@'),
          HeldLanes(static_cast<char>(kAnselFirstMark)),
          HeldLanes(' ' - 1),
          HeldLanes('9'),
          HeldLanes(0x0F),
          HeldLanes(kQuickMarkShift),
          TableLanes(tables.group_of_mark),
          TableLanes(tables.letters_by_low_half),
          TableLanes(tables.bit_of_high_half)};
}

[[gnu::target("avx2")]] const Lanes32& ConstantLanes32() {
  static const Lanes32 lanes = MakeConstantLanes32();
  return lanes;
}

// below_lowest: every lane the byte below the lowest deeper level's digit.
template <HighBytes kHigh>
[[gnu::target("avx2"), gnu::always_inline]] inline void Classify32(const uint8_t* p,
                                                                   const Lanes32& lanes,
                                                                   __m256i below_lowest,
                                                                   WindowMasks& masks) {
  const __m256i space = lanes.space;
  const __m256i cr = lanes.cr;
  const __m256i lf = lanes.lf;
  const __m256i at = lanes.at;
  const __m256i first_mark = lanes.first_mark;
  const __m256i last_control = lanes.last_control;
  const __m256i highest = lanes.highest;
  WindowMasks found;
  uint64_t marks = 0;
  uint64_t unsure_marks = 0;
  const __m256i halves[] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
  for (size_t i = 0; i < kWindowBytes; i += 32) {
    const __m256i bytes = halves[i / 32];
    const __m256i crs = _mm256_cmpeq_epi8(bytes, cr);
    const __m256i ends = _mm256_or_si256(crs, _mm256_cmpeq_epi8(bytes, lf));
    const __m256i controls = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, last_control), bytes);
    __m256i stops = _mm256_andnot_si256(ends, controls);
    if constexpr (kHigh == HighBytes::kStop) {
      stops = _mm256_or_si256(stops, _mm256_cmpgt_epi8(_mm256_setzero_si256(), bytes));
    }
    const __m256i levels = _mm256_andnot_si256(_mm256_cmpgt_epi8(bytes, highest),
                                               _mm256_cmpgt_epi8(bytes, below_lowest));
    found.ends |= Bits32(ends, i);
    found.crs |= Bits32(crs, i);
    found.stops |= Bits32(stops, i);
    found.ats |= Bits32(_mm256_cmpeq_epi8(bytes, at), i);
    found.blanks |= Bits32(_mm256_cmpeq_epi8(bytes, space), i);
    found.levels |= Bits32(levels, i);
    if constexpr (kHigh == HighBytes::kMarks) {
      marks |= Bits32(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, first_mark), bytes), i);
      // The bytes one place on, from the loaded ones: the window's last byte has none (0),
      // and a mark there is faulty anyway.
      const __m256i next = _mm256_alignr_epi8(
          i == 0 ? _mm256_permute2x128_si256(bytes, halves[1], 0x21)
                 : _mm256_permute2x128_si256(bytes, bytes, 0x81),
          bytes, 1);
      const __m256i high_halves = _mm256_and_si256(_mm256_srli_epi16(next, 4), lanes.low_half);
      const __m256i letter_bits =
          _mm256_and_si256(_mm256_shuffle_epi8(lanes.letters_by_low_half, next),
                           _mm256_shuffle_epi8(lanes.bit_of_high_half, high_halves));
      const __m256i group = _mm256_shuffle_epi8(
          lanes.group_of_mark, _mm256_sub_epi8(bytes, lanes.quick_mark_shift));
      unsure_marks |= Bits32(
          _mm256_cmpeq_epi8(_mm256_and_si256(letter_bits, group), _mm256_setzero_si256()), i);
    }
  }
  if constexpr (kHigh == HighBytes::kMarks) found.stops |= FaultyMarks(p, marks, unsure_marks);
  masks = found;
}
#endif

bool HasLanes(WindowLanes lanes) {
  switch (lanes) {
    case WindowLanes::kBytes:
      return true;
    case WindowLanes::k16:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case WindowLanes::k32:
#if defined(__SSE2__) && defined(__GNUC__)
      // The loop of the 32-byte form also counts and finds bits by the instructions made
      // for it, which every processor with AVX2 has.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("popcnt");
#else
      return false;
#endif
  }
  return false;
}

uint8_t LowestLevel(int16_t record_level) { return static_cast<uint8_t>('1' + record_level); }

#if defined(__SSE2__)
// What a count carries from window to window: where the line being looked at began and what
// was found of it in the windows before.
struct WindowScan {
  const uint8_t* data;
  size_t size;
  uint8_t lowest_level;
  int64_t progress_at;
  QuietLines& counted;
  size_t line_start = 0;
  bool carried_open = false;  // the last @ of the line so far follows a blank
};

// Whether the line begins with a deeper level's digit and a blank. Without a branch: where
// it is asked for a line carried from the last window, whether there is one is random.
bool BeginsDeeper(const WindowScan& scan, size_t line_start) {
  return (static_cast<uint8_t>(scan.data[line_start] - scan.lowest_level) <=
          static_cast<uint8_t>('9' - scan.lowest_level)) &
         (scan.data[line_start + 1] == ' ');
}

// REQUIRES: scan.line_start < base + kWindowBytes.
uint64_t FromLineStart(const WindowScan& scan, size_t base) {
  return ~uint64_t{0} << (scan.line_start - std::min(scan.line_start, base));
}

// Whether the last of the @ signs ats, all in the line being looked at, follows a blank (the
// level blank stands in for an @ at the line's start, which no counted line has).
bool LastAtOpens(const WindowScan& scan, size_t base, uint64_t ats) {
  const size_t last_at = std::max(base + 63 - std::countl_zero(ats), scan.line_start + 1);
  return scan.data[last_at - 1] == ' ';
}

// The rest of a line that goes on past the window; false where it holds a stop, so that the
// line, and the count with it, ends there.
bool CarryLineOn(WindowScan& scan, size_t base, const WindowMasks& masks) {
  if (scan.line_start >= base + kWindowBytes) return true;
  const uint64_t part = FromLineStart(scan, base);
  if ((masks.stops & part) != 0) return false;
  if (const uint64_t ats = masks.ats & part; ats != 0) {
    scan.carried_open = LastAtOpens(scan, base, ats);
  }
  return true;
}

// Counts the window's lines one at a time; false where the count ends.
// Inlined also into the loop of the 32-byte form, which a plain inline function is not.
[[gnu::always_inline]] inline bool PassLineByLine(WindowScan& scan, size_t base,
                                                  const WindowMasks& masks) {
  const uint8_t* const data = scan.data;
  for (uint64_t ends = masks.ends & FromLineStart(scan, base); ends != 0;) {
    const auto end_bit = static_cast<size_t>(std::countr_zero(ends));
    const size_t line_end = base + end_bit;
    const size_t line_start = scan.line_start;
    // The partner byte of the line end must be in the bytes to be told.
    if (line_end + 1 >= scan.size) return false;
    const uint64_t part = ((uint64_t{1} << end_bit) - 1) & FromLineStart(scan, base);
    const bool deeper = BeginsDeeper(scan, line_start);
    // An @ opens an identifier only right after a blank, and only the last one can be left
    // without its closing @: the line is quiet unless its last @ follows a blank.
    const uint64_t ats = masks.ats & part;
    const bool unclosed = ats != 0 ? LastAtOpens(scan, base, ats) : scan.carried_open;
    const bool stop = (masks.stops & part) != 0;
    // One branch for all of it: most lines pass.
    if (!deeper | stop | unclosed | (line_end - line_start > kLongestLine)) return false;
    const uint8_t partner = data[line_end] ^ (TextFile::kCr ^ TextFile::kLf);
    scan.line_start = line_end + 1 + (data[line_end + 1] == partner);
    scan.carried_open = false;
    ++scan.counted.lines;
    scan.counted.bytes = scan.line_start;
    if (static_cast<int64_t>(scan.counted.bytes) >= scan.progress_at) return false;
    ends = scan.line_start - base >= kWindowBytes ? 0 : ends & FromLineStart(scan, base);
  }
  return CarryLineOn(scan, base, masks);
}

// std::popcount is a library call where the processor's count instruction is not assumed.
int32_t CountBits(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int32_t>((bits * 0x0101010101010101) >> 56);
}

// Whether the last of the @ signs ats follows a blank, from the window's masks: the @ signs
// that do and those that do not are apart, and the set that holds the highest is the larger.
bool LastOfAtsOpens(uint64_t ats, uint64_t blank_before) {
  return (ats & blank_before) > (ats & ~blank_before);
}

enum class WindowCount { kGoesOn, kEnds, kLineByLine };

// Counts the lines that end in the window all at once, with bit operations on its masks,
// where it can tell the same lines, bytes and carried state that counting them one at a time
// gives: up to the first line that begins with no deeper level, where the count ends, or
// through the whole window. Where it cannot tell, the window is left to the line-wise count.
// The tests that leave it are rare: they are made without a branch and tested at once.
// blank_before holds the blanks one place on, the last of the window before taken in (none
// before the bytes: the byte before them is never looked at). Inlined as PassLineByLine is;
// kCountInstruction where the processor's is assumed.
// REQUIRES: the byte after the window is in the bytes (it tells the partner of a line end).
template <bool kCountInstruction>
[[gnu::always_inline]] inline WindowCount CountWholeWindow(WindowScan& scan, size_t base,
                                                           const WindowMasks& masks,
                                                           uint64_t blank_before) {
  const uint8_t* const data = scan.data;
  // A line begun before the window may have been carried by the line-wise count, which
  // looks at its start only where it ends: where it begins with no deeper level, the count
  // ends at the window's start. (Where none is carried, the window's start is looked at.)
  const bool carried_line = scan.line_start < base;
  const bool carried_shallow =
      carried_line & !BeginsDeeper(scan, carried_line ? scan.line_start : base);
  const size_t skipped = scan.line_start - std::min(scan.line_start, base);
  uint64_t part = ~uint64_t{0} << skipped;
  const uint64_t all_ends = masks.ends & part;
  const uint64_t run_ends = all_ends & ~(all_ends >> 1);
  const uint64_t starts = (run_ends << 1) | (uint64_t{!carried_line} << skipped);
  // Each line begins with a deeper level's digit and a blank; the first that does not ends
  // the count (a blank in the next window is looked at there, where the line is carried).
  const uint64_t shallow = (starts & ~masks.levels) |
                           (((starts << 1) & ~masks.blanks) >> 1) | uint64_t{carried_shallow};
  const uint64_t ending_start = shallow & (~shallow + 1);
  part &= ending_start - 1;  // all of it where no line ends the count
  // A line end and its partner byte are a CR and an LF; any other run of line ends holds an
  // empty line, which is read.
  const uint64_t ends = all_ends & part;
  const uint64_t pairs = ends & (ends >> 1);
  const uint64_t odd_pairs = pairs & ((pairs >> 1) | ~(masks.crs ^ (masks.crs >> 1)));
  const uint64_t line_ends = ends & ~(pairs << 1);
  // The last @ of a line must not follow a blank: from each @ after a blank, the carry runs
  // up to the next @ or line end, and must not land on a line end. An @ of the carried line
  // that does carries from the window's start.
  const uint64_t ats = masks.ats & part;
  const uint64_t events = ats | line_ends;
  const uint64_t landed =
      (~events + ((ats & blank_before) << 1) + uint64_t{scan.carried_open}) & events;
  const size_t first_end = base + static_cast<size_t>(std::countr_zero(line_ends));
  // (Where no line ends in the window, a line already too long cannot be counted either.)
  const bool too_long = first_end - scan.line_start > kLongestLine;
  if ((((masks.stops & part) | odd_pairs | (landed & line_ends)) != 0) | too_long) {
    return WindowCount::kLineByLine;
  }
  if (line_ends == 0) {
    if (ending_start != 0) return WindowCount::kEnds;
    if (ats != 0) scan.carried_open = LastOfAtsOpens(ats, blank_before);
    return WindowCount::kGoesOn;
  }
  // The next line begins after the last line end and its partner: where the count ends, at
  // the line that ends it, since a line begins right after a line end. Only a line end last
  // in the window has its partner out of the masks.
  const auto last_bit = static_cast<size_t>(63 - std::countl_zero(ends));
  const uint8_t partner = data[base + 63] ^ (TextFile::kCr ^ TextFile::kLf);
  const size_t next_start =
      base + last_bit + 1 + ((line_ends >> 63) & (data[base + kWindowBytes] == partner));
  if (static_cast<int64_t>(next_start) >= scan.progress_at) return WindowCount::kLineByLine;
  scan.line_start = next_start;
  scan.counted.lines += kCountInstruction ? std::popcount(line_ends) : CountBits(line_ends);
  scan.counted.bytes = next_start;
  if (ending_start != 0) return WindowCount::kEnds;
  // No stop lies in the rest of the window, which the test above took in.
  scan.carried_open = LastOfAtsOpens(masks.ats & ((~uint64_t{0} << last_bit) << 1), blank_before);
  return WindowCount::kGoesOn;
}

// The last window's lines go one at a time, since the partner of its last line end is out
// of sight: the loops below count up to it, and then it.
template <HighBytes kHigh>
void CountWindows16(WindowScan& scan) {
  size_t base = 0;
  uint64_t blanks_before = 0;
  for (; scan.size - base > kWindowBytes; base += kWindowBytes) {
    WindowMasks masks;
    Classify16<kHigh>(scan.data + base, scan.lowest_level, masks);
    const uint64_t blank_before = (masks.blanks << 1) | (blanks_before >> 63);
    blanks_before = masks.blanks;
    const WindowCount whole = CountWholeWindow<false>(scan, base, masks, blank_before);
    if (whole == WindowCount::kEnds) return;
    if (whole == WindowCount::kLineByLine && !PassLineByLine(scan, base, masks)) return;
  }
  if (scan.size - base < kWindowBytes) return;
  WindowMasks masks;
  Classify16<kHigh>(scan.data + base, scan.lowest_level, masks);
  PassLineByLine(scan, base, masks);
}

#if defined(__SSE2__) && defined(__GNUC__)
// Classify32 for a caller made for every processor.
[[gnu::target("avx2")]] void Classify32Alone(const uint8_t* p, CharSet char_set,
                                             uint8_t lowest_level, WindowMasks& masks) {
  switch (HighBytesOf(char_set)) {
    case HighBytes::kKept:
      return Classify32<HighBytes::kKept>(p, ConstantLanes32(), BelowLowest32(lowest_level),
                                       masks);
    case HighBytes::kStop:
      return Classify32<HighBytes::kStop>(p, ConstantLanes32(), BelowLowest32(lowest_level),
                                       masks);
    case HighBytes::kMarks:
      return Classify32<HighBytes::kMarks>(p, ConstantLanes32(), BelowLowest32(lowest_level),
                                       masks);
  }
}

// The 32-byte form can only be inlined into a function made for the processors that have
// it, so it has a loop of its own.
template <HighBytes kHigh>
[[gnu::target("avx2,bmi,popcnt")]] void CountWindows32(WindowScan& scan) {
  const Lanes32& lanes = ConstantLanes32();
  const __m256i below_lowest = BelowLowest32(scan.lowest_level);
  size_t base = 0;
  uint64_t blanks_before = 0;
  for (; scan.size - base > kWindowBytes; base += kWindowBytes) {
    WindowMasks masks;
    Classify32<kHigh>(scan.data + base, lanes, below_lowest, masks);
    const uint64_t blank_before = (masks.blanks << 1) | (blanks_before >> 63);
    blanks_before = masks.blanks;
    const WindowCount whole = CountWholeWindow<true>(scan, base, masks, blank_before);
    if (whole == WindowCount::kEnds) return;
    if (whole == WindowCount::kLineByLine && !PassLineByLine(scan, base, masks)) return;
  }
  if (scan.size - base < kWindowBytes) return;
  WindowMasks masks;
  Classify32<kHigh>(scan.data + base, lanes, below_lowest, masks);
  PassLineByLine(scan, base, masks);
}
#endif

void Classify16Alone(const uint8_t* p, CharSet char_set, uint8_t lowest_level,
                     WindowMasks& masks) {
  switch (HighBytesOf(char_set)) {
    case HighBytes::kKept:
      return Classify16<HighBytes::kKept>(p, lowest_level, masks);
    case HighBytes::kStop:
      return Classify16<HighBytes::kStop>(p, lowest_level, masks);
    case HighBytes::kMarks:
      return Classify16<HighBytes::kMarks>(p, lowest_level, masks);
  }
}

using WindowCounter = void (*)(WindowScan&);
using WindowCounters = std::array<WindowCounter, 3>;  // by HighBytes

// The widest form the processor has, chosen once for the program.
const WindowCounters& WidestCounters() {
  static const WindowCounters counters =
#if defined(__GNUC__)
      HasLanes(WindowLanes::k32) ? WindowCounters{CountWindows32<HighBytes::kKept>,
                                                  CountWindows32<HighBytes::kStop>,
                                                  CountWindows32<HighBytes::kMarks>}
                                 :
#endif
                                 WindowCounters{CountWindows16<HighBytes::kKept>,
                                                CountWindows16<HighBytes::kStop>,
                                                CountWindows16<HighBytes::kMarks>};
  return counters;
}
#endif  // __SSE2__

}  // namespace

bool ProcessorHasLanes(WindowLanes lanes) { return HasLanes(lanes); }

void ClassifyQuietWindow(const uint8_t* window, CharSet char_set, int16_t record_level,
                         [[maybe_unused]] WindowLanes lanes, QuietWindowMasks& masks) {
  const uint8_t lowest_level = LowestLevel(record_level);
#if defined(__SSE2__) && defined(__GNUC__)
  if (lanes == WindowLanes::k32) return Classify32Alone(window, char_set, lowest_level, masks);
#endif
#if defined(__SSE2__)
  if (lanes == WindowLanes::k16) return Classify16Alone(window, char_set, lowest_level, masks);
#endif
  ClassifyBytes(window, char_set, lowest_level, masks);
}

QuietLines CountQuietLines(std::string_view bytes, int16_t record_level, CharSet char_set,
                           int64_t progress_at) {
  QuietLines counted;
  // A deeper level of one digit: a record on level 9 or more is left to the line-wise skip.
  if (record_level < 0 || record_level >= 9) return counted;
#if defined(__SSE2__)
  WindowScan scan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                  LowestLevel(record_level), progress_at, counted};
  WidestCounters()[static_cast<size_t>(HighBytesOf(char_set))](scan);
#else
  // A byte at a time, the classification costs more than reading the lines one by one does
  // (a third more on a file of persons as NOTE records), so they are read.
  (void)bytes;
  (void)char_set;
  (void)progress_at;
#endif
  return counted;
}

}  // namespace morax

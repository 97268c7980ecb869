#include "conversion/quiet_lines.h"

#include <algorithm>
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

// The ANSEL marks among marks that do not combine with the byte after them. Two marks in a
// row count as such a mark (the first takes the second, and no pair ends in a mark); so does
// a mark at the window's end, whose partner is not in view.
uint64_t FaultyMarks(const uint8_t* window, uint64_t marks) {
  uint64_t faulty = (marks & (marks >> 1)) | (marks & (uint64_t{1} << (kWindowBytes - 1)));
  for (uint64_t rest = marks & ~faulty; rest != 0; rest &= rest - 1) {
    const auto at = static_cast<size_t>(std::countr_zero(rest));
    if (!AnselPairCombines(window[at], window[at + 1])) faulty |= uint64_t{1} << at;
  }
  return faulty;
}

// UTF-8 and Windows-1252 lines with a high byte may lose characters: they are read.
bool HighBytesStop(CharSet char_set) {
  return ConvertsLines(char_set) && char_set != CharSet::kAnsel;
}

// The form every other one must agree with.
void ClassifyBytes(const uint8_t* p, CharSet char_set, uint8_t lowest_level,
                   WindowMasks& masks) {
  const bool ansel = char_set == CharSet::kAnsel;
  const bool high_stops = HighBytesStop(char_set);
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
    found.stops |= (c < ' ' && !end) || (high && high_stops) ? bit : 0;
    marks |= ansel && c >= kAnselFirstMark ? bit : 0;
  }
  if (marks != 0) found.stops |= FaultyMarks(p, marks);
  masks = found;
}

#if defined(__SSE2__)
uint64_t Bits(__m128i lanes, size_t at) {
  return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes))) << at;
}

[[gnu::always_inline]] inline void Classify16(const uint8_t* p, CharSet char_set,
                                              uint8_t lowest_level, WindowMasks& masks) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8(static_cast<char>(TextFile::kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(TextFile::kLf));
  const __m128i at = _mm_set1_epi8('@');
  const __m128i below_marks = _mm_set1_epi8(static_cast<char>(kAnselFirstMark - 1));
  const __m128i lowest = _mm_set1_epi8(static_cast<char>(lowest_level));
  const __m128i highest = _mm_set1_epi8('9');
  const bool ansel = char_set == CharSet::kAnsel;
  const bool high_stops = HighBytesStop(char_set);
  WindowMasks found;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i crs = _mm_cmpeq_epi8(bytes, cr);
    const __m128i ends = _mm_or_si128(crs, _mm_cmpeq_epi8(bytes, lf));
    // As signed bytes the high ones are negative: below 0x20, and above 0xDF only the marks.
    const __m128i high = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
    __m128i stops = _mm_andnot_si128(_mm_or_si128(ends, high), _mm_cmplt_epi8(bytes, space));
    if (high_stops) stops = _mm_or_si128(stops, high);
    // The high bytes are negative, below every digit.
    const __m128i levels = _mm_cmpeq_epi8(
        _mm_or_si128(_mm_cmplt_epi8(bytes, lowest), _mm_cmpgt_epi8(bytes, highest)),
        _mm_setzero_si128());
    found.ends |= Bits(ends, i);
    found.crs |= Bits(crs, i);
    found.stops |= Bits(stops, i);
    found.ats |= Bits(_mm_cmpeq_epi8(bytes, at), i);
    found.blanks |= Bits(_mm_cmpeq_epi8(bytes, space), i);
    found.levels |= Bits(levels, i);
    if (ansel) marks |= Bits(_mm_and_si128(_mm_cmpgt_epi8(bytes, below_marks), high), i);
  }
  if (marks != 0) found.stops |= FaultyMarks(p, marks);
  masks = found;
}
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// The same as Classify16 in half the instructions, for processors that have them: the
// classification is most of what a count costs.
[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t Bits32(__m256i lanes, size_t at) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lanes))) << at;
}

[[gnu::target("avx2"), gnu::always_inline]] inline void Classify32(const uint8_t* p,
                                                                   CharSet char_set,
                                                                   uint8_t lowest_level,
                                                                   WindowMasks& masks) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(TextFile::kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(TextFile::kLf));
  const __m256i at = _mm256_set1_epi8('@');
  const __m256i below_marks = _mm256_set1_epi8(static_cast<char>(kAnselFirstMark - 1));
  const __m256i lowest = _mm256_set1_epi8(static_cast<char>(lowest_level));
  const __m256i highest = _mm256_set1_epi8('9');
  const bool ansel = char_set == CharSet::kAnsel;
  const bool high_stops = HighBytesStop(char_set);
  WindowMasks found;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i crs = _mm256_cmpeq_epi8(bytes, cr);
    const __m256i ends = _mm256_or_si256(crs, _mm256_cmpeq_epi8(bytes, lf));
    const __m256i high = _mm256_cmpgt_epi8(zero, bytes);
    __m256i stops =
        _mm256_andnot_si256(_mm256_or_si256(ends, high), _mm256_cmpgt_epi8(space, bytes));
    if (high_stops) stops = _mm256_or_si256(stops, high);
    const __m256i levels = _mm256_cmpeq_epi8(
        _mm256_or_si256(_mm256_cmpgt_epi8(lowest, bytes), _mm256_cmpgt_epi8(bytes, highest)),
        zero);
    found.ends |= Bits32(ends, i);
    found.crs |= Bits32(crs, i);
    found.stops |= Bits32(stops, i);
    found.ats |= Bits32(_mm256_cmpeq_epi8(bytes, at), i);
    found.blanks |= Bits32(_mm256_cmpeq_epi8(bytes, space), i);
    found.levels |= Bits32(levels, i);
    if (ansel) {
      marks |= Bits32(_mm256_and_si256(_mm256_cmpgt_epi8(bytes, below_marks), high), i);
    }
  }
  if (marks != 0) found.stops |= FaultyMarks(p, marks);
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
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

uint8_t LowestLevel(int16_t record_level) { return static_cast<uint8_t>('1' + record_level); }

#if defined(__SSE2__)
WindowLanes WidestLanes() {
  static const WindowLanes widest = HasLanes(WindowLanes::k32)   ? WindowLanes::k32
                                    : HasLanes(WindowLanes::k16) ? WindowLanes::k16
                                                                 : WindowLanes::kBytes;
  return widest;
}

// What a count carries from window to window: where the line being looked at began and what
// was found of it in the windows before.
struct WindowScan {
  const uint8_t* data;
  size_t size;
  uint8_t lowest_level;
  int64_t progress_at;
  QuietLines& counted;
  size_t line_start = 0;
  bool carried_stop = false;
  size_t carried_last_at = 0;  // the last @ of the line so far, 0 for none
};

// Whether the line begins with a deeper level's digit and a blank.
bool BeginsDeeper(const WindowScan& scan, size_t line_start) {
  return static_cast<uint8_t>(scan.data[line_start] - scan.lowest_level) <=
             static_cast<uint8_t>('9' - scan.lowest_level) &&
         scan.data[line_start + 1] == ' ';
}

uint64_t FromLineStart(const WindowScan& scan, size_t base) {
  return scan.line_start <= base ? ~uint64_t{0} : ~uint64_t{0} << (scan.line_start - base);
}

// The rest of a line that goes on past the window.
void CarryLineOn(WindowScan& scan, size_t base, const WindowMasks& masks) {
  if (scan.line_start >= base + kWindowBytes) return;
  const uint64_t part = FromLineStart(scan, base);
  scan.carried_stop |= (masks.stops & part) != 0;
  if (const uint64_t ats = masks.ats & part; ats != 0) {
    scan.carried_last_at = base + 63 - std::countl_zero(ats);
  }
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
    // without its closing @: the line is quiet unless its last @ follows a blank. Without
    // an @ the level blank stands in, which follows the level digit (an @ before it is no
    // level, and the byte before the line is not looked at).
    const uint64_t ats = masks.ats & part;
    const size_t last_at = std::max(
        ats != 0 ? base + 63 - std::countl_zero(ats) : scan.carried_last_at, line_start + 1);
    const bool unclosed = data[last_at - 1] == ' ';
    const bool stop = scan.carried_stop || (masks.stops & part) != 0;
    // One branch for all of it: most lines pass.
    if (!deeper | stop | unclosed | (line_end - line_start > kLongestLine)) return false;
    const uint8_t partner = data[line_end] ^ (TextFile::kCr ^ TextFile::kLf);
    scan.line_start = line_end + 1 + (data[line_end + 1] == partner);
    scan.carried_stop = false;
    scan.carried_last_at = 0;
    ++scan.counted.lines;
    scan.counted.bytes = scan.line_start;
    if (static_cast<int64_t>(scan.counted.bytes) >= scan.progress_at) return false;
    ends = scan.line_start - base >= kWindowBytes ? 0 : ends & FromLineStart(scan, base);
  }
  CarryLineOn(scan, base, masks);
  return true;
}

// std::popcount is a library call where the processor's count instruction is not assumed.
int32_t CountBits(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int32_t>((bits * 0x0101010101010101) >> 56);
}

enum class WindowCount { kGoesOn, kEnds, kLineByLine };

// Counts the lines that end in the window all at once, with bit operations on its masks,
// where it can tell the same lines, bytes and carried state that counting them one at a time
// gives: up to the first line that begins with no deeper level, where the count ends, or
// through the whole window. Where it cannot tell, the window is left to the line-wise count.
// Inlined as PassLineByLine is.
[[gnu::always_inline]] inline WindowCount CountWholeWindow(WindowScan& scan, size_t base,
                                                           const WindowMasks& masks) {
  const uint8_t* const data = scan.data;
  // The byte after the window tells the partner of a line end.
  if (scan.size - base <= kWindowBytes || scan.carried_stop) return WindowCount::kLineByLine;
  // A line begun before the window may have been carried by the line-wise count, which
  // looks at its start only where it ends.
  const bool carried_line = scan.line_start < base;
  if (carried_line && !BeginsDeeper(scan, scan.line_start)) return WindowCount::kEnds;
  uint64_t part = FromLineStart(scan, base);
  const uint64_t all_ends = masks.ends & part;
  const uint64_t run_ends = all_ends & ~(all_ends >> 1);
  const uint64_t starts = (run_ends << 1) | (carried_line ? 0 : part & ~(part << 1));
  // Each line begins with a deeper level's digit and a blank; the first that does not ends
  // the count (a blank in the next window is looked at there, where the line is carried).
  const uint64_t shallow = (starts & ~masks.levels) | (((starts << 1) & ~masks.blanks) >> 1);
  const uint64_t ending_start = shallow & (~shallow + 1);
  if (ending_start != 0) part &= ending_start - 1;
  if ((masks.stops & part) != 0) return WindowCount::kLineByLine;
  // A line end and its partner byte are a CR and an LF; any other run of line ends holds an
  // empty line, which is read.
  const uint64_t ends = all_ends & part;
  const uint64_t lfs = masks.ends & ~masks.crs;
  const uint64_t pairs = ends & (ends >> 1);
  if ((pairs & (pairs >> 1)) != 0 || (masks.crs & (masks.crs >> 1) & pairs) != 0 ||
      (lfs & (lfs >> 1) & pairs) != 0) {
    return WindowCount::kLineByLine;
  }
  const uint64_t line_ends = ends & ~(pairs << 1);
  // The last @ of a line must not follow a blank: from each @ after a blank, the carry runs
  // up to the next @ or line end, and must not land on a line end.
  const uint64_t ats = masks.ats & part;
  const uint64_t blank_before = (masks.blanks << 1) | (base > 0 && data[base - 1] == ' ');
  const uint64_t events = ats | line_ends;
  const uint64_t landed = (~events + ((ats & blank_before) << 1)) & events;
  const bool carried_open = scan.carried_last_at != 0 && data[scan.carried_last_at - 1] == ' ';
  if ((landed & line_ends) != 0 || (carried_open && (events & (~events + 1) & line_ends) != 0)) {
    return WindowCount::kLineByLine;
  }
  if (line_ends == 0) {
    if (ending_start != 0) return WindowCount::kEnds;
    CarryLineOn(scan, base, masks);
    return WindowCount::kGoesOn;
  }
  const size_t first_end = base + static_cast<size_t>(std::countr_zero(line_ends));
  if (first_end - scan.line_start > kLongestLine) return WindowCount::kLineByLine;
  size_t next_start = base + static_cast<size_t>(std::countr_zero(ending_start));
  if (ending_start == 0) {
    const auto last_bit = static_cast<size_t>(63 - std::countl_zero(ends));
    next_start = base + last_bit + 1;
    if ((line_ends >> last_bit) != 0) {
      const uint8_t partner = data[base + last_bit] ^ (TextFile::kCr ^ TextFile::kLf);
      next_start += data[next_start] == partner;
    }
  }
  if (static_cast<int64_t>(next_start) >= scan.progress_at) return WindowCount::kLineByLine;
  scan.line_start = next_start;
  scan.carried_last_at = 0;
  scan.counted.lines += CountBits(line_ends);
  scan.counted.bytes = next_start;
  if (ending_start != 0) return WindowCount::kEnds;
  CarryLineOn(scan, base, masks);
  return WindowCount::kGoesOn;
}

using Classifier = void (*)(const uint8_t*, CharSet, uint8_t, WindowMasks&);

// The form of the classification is chosen once a count, and the loop is written out for
// each, with the classification inlined in it: the 32-byte form can only be inlined into a
// function made for the processors that have it, so it has a loop of its own below.
template <Classifier Classify>
void CountWindows(WindowScan& scan, CharSet char_set) {
  for (size_t base = 0; scan.size - base >= kWindowBytes; base += kWindowBytes) {
    WindowMasks masks;
    Classify(scan.data + base, char_set, scan.lowest_level, masks);
    const WindowCount whole = CountWholeWindow(scan, base, masks);
    if (whole == WindowCount::kEnds) break;
    if (whole == WindowCount::kLineByLine && !PassLineByLine(scan, base, masks)) break;
  }
}

#if defined(__SSE2__) && defined(__GNUC__)
// Classify32 for a caller made for every processor.
[[gnu::target("avx2")]] void Classify32Alone(const uint8_t* p, CharSet char_set,
                                             uint8_t lowest_level, WindowMasks& masks) {
  Classify32(p, char_set, lowest_level, masks);
}

[[gnu::target("avx2")]] void CountWindows32(WindowScan& scan, CharSet char_set) {
  for (size_t base = 0; scan.size - base >= kWindowBytes; base += kWindowBytes) {
    WindowMasks masks;
    Classify32(scan.data + base, char_set, scan.lowest_level, masks);
    const WindowCount whole = CountWholeWindow(scan, base, masks);
    if (whole == WindowCount::kEnds) break;
    if (whole == WindowCount::kLineByLine && !PassLineByLine(scan, base, masks)) break;
  }
}
#endif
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
  if (lanes == WindowLanes::k16) return Classify16(window, char_set, lowest_level, masks);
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
#if defined(__GNUC__)
  if (WidestLanes() == WindowLanes::k32) {
    CountWindows32(scan, char_set);
    return counted;
  }
#endif
  CountWindows<Classify16>(scan, char_set);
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

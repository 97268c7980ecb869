#include "conversion/quiet_lines.h"

#include <algorithm>
#include <array>
#include <bit>

#include "conversion/quiet_window_forms.h"
#include "conversion/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace morax {

namespace {

// The forms of the classification are the parts of this count, kept apart only to be read.
using namespace quiet_window_forms;

// A longer line is read: it may be cut.
constexpr size_t kLongestLine = 200;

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
  // ends. One branch, as good as never taken: in the masks, the read of the line's start
  // would lie on the chain from window to window. (Where none is carried, the window's
  // start is read instead, so that the test has no branch of its own.)
  const bool carried_line = scan.line_start < base;
  if (carried_line & !BeginsDeeper(scan, carried_line ? scan.line_start : base)) [[unlikely]] {
    return WindowCount::kEnds;
  }
  const size_t skipped = scan.line_start - std::min(scan.line_start, base);
  uint64_t part = ~uint64_t{0} << skipped;
  const uint64_t all_ends = masks.ends & part;
  const uint64_t run_ends = all_ends & ~(all_ends >> 1);
  const uint64_t starts = (run_ends << 1) | (uint64_t{!carried_line} << skipped);
  // Each line begins with a deeper level's digit and a blank; the first that does not ends
  // the count (a blank in the next window is looked at there, where the line is carried).
  const uint64_t shallow = (starts & ~masks.levels) | (((starts << 1) & ~masks.blanks) >> 1);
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

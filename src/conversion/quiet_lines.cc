#include "conversion/quiet_lines.h"

#include <array>
#include <bit>
#include <cstring>

#include "conversion/quiet_window_forms.h"
#include "conversion/text_file.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace morax {

namespace {

// The forms of the classification are the parts of this count, kept apart only to be read.
using namespace quiet_window_forms;

// A longer line is read: it may be cut.
constexpr size_t kLongestLine = 200;
static_assert(kQuietLineView >= kLongestLine + 3);

// The shortest line counted, a level's digit, its blank and a line end, with the byte after
// it that shows whether the end has a partner.
constexpr size_t kFewestBytesWithALine = 4;

#if defined(__SSE2__)
// What a count carries from window to window, in registers while its loop runs.
struct WindowCount {
  size_t line_start = 0;  // of the line being looked at, the bytes counted up to it
  int32_t lines = 0;
  uint64_t open = 0;      // 1 where the last @ of that line so far follows a blank, else 0
};

// std::popcount is a library call where the processor's count instruction is not assumed.
template <bool kCountInstruction>
int32_t CountBits(uint64_t bits) {
  if constexpr (kCountInstruction) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Without the clearing of the answer's register that the compiler puts before each count
    // for processors that wait on its old value, a wait that the count's short chains can
    // bear: an instruction a window.
    uint64_t count;
    __asm__("popcnt %1, %0" : "=r"(count) : "r"(bits) : "cc");
    return static_cast<int32_t>(count);
#else
    return std::popcount(bits);
#endif
  }
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int32_t>((bits * 0x0101010101010101) >> 56);
}

// The first of starts at or after bit from, where the progress is due.
// REQUIRES: from < kWindowBytes.
uint64_t FirstStartFrom(uint64_t starts, int64_t from) {
  const uint64_t later = starts & (~uint64_t{0} << (from < 0 ? 0 : from));
  return later & (~later + 1);
}

// Whether the first line that ends in the window, begun at line_start unless it begins in the
// window, is too long to be counted.
bool EndsTooLate(const WindowMasks& masks, size_t base, size_t line_start) {
  const uint64_t line_ends = masks.line_ends;
  const bool begins_here = (masks.line_starts & (line_ends ^ (line_ends - 1))) != 0;
  const size_t first_end = base + static_cast<size_t>(std::countr_zero(line_ends));
  // Worked out without a branch, which was guessed wrong for one window in six.
  return !begins_here & (first_end - line_start > kLongestLine);
}

// Counts the lines that end in the window, all at once with bit operations on its masks: every
// line start up to the first byte that ends the count is reached, since the line before it
// passes. False where the count ends in the window. kWatchesProgress: the progress may fall
// due in the window.
template <bool kCountInstruction, bool kWatchesProgress = true>
[[gnu::always_inline]] inline bool CountWindow(const WindowMasks& masks, size_t base,
                                               int64_t progress_at, WindowCount& count) {
  // An @ opens an identifier only right after a blank, and only the last one can be left
  // without its closing @: from each @ after a blank a carry runs up to the next @ or line
  // end, and must not land on a line end. An open @ of the carried line runs from the start.
  // Each @ after a blank is set among the bits the carries run through and added there, so
  // that its carry starts on the byte after it, out of the window's top too: no shift, and no
  // bit it shifts out to be carried on apart. The carry in is added with them (no two of them
  // stand side by side, so it never carries out of them): a plain add, whose result the
  // compiler keeps in a register, unlike that of an add with carry.
  const uint64_t line_ends = masks.line_ends;
  const uint64_t opening = masks.opening_ats;
  uint64_t carried;
  const bool runs_on = __builtin_add_overflow(~(masks.ats | line_ends) | opening,
                                              opening + count.open, &carried);
  uint64_t ending = masks.stops | (carried & line_ends);
  // A longer line is read, as it may be cut. Only the first line of a window can be longer
  // than the window, and only where it began before it and far enough back.
  if (base - count.line_start > kLongestLine - kWindowBytes) [[unlikely]] {
    ending |= uint64_t{EndsTooLate(masks, base, count.line_start)};
  }
  if (kWatchesProgress && static_cast<int64_t>(base + kWindowBytes) > progress_at) [[unlikely]] {
    ending |= FirstStartFrom(masks.line_starts, progress_at - static_cast<int64_t>(base));
  }
  const auto reach = [&](uint64_t reached) {
    count.lines += CountBits<kCountInstruction>(reached);
    // The top bit's place taken whether or not one is set, and kept only where one is: a
    // move on a flag, where a count that must answer 64 for no bit takes a branch.
    const size_t last_reached = base + BitWidth(reached) - 1;
    count.line_start = reached != 0 ? last_reached : count.line_start;
    count.open = runs_on;
  };
  // A window that the count goes on through reaches every line start in it: only where the
  // count ends are those after its end taken out.
  if (ending != 0) {
    reach(masks.line_starts & (ending ^ (ending - 1)));
    return false;
  }
  reach(masks.line_starts);
  return true;
}

// The window that ends the bytes, classified with nothing after it in view, of whose bits
// only those from bit from up to bit to are the count's: those before were taken by the
// window before it (which it overlaps where the bytes end inside a window), those after lie
// past the bytes (which a copy of fewer bytes than a window leaves there).
// REQUIRES: from < to <= kWindowBytes.
template <bool kCountInstruction>
[[gnu::always_inline]] inline void CountLastWindow(WindowMasks masks, size_t base, size_t from,
                                                   size_t to, int64_t progress_at,
                                                   WindowCount& count) {
  // A line end and its partner last in the bytes: the line after them begins out of view, so
  // no line start tells that the line before it passes. Its end may lie in the bits taken.
  const uint64_t partners = (masks.line_ends << 1) & ~masks.line_starts;
  const bool pair_last = ((partners >> (to - 1)) & 1) != 0;
  const uint64_t kept = (~uint64_t{0} << from) & (~uint64_t{0} >> (kWindowBytes - to));
  masks.line_ends &= kept;
  masks.line_starts &= kept;
  masks.ats &= kept;
  masks.opening_ats &= kept;
  masks.stops &= kept;
  if (CountWindow<kCountInstruction>(masks, base, progress_at, count) && pair_last) {
    ++count.lines;
    count.line_start = base + to;
  }
}

// A window with bytes in view before and after it; false where the count ends in it.
template <bool kCountInstruction, bool kWatchesProgress, class Classifier>
[[gnu::always_inline]] inline bool CountWindowInside(const Classifier& classifier,
                                                     const uint8_t* data, size_t base,
                                                     int64_t progress_at, WindowCount& count) {
  WindowMasks masks;
  classifier.template Classify<false, false>(data + base, masks);
  return CountWindow<kCountInstruction, kWatchesProgress>(masks, base, progress_at, count);
}

// The windows of the bytes, each classified by Classify<kFirst, kLast> of classifier: the
// first has nothing in view before it, the one that ends the bytes nothing after it.
// kToTheEnd: the count goes up to the last whole line of the bytes, in a last window that
// ends where they do (overlapping the one before it, or a copy of fewer bytes than a
// window). Otherwise, where the bytes have less than a whole window left, the count answers
// go_on(bytes, lines) of the line it stands at and the lines before it, which counts on from
// there to the end: that, once a buffer fill at most, then keeps out of the loop that every
// count runs, whose registers stay its own. Nor does that loop watch the progress, which
// only the count to the end can find due.
// REQUIRES: size >= 1, and size > kWindowBytes and progress_at > size unless kToTheEnd.
template <bool kToTheEnd, bool kCountInstruction, class Classifier, class GoOn>
[[gnu::always_inline]] inline QuietLines CountWindows(const uint8_t* data, size_t size,
                                                      int64_t progress_at,
                                                      const Classifier& classifier,
                                                      const GoOn& go_on) {
  WindowCount count;
  WindowMasks masks;
  const auto counted = [&count] { return QuietLines{count.line_start, count.lines}; };
  if constexpr (kToTheEnd) {
    if (size <= kWindowBytes) {
      // Nothing may be read past the bytes: fewer than a window are classified in a copy.
      uint8_t window[kWindowBytes] = {};
      std::memcpy(window, data, size);
      classifier.template Classify<true, true>(window, masks);
      CountLastWindow<kCountInstruction>(masks, 0, 0, size, progress_at, count);
      return counted();
    }
  }
  classifier.template Classify<true, false>(data, masks);
  if (!CountWindow<kCountInstruction, kToTheEnd>(masks, 0, progress_at, count)) {
    return counted();
  }
  // A window before the last one has the byte after it in view.
  const size_t last_inside = size - kWindowBytes;
  // The second window has a test of its own, apart from the loop's: where the records are of
  // about one length, the count goes on after it and ends in the next, and one test for both
  // would be guessed wrong as often as not.
  size_t base = kWindowBytes;
  if (base < last_inside) {
    if (!CountWindowInside<kCountInstruction, kToTheEnd>(classifier, data, base, progress_at,
                                                         count)) {
      return counted();
    }
    for (base += kWindowBytes; base < last_inside; base += kWindowBytes) {
      if (!CountWindowInside<kCountInstruction, kToTheEnd>(classifier, data, base, progress_at,
                                                           count)) {
        return counted();
      }
    }
  }
  if constexpr (!kToTheEnd) {
    return go_on(count.line_start, count.lines);
  } else {
    // Its two bytes before are in view unless it begins at the first or second byte, where
    // they are no part of the bits kept.
    const size_t last = size - kWindowBytes;
    if (last >= 2) {
      classifier.template Classify<false, true>(data + last, masks);
    } else {
      classifier.template Classify<true, true>(data + last, masks);
    }
    CountLastWindow<kCountInstruction>(masks, last, base - last, kWindowBytes, progress_at,
                                       count);
    return counted();
  }
}

template <HighBytes kHigh>
struct Classifier16 {
  uint8_t lowest_level;
  template <bool kFirst, bool kLast>
  [[gnu::always_inline]] void Classify(const uint8_t* p, WindowMasks& masks) const {
    Classify16<kHigh, kFirst, kLast>(p, lowest_level, masks);
  }
};

// The count to the end of the bytes, on from the line at data[from] after the lines before
// it; at most once a count, so out of the way of the loop of every count.
template <HighBytes kHigh>
[[gnu::noinline]] QuietLines CountWindows16ToTheEnd(const uint8_t* data, size_t size,
                                                    uint8_t lowest_level, int64_t progress_at,
                                                    size_t from, int32_t lines) {
  const QuietLines rest = CountWindows<true, false>(
      data + from, size - from, progress_at - static_cast<int64_t>(from),
      Classifier16<kHigh>{lowest_level}, nullptr);
  return {from + rest.bytes, lines + rest.lines};
}

template <HighBytes kHigh>
QuietLines CountToTheEnd16(const uint8_t* data, size_t size, uint8_t lowest_level,
                           int64_t progress_at) {
  return CountWindows16ToTheEnd<kHigh>(data, size, lowest_level, progress_at, 0, 0);
}

template <HighBytes kHigh>
QuietLines CountWindows16(const uint8_t* data, size_t size, uint8_t lowest_level,
                          int64_t progress_at) {
  return CountWindows<false, false>(
      data, size, progress_at, Classifier16<kHigh>{lowest_level},
      [&](size_t from, int32_t lines) {
        return CountWindows16ToTheEnd<kHigh>(data, size, lowest_level, progress_at, from,
                                             lines);
      });
}

#if defined(__SSE2__) && defined(__GNUC__)
const Lanes32 kLanes32 = [] {
  Lanes32 lanes;
  MakeConstantLanes32(lanes);
  return lanes;
}();

template <HighBytes kHigh>
struct Classifier32 {
  const Lanes32& lanes;
  LevelLanes32 levels;
  // Not inlined where it is called, in the loop made for every processor, but where that is
  // inlined, into the loop made for these.
  template <bool kFirst, bool kLast>
  [[gnu::target("avx2")]] void Classify(const uint8_t* p, WindowMasks& masks) const {
    Classify32<kHigh, kFirst, kLast>(p, lanes, levels, masks);
  }
};

// The 32-byte form can only be inlined into a function made for the processors that have
// it, so it has loops of its own. The count to the end takes the level lanes of the count it
// goes on from: passing the level instead would keep it in a register through that count's
// loop, which has none to spare.
template <HighBytes kHigh>
[[gnu::target("avx2,bmi,popcnt"), gnu::flatten, gnu::noinline]] QuietLines
CountWindows32ToTheEnd(const uint8_t* data, size_t size, const LevelLanes32& levels,
                       int64_t progress_at, size_t from, int32_t lines) {
  const QuietLines rest = CountWindows<true, true>(
      data + from, size - from, progress_at - static_cast<int64_t>(from),
      Classifier32<kHigh>{kLanes32, levels}, nullptr);
  return {from + rest.bytes, lines + rest.lines};
}

template <HighBytes kHigh>
[[gnu::target("avx2")]] QuietLines CountToTheEnd32(const uint8_t* data, size_t size,
                                                   uint8_t lowest_level, int64_t progress_at) {
  return CountWindows32ToTheEnd<kHigh>(data, size, MakeLevelLanes32(lowest_level), progress_at,
                                       0, 0);
}

template <HighBytes kHigh>
[[gnu::target("avx2,bmi,popcnt"), gnu::flatten]] QuietLines CountWindows32(
    const uint8_t* data, size_t size, uint8_t lowest_level, int64_t progress_at) {
  const Classifier32<kHigh> classifier{kLanes32, MakeLevelLanes32(lowest_level)};
  return CountWindows<false, true>(
      data, size, progress_at, classifier, [&](size_t from, int32_t lines) {
        return CountWindows32ToTheEnd<kHigh>(data, size, classifier.levels, progress_at, from,
                                             lines);
      });
}

// Classify32 for a caller made for every processor.
template <bool kFirst, bool kLast>
[[gnu::target("avx2")]] void Classify32Alone(const uint8_t* p, CharSet char_set,
                                             uint8_t lowest_level, WindowMasks& masks) {
  const LevelLanes32 levels = MakeLevelLanes32(lowest_level);
  switch (HighBytesOf(char_set)) {
    case HighBytes::kKept:
      return Classify32<HighBytes::kKept, kFirst, kLast>(p, kLanes32, levels, masks);
    case HighBytes::kStop:
      return Classify32<HighBytes::kStop, kFirst, kLast>(p, kLanes32, levels, masks);
    case HighBytes::kMarks:
      return Classify32<HighBytes::kMarks, kFirst, kLast>(p, kLanes32, levels, masks);
  }
}
#endif

template <bool kFirst, bool kLast>
void Classify16Alone(const uint8_t* p, CharSet char_set, uint8_t lowest_level,
                     WindowMasks& masks) {
  switch (HighBytesOf(char_set)) {
    case HighBytes::kKept:
      return Classify16<HighBytes::kKept, kFirst, kLast>(p, lowest_level, masks);
    case HighBytes::kStop:
      return Classify16<HighBytes::kStop, kFirst, kLast>(p, lowest_level, masks);
    case HighBytes::kMarks:
      return Classify16<HighBytes::kMarks, kFirst, kLast>(p, lowest_level, masks);
  }
}

// One of the wide forms for a caller made for every processor, by what is in view.
template <class Form>
void ClassifyInView(const uint8_t* p, QuietWindowView view, Form form) {
  if (view.before && view.after) return form.template operator()<false, false>(p);
  if (view.before) return form.template operator()<false, true>(p);
  if (view.after) return form.template operator()<true, false>(p);
  form.template operator()<true, true>(p);
}

using WindowCounter = QuietLines (*)(const uint8_t*, size_t, uint8_t, int64_t);
// Every character set has a place of its own, up to the last of them.
constexpr size_t kCharSets = static_cast<size_t>(CharSet::kAnsi) + 1;
// By character set, each the counter of its kind of high bytes, so that a count looks its
// counter up with no test of the set: for more bytes than a window with the progress due
// past them, and the count to the end for any other bytes.
struct WindowCounters {
  std::array<WindowCounter, kCharSets> windows;
  std::array<WindowCounter, kCharSets> to_the_end;
};

template <class Counters>
WindowCounters ByCharSet(const Counters& windows, const Counters& to_the_end) {
  WindowCounters counters;
  for (size_t set = 0; set < kCharSets; ++set) {
    const auto high = static_cast<size_t>(HighBytesOf(static_cast<CharSet>(set)));
    counters.windows[set] = windows[high];
    counters.to_the_end[set] = to_the_end[high];
  }
  return counters;
}

// The widest form the processor has, chosen once for the program as it starts: a count then
// costs no test of whether it has been.
WindowCounters WidestCounters() {
  using enum HighBytes;
  using Counters = std::array<WindowCounter, 3>;
#if defined(__GNUC__)
  if (HasLanes(WindowLanes::k32)) {
    return ByCharSet(Counters{CountWindows32<kKept>, CountWindows32<kStop>, CountWindows32<kMarks>},
                     Counters{CountToTheEnd32<kKept>, CountToTheEnd32<kStop>,
                              CountToTheEnd32<kMarks>});
  }
#endif
  return ByCharSet(Counters{CountWindows16<kKept>, CountWindows16<kStop>, CountWindows16<kMarks>},
                   Counters{CountToTheEnd16<kKept>, CountToTheEnd16<kStop>,
                            CountToTheEnd16<kMarks>});
}

const WindowCounters kWidestCounters = WidestCounters();
#endif  // __SSE2__

}  // namespace

bool ProcessorHasLanes(WindowLanes lanes) { return HasLanes(lanes); }

void ClassifyQuietWindow(const uint8_t* window, QuietWindowView view, CharSet char_set,
                         int16_t record_level, [[maybe_unused]] WindowLanes lanes,
                         QuietWindowMasks& masks) {
  const uint8_t lowest_level = LowestLevel(record_level);
#if defined(__SSE2__) && defined(__GNUC__)
  if (lanes == WindowLanes::k32) {
    return ClassifyInView(window, view, [&]<bool kFirst, bool kLast>(const uint8_t* p) {
      Classify32Alone<kFirst, kLast>(p, char_set, lowest_level, masks);
    });
  }
#endif
#if defined(__SSE2__)
  if (lanes == WindowLanes::k16) {
    return ClassifyInView(window, view, [&]<bool kFirst, bool kLast>(const uint8_t* p) {
      Classify16Alone<kFirst, kLast>(p, char_set, lowest_level, masks);
    });
  }
#endif
  ClassifyBytes(window, view, char_set, lowest_level, masks);
}

QuietLines CountQuietLines(std::string_view bytes, int16_t record_level, CharSet char_set,
                           int64_t progress_at) {
  QuietLines counted;
  // A deeper level of one digit: a record on level 9 or more is left to the line-wise skip.
  if (record_level < 0 || record_level >= 9) return counted;
#if defined(__SSE2__)
  // Bytes too few to hold a line are told here, which spares the call of a counter that sets
  // up its constants first (and for fewer bytes than a window, copies them): a collect's
  // search for a word cuts the bytes before the line that holds it, which is often the next.
  if (bytes.size() < kFewestBytesWithALine) return counted;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto set = static_cast<size_t>(char_set);
  // Each kind of count has a call of its own, whose target stays the same from count to count.
  if (bytes.size() <= kWindowBytes || progress_at <= static_cast<int64_t>(bytes.size())) {
    return kWidestCounters.to_the_end[set](data, bytes.size(), LowestLevel(record_level),
                                            progress_at);
  }
  return kWidestCounters.windows[set](data, bytes.size(), LowestLevel(record_level),
                                       progress_at);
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

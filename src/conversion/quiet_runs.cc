#include "conversion/quiet_runs.h"

#include <array>
#include <cassert>
#include <limits>
#include <memory>
#include <new>


namespace morax {

QuietRunUse quiet_runs_internal::use = QuietRunUse::kNone;

namespace {

// A run in eight bytes: its place as the bytes from the end of the run before it, and what it
// was counted for packed above its sizes, which the buffer a count looks into bounds.
struct KeptRun {
  uint32_t gap;
  uint16_t bytes_and_kind;  // the bytes, the kind of high bytes, whether the line after stops
  uint16_t lines_and_level;
};
static_assert(sizeof(KeptRun) == 8);

constexpr int kByteBits = 13;
constexpr int kLineBits = 12;
constexpr size_t kMostBytes = (size_t{1} << kByteBits) - 1;
constexpr int32_t kMostLines = (1 << kLineBits) - 1;
constexpr unsigned kStopsAfter = 0x8000;
// A count is for levels 0 to 8 (quiet_lines.h), in one of three kinds of high bytes.
static_assert(8 < (1 << (16 - kLineBits)));
static_assert(static_cast<int>(HighBytes::kMarks) < 4 && kByteBits + 2 < 16);

// What a count is for, as a run holds it: the record's level above the lines, the kind of
// high bytes of its set above the bytes; anything else (a level a count is not made for) is
// told by a kind no run has.
struct RunKind {
  uint16_t level_bits = 0;
  uint16_t high_bits = 0;
};

RunKind KindOf(const QuietCount& count) {
  const auto high = static_cast<unsigned>(HighBytesOf(count.char_set));
  return {static_cast<uint16_t>(static_cast<unsigned>(count.record_level) << kLineBits),
          static_cast<uint16_t>(high << kByteBits)};
}

bool IsKind(const KeptRun& run, RunKind kind) {
  return (run.lines_and_level & ~kMostLines) == kind.level_bits &&
         (run.bytes_and_kind & ~kMostBytes & ~kStopsAfter) == kind.high_bits;
}

// Runs shorter than this cost a count hardly more than the look-up does: they are not kept.
constexpr size_t kFewestBytesKept = 32;

// The runs are kept in blocks of 32 KiB, taken as they fill.
constexpr size_t kRunsInBlock = 4096;
constexpr size_t kMostBlocks = kMostKeptQuietRuns / kRunsInBlock;
static_assert(kMostBlocks * kRunsInBlock == kMostKeptQuietRuns);

constexpr int64_t kNoPlace = std::numeric_limits<int64_t>::max();

struct QuietRunState {
  std::array<std::unique_ptr<KeptRun[]>, kMostBlocks> blocks;
  size_t runs = 0;
  bool full = false;     // no more are kept
  int64_t kept_end = 0;  // the end of the last run kept
  // Pass 2's look-up: the next run to look at and its place (kNoPlace past the last), and the
  // last place looked up.
  size_t next = 0;
  int64_t next_place = kNoPlace;
  int64_t last_look_up = 0;
  size_t taken = 0;
};

QuietRunState state;

KeptRun& RunAt(size_t index) { return state.blocks[index / kRunsInBlock][index % kRunsInBlock]; }

size_t BytesOf(const KeptRun& run) { return run.bytes_and_kind & kMostBytes; }

// The look-up goes on to the run after the next one.
void PassNextRun() {
  const int64_t end = state.next_place + static_cast<int64_t>(BytesOf(RunAt(state.next)));
  ++state.next;
  state.next_place = state.next < state.runs ? end + RunAt(state.next).gap : kNoPlace;
}

// Room for one more run, where it may be taken.
bool RoomForARun() {
  if (state.runs % kRunsInBlock != 0) return true;
  const size_t block = state.runs / kRunsInBlock;
  if (state.full || block == kMostBlocks) return false;
  if (!state.blocks[block]) state.blocks[block].reset(new (std::nothrow) KeptRun[kRunsInBlock]);
  return state.blocks[block] != nullptr;
}

}  // namespace

void StartQuietRuns(QuietRunUse use) {
  quiet_runs_internal::use = use;
  state.next = 0;
  state.next_place = state.runs > 0 ? RunAt(0).gap : kNoPlace;
  state.last_look_up = 0;
  state.taken = 0;
  if (use == QuietRunUse::kTake) return;
  state.runs = 0;
  state.next_place = kNoPlace;
  state.full = false;
  state.kept_end = 0;
  if (use == QuietRunUse::kNone) {
    for (auto& block : state.blocks) block.reset();
  }
}

void KeepQuietRun(const QuietCount& count, QuietLines counted) {
  assert(QuietRunsInUse() == QuietRunUse::kKeep && count.place >= state.kept_end);
  assert(count.record_level >= 0 && count.record_level <= 8);
  const int64_t gap = count.place - state.kept_end;
  if (counted.bytes < kFewestBytesKept || counted.bytes > kMostBytes ||
      counted.lines > kMostLines || gap > std::numeric_limits<uint32_t>::max()) {
    return;
  }
  if (!RoomForARun()) {
    state.full = true;
    return;
  }
  // The count had the line after the run in view and stopped at it, not at the progress.
  const bool stops_after = static_cast<int64_t>(counted.bytes) < count.progress_at &&
                           count.bytes_in_view >= counted.bytes + kQuietLineView;
  const RunKind kind = KindOf(count);
  RunAt(state.runs++) = {
      static_cast<uint32_t>(gap),
      static_cast<uint16_t>(counted.bytes | kind.high_bits | (stops_after ? kStopsAfter : 0)),
      static_cast<uint16_t>(static_cast<unsigned>(counted.lines) | kind.level_bits)};
  state.kept_end = count.place + static_cast<int64_t>(counted.bytes);
}

bool TakeQuietRun(const QuietCount& count, TakenRun& taken) {
  assert(QuietRunsInUse() == QuietRunUse::kTake && count.place >= state.last_look_up);
  state.last_look_up = count.place;
  while (state.next_place < count.place) PassNextRun();
  if (state.next_place != count.place) return false;
  const KeptRun& run = RunAt(state.next);
  const size_t bytes = BytesOf(run);
  // Counted for the same record and kind of high bytes, with every line of the run and the
  // byte after it in view, and no progress due among them.
  if (!IsKind(run, KindOf(count)) || bytes >= count.bytes_in_view ||
      static_cast<int64_t>(bytes) >= count.progress_at) {
    return false;
  }
  taken.lines = {bytes, run.lines_and_level & kMostLines};
  taken.stops_after = (run.bytes_and_kind & kStopsAfter) != 0;
  PassNextRun();
  ++state.taken;
  return true;
}

size_t QuietRunBytes() {
  size_t bytes = 0;
  for (const auto& block : state.blocks) bytes += block ? kRunsInBlock * sizeof(KeptRun) : 0;
  return bytes;
}

size_t QuietRunsTaken() { return state.taken; }

}  // namespace morax

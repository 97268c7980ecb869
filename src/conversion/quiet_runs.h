// The runs of quiet lines that pass 1 counts (conversion/quiet_lines), kept for pass 2, which
// takes them instead of classifying the same bytes again. The two passes skip the records
// that neither reads with the same counts at the same places, so that on a file of records
// nobody reads, pass 2's counts cost a look-up each.
//
// A kept run is what a count found at a place of the input (its byte offset) for a record on
// a level, with a character set's kind of high bytes: whole lines that are quiet whatever
// bytes follow them, so that a later count there that has them all in view, and no progress
// due among them, counts them too. Where the count had the whole line after the run in view
// and no progress due, the run also tells that a count there stops at that line.
//
// The input must not change between the passes: a run is taken by its place alone. A file
// that does change then gives the same nonsense it would give without the runs, no more: a
// run taken never passes bytes that are not in view.
//
// Invariants, checked in debug builds: the runs are kept in the order of their places, each
// at or after the end of the one before it; each holds at least one line; pass 2's look-ups
// come at places that never go back, and the next run looked at is the first not before
// the last place looked up.
#ifndef MORAX_CONVERSION_QUIET_RUNS_H_
#define MORAX_CONVERSION_QUIET_RUNS_H_

#include <cstddef>
#include <cstdint>

#include "conversion/char_set.h"
#include "conversion/quiet_lines.h"

namespace morax {

// At most this many runs are kept, in 8 bytes each (4 MiB; about the runs of 350,000 persons
// as unknown records): a larger file's later runs are counted again.
inline constexpr size_t kMostKeptQuietRuns = size_t{1} << 19;

// What a pass does with the runs it counts.
enum class QuietRunUse : uint8_t {
  kNone,  // counts them, and any runs kept are dropped
  kKeep,  // counts and keeps them, dropping those kept before (pass 1)
  kTake,  // takes those kept where it can, counting the others (pass 2)
};

namespace quiet_runs_internal {
// Asked at every count: read where it is kept.
extern QuietRunUse use;
}  // namespace quiet_runs_internal

void StartQuietRuns(QuietRunUse use);
inline QuietRunUse QuietRunsInUse() { return quiet_runs_internal::use; }

// A count at place, for a record on record_level in char_set, of bytes_in_view bytes with
// the progress due at progress_at of them, that found counted.
struct QuietCount {
  int64_t place = 0;
  int16_t record_level = 0;
  CharSet char_set = CharSet::kNone;
  size_t bytes_in_view = 0;
  int64_t progress_at = 0;
};

// Keeps what the count found, where it is worth keeping, there is room, and it lies within
// 4 GiB of the end of the last run kept.
// REQUIRES: QuietRunsInUse() is kKeep; count.place is past every run kept since the start.
void KeepQuietRun(const QuietCount& count, QuietLines counted);

struct TakenRun {
  QuietLines lines;
  bool stops_after = false;  // the line after the run is not quiet: a count there stops
};

// The run kept at count.place that count may take, if one is.
// REQUIRES: QuietRunsInUse() is kTake; count.place is not before that of the last look-up.
bool TakeQuietRun(const QuietCount& count, TakenRun& run);

// For tests and benchmarks: the memory the kept runs take, and the runs taken since the
// last start of a use.
size_t QuietRunBytes();
size_t QuietRunsTaken();

}  // namespace morax

#endif  // MORAX_CONVERSION_QUIET_RUNS_H_

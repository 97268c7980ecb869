#include "conversion/quiet_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace morax {
namespace {

constexpr int64_t kFar = int64_t{1} << 40;

// A count at place for a record on level 1 in ANSEL that saw far past what it counted.
QuietCount CountAt(int64_t place) {
  return {place, 1, CharSet::kAnsel, 6000, kFar};
}

class QuietRunsTest : public ::testing::Test {
 protected:
  ~QuietRunsTest() override { StartQuietRuns(QuietRunUse::kNone); }

  // A run of bytes and lines kept at place by a pass that keeps only it.
  static void KeepOnly(const QuietCount& count, size_t bytes, int32_t lines) {
    StartQuietRuns(QuietRunUse::kKeep);
    KeepQuietRun(count, {bytes, lines});
    StartQuietRuns(QuietRunUse::kTake);
  }
};

// A run is taken only by a count that would count all of it: for the same record and kind of
// high bytes, with its lines and the byte after them in view, and no progress due among them.
TEST_F(QuietRunsTest, TakesARunOnlyWhereACountThereWouldCountAllOfIt) {
  struct Case {
    const char* name;
    QuietCount look_up;
    bool taken;
  };
  const Case cases[] = {
      {"the same count", CountAt(1000), true},
      {"a place before", CountAt(999), false},
      {"a place after", CountAt(1001), false},
      {"a deeper record", {1000, 2, CharSet::kAnsel, 6000, kFar}, false},
      {"a record on level 0", {1000, 0, CharSet::kAnsel, 6000, kFar}, false},
      {"a negative record", {1000, -1, CharSet::kAnsel, 6000, kFar}, false},
      {"high bytes taken as they are", {1000, 1, CharSet::kIbmPc, 6000, kFar}, false},
      {"high bytes that stop a count", {1000, 1, CharSet::kUtf8, 6000, kFar}, false},
      {"the last byte of the run last in view", {1000, 1, CharSet::kAnsel, 100, kFar}, false},
      {"the byte after the run in view", {1000, 1, CharSet::kAnsel, 101, kFar}, true},
      {"the progress due at the run's end", {1000, 1, CharSet::kAnsel, 6000, 100}, false},
      {"the progress due after it", {1000, 1, CharSet::kAnsel, 6000, 101}, true},
  };
  for (const Case& c : cases) {
    KeepOnly(CountAt(1000), 100, 5);
    TakenRun run;
    ASSERT_EQ(TakeQuietRun(c.look_up, run), c.taken) << c.name;
    if (!c.taken) continue;
    EXPECT_EQ(run.lines.bytes, 100u) << c.name;
    EXPECT_EQ(run.lines.lines, 5) << c.name;
    EXPECT_EQ(QuietRunsTaken(), 1u) << c.name;
  }
  // Other kinds of high bytes keep runs of their own.
  KeepOnly({1000, 8, CharSet::kUtf8, 6000, kFar}, 40, 2);
  TakenRun run;
  EXPECT_FALSE(TakeQuietRun({1000, 8, CharSet::kIbmPc, 6000, kFar}, run));
  EXPECT_TRUE(TakeQuietRun({1000, 8, CharSet::kAnsi, 6000, kFar}, run));  // both stop at them
}

// The line after a run stops a later count only where the count that kept it had that line
// whole in view and was not stopped by the progress.
TEST_F(QuietRunsTest, TellsTheLineAfterStopsOnlyWhereTheCountSawItAndNoProgressEndedIt) {
  struct Case {
    size_t bytes_in_view;
    int64_t progress_at;
    bool stops_after;
  };
  const Case cases[] = {
      {100 + kQuietLineView, kFar, true},
      {100 + kQuietLineView - 1, kFar, false},
      {100 + kQuietLineView, 101, true},
      {100 + kQuietLineView, 100, false},  // the count ended for the progress
      {100 + kQuietLineView, 60, false},
  };
  for (const Case& c : cases) {
    KeepOnly({1000, 1, CharSet::kAnsel, c.bytes_in_view, c.progress_at}, 100, 5);
    TakenRun run;
    ASSERT_TRUE(TakeQuietRun(CountAt(1000), run)) << c.bytes_in_view << " " << c.progress_at;
    EXPECT_EQ(run.stops_after, c.stops_after) << c.bytes_in_view << " " << c.progress_at;
  }
}

// The runs are looked up in the order of their places, passing those no count asks for, with
// gaps between them up to 4 GiB; a run farther from the last one kept is not kept.
TEST_F(QuietRunsTest, LooksUpRunsInOrderPassingThoseNotAskedFor) {
  const int64_t far = 70000 + (int64_t{1} << 32) - 1;
  const int64_t places[] = {0, 64, 200, 300, 70000, far, far + (int64_t{1} << 32) + 100};
  StartQuietRuns(QuietRunUse::kKeep);
  for (size_t i = 0; i < std::size(places); ++i) {
    KeepQuietRun(CountAt(places[i]), {40 + i, static_cast<int32_t>(i + 1)});
  }
  StartQuietRuns(QuietRunUse::kTake);
  struct LookUp {
    int64_t place;
    int32_t lines;  // 0: none taken
  };
  const LookUp look_ups[] = {{64, 2},    {64, 0},        {199, 0},
                             {300, 4},   {301, 0},       {70000, 5},
                             {far, 6},  {far + (int64_t{1} << 32) + 100, 0}, {kFar, 0}};
  for (const LookUp& look_up : look_ups) {
    TakenRun run;
    const bool taken = TakeQuietRun(CountAt(look_up.place), run);
    EXPECT_EQ(taken ? run.lines.lines : 0, look_up.lines) << look_up.place;
  }
  EXPECT_EQ(QuietRunsTaken(), 4u);
  // A pass that takes them again begins from the first.
  StartQuietRuns(QuietRunUse::kTake);
  TakenRun run;
  EXPECT_TRUE(TakeQuietRun(CountAt(0), run));
}

TEST_F(QuietRunsTest, KeepsNoRunTooShortToGainAndDropsThemAtTheNextKeepingOrNone) {
  StartQuietRuns(QuietRunUse::kKeep);
  KeepQuietRun(CountAt(0), {31, 3});
  KeepQuietRun(CountAt(100), {32, 3});
  StartQuietRuns(QuietRunUse::kTake);
  TakenRun run;
  EXPECT_FALSE(TakeQuietRun(CountAt(0), run));
  EXPECT_TRUE(TakeQuietRun(CountAt(100), run));
  EXPECT_GT(QuietRunBytes(), 0u);

  StartQuietRuns(QuietRunUse::kKeep);
  StartQuietRuns(QuietRunUse::kTake);
  EXPECT_FALSE(TakeQuietRun(CountAt(100), run));
  StartQuietRuns(QuietRunUse::kNone);
  EXPECT_EQ(QuietRunBytes(), 0u);
}

// The memory is bounded: once it is full, later runs are not kept, and those kept still are.
TEST_F(QuietRunsTest, KeepsRunsUpToItsMemoryAndThoseBeforeStay) {
  StartQuietRuns(QuietRunUse::kKeep);
  const int64_t runs = static_cast<int64_t>(kMostKeptQuietRuns) + 10;
  for (int64_t i = 0; i < runs; ++i) KeepQuietRun(CountAt(100 * i), {50, 2});
  EXPECT_EQ(QuietRunBytes(), kMostKeptQuietRuns * 8);
  StartQuietRuns(QuietRunUse::kTake);
  int64_t taken = 0;
  TakenRun run;
  for (int64_t i = 0; i < runs; ++i) taken += TakeQuietRun(CountAt(100 * i), run) ? 1 : 0;
  EXPECT_EQ(taken, static_cast<int64_t>(kMostKeptQuietRuns));
  EXPECT_EQ(QuietRunsTaken(), kMostKeptQuietRuns);
  StartQuietRuns(QuietRunUse::kTake);
  EXPECT_TRUE(TakeQuietRun(CountAt(100 * (runs - 11)), run));
  EXPECT_FALSE(TakeQuietRun(CountAt(100 * (runs - 10)), run));
}

}  // namespace
}  // namespace morax

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/interrupts.h"
#include "platform/output_file.h"
#include "platform/program_exit.h"
#include "platform/program_file.h"
#include "platform/scratch_directory_test_support.h"

namespace morax {
namespace {

std::string Line(int n) { return "line " + std::to_string(n) + " of the extract\r\n"; }

// Ends the process with lines in the buffers of two files, in the given way.
void EndWithBufferedLines(const std::function<void()>& way_out) {
  InterruptsStart(nullptr);
  static OutputFile log;  // as GED.LOG: a static of the program
  OutputFile extract;     // as the extract: on the stack of the run
  log.Create("GED.LOG");
  extract.Create("ut.txt");
  for (int i = 0; i < 100; ++i) {
    log.Write(Line(i));
    extract.Write(Line(i));
  }
  way_out();
  std::_Exit(99);  // never reached
}

// Deeper than any stack: the stop is decided by a value the compiler cannot see through.
volatile int stack_overflow_depth = 1 << 30;

int Recurse(int depth) {
  volatile char room[4096];
  room[0] = static_cast<char>(depth);
  if (depth >= stack_overflow_depth) return room[0];
  return Recurse(depth + 1) + room[0];
}

TEST(OutputFileWaysOutTest, EveryWayOutKeepsTheBufferedLines) {
  ScratchDirectory scratch;
  std::string hundred_lines;
  for (int i = 0; i < 100; ++i) hundred_lines += Line(i);
  struct WayOut {
    const char* name;
    std::function<void()> end;
    std::function<bool(int)> ended;
  };
  const WayOut ways[] = {
      {"the program's end", [] { EndProgram(255); }, testing::ExitedWithCode(255)},
      {"a stop with a report",
       [] { StopWithReport("Internt fel 9913", ReportPlace::kAtCursor, 3); },
       testing::ExitedWithCode(3)},
      {"a run-time error on another file",
       [] {
         ProgramFile input;
         FailFileOperationForTest(1);
         input.OpenForReading("missing.ged");
       },
       testing::ExitedWithCode(EIO)},
      {"exit from deep inside", [] { std::exit(0); }, testing::ExitedWithCode(0)},
      {"SIGTERM", [] { std::raise(SIGTERM); }, testing::KilledBySignal(SIGTERM)},
      {"SIGHUP", [] { std::raise(SIGHUP); }, testing::KilledBySignal(SIGHUP)},
      {"abort", [] { std::abort(); }, testing::KilledBySignal(SIGABRT)},
      {"a stack overflow", [] { Recurse(0); }, testing::KilledBySignal(SIGSEGV)},
  };
  // Files replaced that are still being emptied when the program ends are waited for: the
  // last run's bytes never stay behind the new ones.
  for (const size_t old_bytes : {size_t{0}, size_t{8} << 20}) {
    for (const WayOut& way : ways) {
      if (old_bytes != 0) {
        WriteFileOfSize("GED.LOG", old_bytes);
        WriteFileOfSize("ut.txt", old_bytes);
      }
      EXPECT_EXIT(EndWithBufferedLines(way.end), way.ended, "") << way.name;
      EXPECT_EQ(FileContents("GED.LOG"), hundred_lines) << way.name << ", old " << old_bytes;
      EXPECT_EQ(FileContents("ut.txt"), hundred_lines) << way.name << ", old " << old_bytes;
      std::filesystem::remove("GED.LOG");
      std::filesystem::remove("ut.txt");
    }
  }
}

}  // namespace
}  // namespace morax

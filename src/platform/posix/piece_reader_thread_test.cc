// The thread that reads a regular file ahead: it takes no signal of the program's, it has
// ended when Stop returns, a failed read is reported with the thread's error number, and a
// pipe, which may hold a read for ever, and a process on one processor are read on the
// program's own thread.
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "platform/piece_reader.h"
#include "platform/program_file.h"
#include "platform/posix/threads_test_support.h"
#include "platform/scratch_directory_test_support.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

// The signals a thread blocks, from the system's own account of it.
uint64_t BlockedSignals(const std::string& thread) {
  std::ifstream status("/proc/self/task/" + thread + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  ADD_FAILURE() << "no SigBlk for thread " << thread;
  return 0;
}

uint64_t Bit(int signal) { return uint64_t{1} << (signal - 1); }

class PieceReaderThreadTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // More pieces than the thread reads ahead, so that it waits on the program.
    WriteFileOfSize("in.ged", 16 * PieceReader::kPieceBytes);
  }

  ScratchDirectory scratch_;
};

TEST_F(PieceReaderThreadTest, TheThreadBlocksEverySignalAndEndsAtStop) {
  const std::set<std::string> before = ThreadsOfProcess();
  PieceReader reader;
  ProgramFile file;
  file.OpenForReading("in.ged");
  ASSERT_TRUE(reader.Start(file));
  reader.Take();
  std::set<std::string> started = ThreadsOfProcess();
  for (const std::string& id : before) started.erase(id);
  ASSERT_EQ(started.size(), 1u);
  const uint64_t blocked = BlockedSignals(*started.begin());
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGCHLD, SIGUSR1,
                           SIGWINCH, SIGTSTP, SIGCONT}) {
    EXPECT_NE(blocked & Bit(signal), 0u) << "signal " << signal;
  }
  reader.Stop();
  EXPECT_EQ(ThreadsOfProcess(), before);
  file.Close();
}

// On one processor the thread would only take turns with the program: the file is read on
// the program's thread, and still whole and in order.
TEST_F(PieceReaderThreadTest, OnOneProcessorNoThreadIsStarted) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::set<std::string> before = ThreadsOfProcess();
  ProgramFile file;
  file.OpenForReading("in.ged");
  PieceReader reader;
  ASSERT_TRUE(reader.Start(file));
  std::span<const uint8_t> piece = reader.Take();
  // A thread reading ahead would be waiting for room now: the file has more pieces.
  EXPECT_EQ(ThreadsOfProcess(), before);
  std::string bytes;
  for (; !piece.empty(); piece = reader.Take()) {
    bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  }
  reader.Stop();
  file.Close();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(bytes, FileContents("in.ged"));
}

// The kernel refuses a read of the process's memory at address 0: a regular file whose
// read fails.
TEST_F(PieceReaderThreadTest, AFailedReadIsReportedWhenItsPieceIsTaken) {
  EXPECT_EXIT(
      {
        ProgramFile input;
        input.OpenForReading("/proc/self/mem");
        PieceReader pieces;
        if (!pieces.Start(input)) std::_Exit(100);
        pieces.Take();
        std::_Exit(0);
      },
      testing::ExitedWithCode(EIO), "^K\xc3\xb6rfel 5 vid l\xc3\xa4sning av /proc/self/mem\n$");
}

// A pipe answers what its writer has given so far; a read ahead would wait for more, and a
// stop would wait on that read for ever.
TEST_F(PieceReaderThreadTest, APipeIsReadAsItIsTaken) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::set<std::string> before = ThreadsOfProcess();
  ProgramFile file;
  file.OpenForReading("/proc/self/fd/" + std::to_string(ends[0]));
  PieceReader reader;
  ASSERT_TRUE(reader.Start(file));
  EXPECT_EQ(ThreadsOfProcess(), before);
  ASSERT_EQ(write(ends[1], "0 HEAD\r\n", 8), 8);
  std::span<const uint8_t> piece = reader.Take();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data()), piece.size()), "0 HEAD\r\n");
  ASSERT_EQ(write(ends[1], "0 TRLR", 6), 6);
  close(ends[1]);
  piece = reader.Take();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data()), piece.size()), "0 TRLR");
  EXPECT_TRUE(reader.Take().empty());
  reader.Stop();
  file.Close();
  close(ends[0]);
}

}  // namespace
}  // namespace morax

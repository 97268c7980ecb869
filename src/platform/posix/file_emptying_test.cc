#include "platform/posix/file_emptying.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/output_file.h"
#include "platform/program_file.h"
#include "platform/scratch_directory_test_support.h"

namespace morax {
namespace {

constexpr int64_t kLarge = kEmptyBesideFromBytes;

TEST(FileEmptyingTest, AReplacedFileHoldsTheNewBytesOnly) {
  ScratchDirectory scratch;
  const int64_t old_sizes[] = {-1, 0, 10, kLarge - 1, kLarge, 3 * kLarge};  // -1: none
  const std::string news[] = {"", "0 HEAD\r\n", std::string(100 * 1000, 'n')};
  for (const int64_t old_size : old_sizes) {
    for (const std::string& now : news) {
      SCOPED_TRACE("old " + std::to_string(old_size) + ", new " + std::to_string(now.size()));
      std::filesystem::remove("out.txt");
      if (old_size >= 0) WriteFileOfSize("out.txt", static_cast<size_t>(old_size));
      ProgramFile file;
      file.Create("out.txt");
      file.Write(now);
      file.Close();
      EXPECT_EQ(FileContents("out.txt"), now);
    }
  }
}

// The buffered writer flushes at the progress figure without waiting for an emptying: the
// bytes come out whole and in order all the same.
TEST(FileEmptyingTest, FlushesAtTheProgressFigureKeepEveryByteInOrder) {
  ScratchDirectory scratch;
  for (const int64_t old_size : {int64_t{0}, 3 * kLarge}) {
    WriteFileOfSize("GED.LOG", static_cast<size_t>(old_size));
    OutputFile log;
    log.Create("GED.LOG");
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
      const std::string line = "line " + std::to_string(i) + "\r\n";
      log.Write(line);
      expected += line;
      if (i % 10 == 0) FlushOutputFilesAtProgress();
    }
    log.Close();
    EXPECT_EQ(FileContents("GED.LOG"), expected) << "old size " << old_size;
  }
}

TEST(FileEmptyingTest, AReplacedFileMeasuresEmpty) {
  ScratchDirectory scratch;
  WriteFileOfSize("out.txt", static_cast<size_t>(2 * kLarge));
  ProgramFile file;
  file.Create("out.txt");
  EXPECT_EQ(file.Size(), 0);
  file.Close();
}

// More large files replaced at once than emptyings run side by side: the rest are emptied at
// once, and every file still holds its own bytes only.
TEST(FileEmptyingTest, ManyLargeFilesReplacedAtOnce) {
  ScratchDirectory scratch;
  constexpr int kFiles = 9;
  std::vector<std::unique_ptr<ProgramFile>> files;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "out" + std::to_string(i) + ".txt";
    WriteFileOfSize(name, static_cast<size_t>(kLarge + i));
    files.push_back(std::make_unique<ProgramFile>());
    files.back()->Create(name);
  }
  for (int i = kFiles - 1; i >= 0; --i) {
    files[i]->Write("file " + std::to_string(i));
    files[i]->Close();
  }
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(FileContents("out" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
  }
}

// A file that is dropped without its close (as at the end of a stopped program) is waited for
// too: its descriptor never closes under a running emptying.
TEST(FileEmptyingTest, AFileDroppedUnclosedEndsEmpty) {
  ScratchDirectory scratch;
  WriteFileOfSize("out.txt", static_cast<size_t>(3 * kLarge));
  {
    ProgramFile file;
    file.Create("out.txt");
  }
  EXPECT_EQ(std::filesystem::file_size("out.txt"), 0u);
}

TEST(FileEmptyingTest, ADeviceIsLeftAsItIs) {
  ProgramFile file;
  file.Create("/dev/null");
  file.Write("nothing kept");
  file.Close();
  EXPECT_FALSE(file.is_open());
}

}  // namespace
}  // namespace morax

/*
 * Checks that buffered output reaches the disk whole and in order, by reading the files back while
 * the writer still has them open. Plain writes are compared with a running copy of what was
 * written, and bytes built in place with a second file that gets the same pieces through Write.
 * The operation counter shows what a run of lines costs, and an injected fault shows the report
 * and exit status that a failed flush gives.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/program_file.h"
#include "platform/scratch_directory_test_support.h"

namespace morax {
namespace {

// Each test in a directory of its own, which is the current directory meanwhile.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { FailFileOperationForTest(0); }
  ScratchDirectory scratch_;
};

// The number makes neighbouring lines differ, so that a lost, doubled or swapped line shows in a
// comparison of contents.
std::string Line(int n) { return "line " + std::to_string(n) + " of the extract\r\n"; }

TEST_F(OutputFileTest, BytesArriveWholeAndInOrderAtFlushesOnly) {
  constexpr size_t kBuffer = OutputFile::kBufferBytes;
  struct WriteCase {
    const char* name;
    std::vector<std::string> pieces;
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back(Line(i));  // several buffers' worth
  const WriteCase cases[] = {
      {"many lines", lines},
      {"a piece that just fits, then one more byte", {std::string(kBuffer - 1, 'a'), "b", "c"}},
      {"exactly a buffer", {std::string(kBuffer, 'a'), "b"}},
      {"a piece larger than the buffer between lines",
       {Line(1), std::string(2 * kBuffer + 7, 'x'), Line(2)}},
  };
  for (const WriteCase& c : cases) {
    OutputFile file;
    file.Create("out.txt");
    std::string expected;
    for (const std::string& piece : c.pieces) {
      file.Write(piece);
      expected += piece;
      // What the file holds is always a beginning of what was written, short of at most one
      // buffer.
      const std::string on_disk = FileContents("out.txt");
      ASSERT_EQ(on_disk, expected.substr(0, on_disk.size())) << c.name;
      // Equality is allowed because a full buffer is written out only when the next byte comes:
      // after 65536 bytes in one piece the file is still empty.
      ASSERT_LE(expected.size() - on_disk.size(), kBuffer) << c.name;
    }
    file.Close();
    EXPECT_EQ(FileContents("out.txt"), expected) << c.name;
  }
}

TEST_F(OutputFileTest, BytesBuiltInPlaceJoinAtCommitAndFlushWhereAWriteWould) {
  // Pieces of sizes that fill the buffer unevenly, then a whole buffer's worth.
  std::vector<std::string> pieces;
  for (int i = 0; i < 3000; ++i) {
    pieces.push_back(std::string(static_cast<size_t>(i % 97), 'p') + Line(i));
  }
  // The most that Reserve accepts. It fits only in an empty buffer, so whatever is waiting goes
  // out first, and it leaves no room, so the three bytes after it force another flush.
  pieces.push_back(std::string(OutputFile::kBufferBytes, 'w'));
  pieces.push_back("end");
  OutputFile written, built;
  written.Create("written.txt");
  built.Create("built.txt");
  for (const std::string& piece : pieces) {
    written.Write(piece);
    char* room = built.Reserve(piece.size());
    std::copy(piece.begin(), piece.end(), room);
    built.Commit(piece.size());
    // Compared after every piece, since equal contents at the end would not show that both files
    // flushed at the same pieces.
    ASSERT_EQ(std::filesystem::file_size("built.txt"), std::filesystem::file_size("written.txt"));
  }
  written.Close();
  built.Close();
  EXPECT_EQ(FileContents("built.txt"), FileContents("written.txt"));
}

TEST_F(OutputFileTest, AFlushIsOneOperationForManyLines) {
  // 1000 lines of 100 bytes: the buffer fills once, and the close writes the rest.
  const long before = FileOperationCountForTest();
  OutputFile file;
  file.Create("out.txt");
  for (int i = 0; i < 1000; ++i) file.Write(std::string(98, 'x') + "\r\n");
  EXPECT_EQ(FileContents("out.txt").size(), OutputFile::kBufferBytes / 100 * 100);
  file.Close();
  EXPECT_EQ(FileOperationCountForTest() - before, 4);  // create, two writes, close
  EXPECT_EQ(FileContents("out.txt").size(), 100000u);
}

TEST_F(OutputFileTest, FlushOutputFilesWritesEveryOpenFile) {
  OutputFile extract, log;
  extract.Create("ut.txt");
  log.Create("GED.LOG");
  extract.Write(Line(1));
  log.Write(Line(2));
  EXPECT_EQ(FileContents("ut.txt"), "");
  FlushOutputFiles();
  EXPECT_EQ(FileContents("ut.txt"), Line(1));
  EXPECT_EQ(FileContents("GED.LOG"), Line(2));
  extract.Close();  // a closed file leaves the flushes
  log.Write(Line(3));
  FlushOutputFiles();
  EXPECT_EQ(FileContents("GED.LOG"), Line(2) + Line(3));
  log.Close();
  // Both files have given up their slots by now, so this flush has to pass over empty ones.
  FlushOutputFiles();
  // A file that is open again takes part again.
  extract.Create("ut.txt");
  extract.Write(Line(4));
  FlushOutputFiles();
  EXPECT_EQ(FileContents("ut.txt"), Line(4));
  extract.Close();
}

TEST_F(OutputFileTest, AFailedFlushIsTheFilesFailedWrite) {
  // Each way must fail at the write of the line already buffered. Close flushes before it closes,
  // so its report names the writing too; the full-size piece does not fit behind the line and so
  // forces the flush.
  const std::pair<const char*, std::function<void(OutputFile&)>> flushes[] = {
      {"its own flush", [](OutputFile& file) { file.Flush(); }},
      {"the flush of all", [](OutputFile&) { FlushOutputFiles(); }},
      {"the close", [](OutputFile& file) { file.Close(); }},
      {"a full buffer",
       [](OutputFile& file) { file.Write(std::string(OutputFile::kBufferBytes, 'x')); }},
  };
  for (const auto& [name, flush] : flushes) {
    // The fault is set in the child process after the create and the buffered write, so the next
    // counted operation is the flush's own. A flush that let the fault pass would reach the exit
    // with status 0 and fail the expectation.
    EXPECT_EXIT(
        {
          OutputFile file;
          file.Create("out.txt");
          file.Write(Line(1));
          FailFileOperationForTest(1);
          flush(file);
          std::_Exit(0);
        },
        testing::ExitedWithCode(kErrorNumberDeviceFault),
        "^K\xc3\xb6rfel " + std::to_string(kErrorNumberDeviceFault) +
            " vid skrivning av out.txt\n$")
        << name;
  }
}

}  // namespace
}  // namespace morax

#include "conversion/read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scratch_directory_test_support.h"

namespace morax {
namespace {

struct PieceCase {
  const char* name;
  size_t file_bytes;
  std::vector<size_t> pieces;  // asked for in turn, round and round
};

// Everything read in turn through one read-ahead, in pieces of the given sizes.
std::string ReadInPieces(const std::string& bytes, const std::vector<size_t>& pieces) {
  WriteFileContents("in.ged", bytes);
  ProgramFile file;
  file.OpenForReading("in.ged");
  ReadAhead ahead;
  std::string got;
  std::vector<uint8_t> piece;
  for (size_t i = 0; got.size() <= bytes.size(); ++i) {
    const size_t want = pieces[i % pieces.size()];
    piece.assign(want, 0);
    const size_t n = ahead.ReadSome(file, piece.data(), want);
    if (n == 0) break;
    // Short only where the file ends.
    if (got.size() + n < bytes.size()) {
      EXPECT_EQ(n, want) << "piece " << i;
    }
    got.append(reinterpret_cast<const char*>(piece.data()), n);
  }
  ahead.Reset();
  file.Close();
  return got;
}

TEST(ReadAheadTest, HandsOutTheFileWholeAndInOrder) {
  const PieceCase cases[] = {
      {"an empty file", 0, {6400}},
      {"the reader's buffer", 300000, {6400}},
      {"the start bytes, then the buffer", 300000, {3, 6400}},
      {"single bytes", 70000, {1}},
      {"pieces of the read-ahead's size", ReadAhead::kBytes, {ReadAhead::kBytes}},
      {"pieces larger and smaller", 400000, {100, 70000, 65535}},
      {"the small buffer across read-aheads", 2 * ReadAhead::kBytes + 1, {128}},
  };
  ScratchDirectory scratch;
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = NumberedBytes(c.file_bytes);
    EXPECT_EQ(ReadInPieces(bytes, c.pieces), bytes);
  }
}

// The point of it: a file read through the reader's 6,400-byte buffer takes a system read for
// every 64 KiB, not for every 6,400 bytes.
TEST(ReadAheadReads, AFileInReaderPiecesTakesAReadForEachReadAhead) {
  ScratchDirectory scratch;
  const size_t file_bytes = 10 * ReadAhead::kBytes;
  WriteFileContents("in.ged", NumberedBytes(file_bytes));
  ProgramFile file;
  file.OpenForReading("in.ged");
  ReadAhead ahead;
  uint8_t piece[6400];
  const long before = FileOperationCountForTest();
  size_t total = 0;
  while (size_t n = ahead.ReadSome(file, piece, sizeof piece)) total += n;
  const long reads = FileOperationCountForTest() - before;
  EXPECT_EQ(total, file_bytes);
  // Ten full read-aheads, and the end of the file found once or twice.
  EXPECT_GE(reads, 11);
  EXPECT_LE(reads, 12);
  ahead.Reset();
  file.Close();
}

TEST(ReadAheadReads, ResetForgetsWhatWasReadAhead) {
  ScratchDirectory scratch;
  WriteFileContents("a.ged", "first file");
  WriteFileContents("b.ged", "second");
  ProgramFile file;
  ReadAhead ahead;
  uint8_t piece[5];
  file.OpenForReading("a.ged");
  ASSERT_EQ(ahead.ReadSome(file, piece, sizeof piece), 5u);
  ahead.Reset();
  file.Close();
  file.OpenForReading("b.ged");
  ASSERT_EQ(ahead.ReadSome(file, piece, sizeof piece), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), 5), "secon");
  ahead.Reset();
  file.Close();
}

}  // namespace
}  // namespace morax

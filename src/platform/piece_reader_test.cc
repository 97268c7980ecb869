#include "platform/piece_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/error_numbers.h"
#include "platform/program_file.h"
#include "platform/scratch_directory_test_support.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

constexpr size_t kPiece = PieceReader::kPieceBytes;

// Up to most pieces of an open file (all of it by default), joined.
std::string TakePieces(PieceReader& reader, size_t most = SIZE_MAX) {
  std::string got;
  for (size_t i = 0; i < most; ++i) {
    const std::span<const uint8_t> piece = reader.Take();
    if (piece.empty()) break;
    EXPECT_LE(piece.size(), kPiece);
    // Only the last piece of a file is short.
    if (piece.size() < kPiece) {
      EXPECT_TRUE(reader.Take().empty()) << "after piece " << i;
    }
    got.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    if (piece.size() < kPiece) break;
  }
  return got;
}

class PieceReaderTest : public ScreenTest {
 protected:
  ScratchDirectory scratch_;
};

// One reader for every file in turn, each read to its end or broken off and then read anew
// from its start, as the two passes over the input do.
TEST_F(PieceReaderTest, PiecesComeWholeAndInOrder) {
  const size_t sizes[] = {0, 1, kPiece - 1, kPiece, kPiece + 1, 3 * 1024 * 1024 + 17};
  PieceReader reader;
  ProgramFile file;
  for (int round = 0; round < 3; ++round) {
    for (const size_t size : sizes) {
      SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
      const std::string bytes = NumberedBytes(size);
      WriteFileContents("in.ged", bytes);
      for (const size_t broken_off_after : {size_t{1}, size_t{2}, SIZE_MAX}) {
        file.OpenForReading("in.ged");
        ASSERT_TRUE(reader.Start(file));
        const std::string got = TakePieces(reader, broken_off_after);
        EXPECT_EQ(got, bytes.substr(0, got.size()));
        if (broken_off_after == SIZE_MAX) {
          EXPECT_EQ(got.size(), bytes.size());
        }
        reader.Stop();
        file.Close();
      }
    }
  }
}

// The fault injection fails the same operations as when every piece was read as it was
// taken: a piece is one operation, counted when it is taken, and what was read ahead and
// never taken counts nothing.
TEST_F(PieceReaderTest, EachPieceTakenIsOneFileOperation) {
  WriteFileContents("in.ged", NumberedBytes(10 * kPiece));
  PieceReader reader;
  ProgramFile file;
  file.OpenForReading("in.ged");
  ASSERT_TRUE(reader.Start(file));
  long before = FileOperationCountForTest();
  reader.Take();
  reader.Take();
  EXPECT_EQ(FileOperationCountForTest() - before, 2);
  reader.Stop();
  file.Close();

  file.OpenForReading("in.ged");
  ASSERT_TRUE(reader.Start(file));
  before = FileOperationCountForTest();
  EXPECT_EQ(TakePieces(reader).size(), 10 * kPiece);
  // Ten pieces, and the one that told the end.
  EXPECT_EQ(FileOperationCountForTest() - before, 11);
  // Past the end every piece is still asked of the file.
  EXPECT_TRUE(reader.Take().empty());
  EXPECT_EQ(FileOperationCountForTest() - before, 12);
  reader.Stop();
  file.Close();

  const std::string report = "K\xc3\xb6rfel " + std::to_string(kErrorNumberDeviceFault) +
                             " vid l\xc3\xa4sning av in.ged";
  for (const int failing : {1, 3}) {
    EXPECT_EXIT(
        {
          ProgramFile input;
          input.OpenForReading("in.ged");
          PieceReader pieces;
          if (!pieces.Start(input)) std::_Exit(100);
          FailFileOperationForTest(failing);
          for (int i = 1; i < failing; ++i) {
            if (pieces.Take().size() != kPiece) std::_Exit(101);
          }
          pieces.Take();
          std::_Exit(0);
        },
        testing::ExitedWithCode(kErrorNumberDeviceFault), report)
        << "failing take " << failing;
  }
}

// After the piece that told the end, a piece is read from the file when it is taken, so that
// what the file has gained since is found, as a read of its own would find it.
TEST_F(PieceReaderTest, PastTheEndTheFileIsAskedAnew) {
  WriteFileContents("in.ged", NumberedBytes(kPiece + 5));
  PieceReader reader;
  ProgramFile file;
  file.OpenForReading("in.ged");
  ASSERT_TRUE(reader.Start(file));
  EXPECT_EQ(TakePieces(reader).size(), kPiece + 5);
  std::ofstream(std::string("in.ged"), std::ios::binary | std::ios::app) << "grown";
  const std::span<const uint8_t> piece = reader.Take();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data()), piece.size()), "grown");
  reader.Stop();
  file.Close();
}

}  // namespace
}  // namespace morax

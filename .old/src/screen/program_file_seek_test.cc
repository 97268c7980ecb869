// Positioned transfers: a Seek places the reads and writes that follow it, each going on
// behind the last, and stays one counted operation that can be made to fail.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "screen/program_file.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

namespace fs = std::filesystem;

class PositionedFileTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    previous_ = fs::current_path();
    directory_ = fs::temp_directory_path() /
                 ("morax_seek_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  static std::string OnDisk(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path previous_;
  fs::path directory_;
};

TEST_F(PositionedFileTest, SeekPlacesTheNextTransfersAndEachFollowsTheLast) {
  ProgramFile file;
  file.CreateForUpdate("data.bin");
  file.Write("aaaaaaaa");
  file.Seek(2);
  file.Write("bb");
  file.Write("c");  // goes on behind the last write
  file.Seek(6);
  char two[2];
  file.ReadExactly(two, 2);
  EXPECT_EQ(std::string(two, 2), "aa");
  file.Write("dd");  // behind the read: extends the file
  EXPECT_EQ(file.Size(), 10);
  file.Seek(0);
  char all[10];
  file.ReadExactly(all, 10);
  EXPECT_EQ(std::string(all, 10), "aabbcaaadd");
  file.Close();
  EXPECT_EQ(OnDisk("data.bin"), "aabbcaaadd");
}

TEST_F(PositionedFileTest, ASeekMadeToFailIsReportedAsPositioning) {
  EXPECT_EXIT(
      {
        ProgramFile file;
        file.CreateForUpdate("data.bin");
        FailFileOperationForTest(1);
        file.Seek(4);
        std::_Exit(0);
      },
      testing::ExitedWithCode(5), "K\xc3\xb6rfel 5 vid positionering av data.bin");
}

}  // namespace
}  // namespace morax

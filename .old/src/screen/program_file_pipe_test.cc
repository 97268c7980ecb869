// Inputs that are pipes: they have no size and cannot be read twice, and a named pipe that no
// program writes to must not hold the program in an open for ever.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "screen/program_file.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

namespace fs = std::filesystem;

class PipeInputTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    previous_ = fs::current_path();
    directory_ = fs::temp_directory_path() / ("morax_pipe_" + std::to_string(getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    fs::current_path(directory_);
    ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  fs::path previous_;
  fs::path directory_;
};

// Without a writer, an open for reading that waits would never return; the alarm turns such a
// wait into a death by signal, which the expectation does not accept.
constexpr unsigned kSecondsToWait = 10;

TEST_F(PipeInputTest, ANamedPipeWithoutWriterIsFoundOutByItsSize) {
  EXPECT_EXIT(
      {
        alarm(kSecondsToWait);
        if (!ProgramFile::CanOpenForReading("in.fifo")) std::_Exit(100);
        ProgramFile input;
        input.OpenForReading("in.fifo");
        input.Size();
        std::_Exit(0);
      },
      testing::ExitedWithCode(ESPIPE),
      "^K\xc3\xb6rfel 29 vid storleksm\xc3\xa4tning av in.fifo\n$");
}

TEST_F(PipeInputTest, APipeHasNoSize) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string name = "/proc/self/fd/" + std::to_string(ends[0]);
  EXPECT_EXIT(
      {
        alarm(kSecondsToWait);
        ProgramFile input;
        input.OpenForReading(name);
        input.Size();
        std::_Exit(0);
      },
      testing::ExitedWithCode(ESPIPE), "vid storleksm\xc3\xa4tning av /proc/self/fd/");
  close(ends[0]);
  close(ends[1]);
}

TEST_F(PipeInputTest, RegularFilesAndDevicesKeepTheirSize) {
  {
    ProgramFile out;
    out.Create("in.ged");
    out.Write("0 HEAD\r\n");
    out.Close();
  }
  for (const char* name : {"in.ged", "/dev/null"}) {
    ProgramFile input;
    input.OpenForReading(name);
    EXPECT_EQ(input.Size(), std::string(name) == "in.ged" ? 8 : 0) << name;
    char byte;
    EXPECT_EQ(input.ReadSome(&byte, 1), std::string(name) == "in.ged" ? 1u : 0u) << name;
    input.Close();
  }
}

}  // namespace
}  // namespace morax

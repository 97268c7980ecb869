/*
 * Exercises ProgramFile on real files in a scratch directory that is made the current one, so the
 * short relative names in the tests and in the expected reports resolve there. What should succeed
 * is checked in the test process itself. What should end the program runs inside EXPECT_EXIT, in a
 * child process, and is judged by its exit status and by what it wrote to standard error.
 * FailFileOperationForTest picks the counted operation that fails, which reaches errors a healthy
 * disk would not give.
 */
#include "screen/program_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "screen/screen_test_support.h"

namespace morax {
namespace {

namespace fs = std::filesystem;

class ProgramFileTest : public ScreenTest {
 protected:
  // The base set-up comes first: it starts the heap and the detached screen, and that start also
  // clears a file failure left armed by an earlier test.
  void SetUp() override {
    ScreenTest::SetUp();
    previous_ = fs::current_path();
    // Process number and test name together keep tests that run at the same time out of each
    // other's directory.
    directory_ = fs::temp_directory_path() /
                 ("morax_file_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process number can come round again, so what a stopped run left under this name is cleared
    // first.
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "sub");
    fs::current_path(directory_);
    // Eight bytes in all, which the short read below relies on. The temporary stream closes at the
    // end of the statement, so the bytes are on disk before a test opens the file.
    std::ofstream("in.ged") << "0 HEAD\r\n";
  }
  void TearDown() override {
    // Step out before deleting, or the process would be left with a current directory that no
    // longer exists.
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  fs::path previous_;
  fs::path directory_;
};

TEST_F(ProgramFileTest, WrittenBytesReadBack) {
  ProgramFile file;
  file.CreateForUpdate("data.bin");
  file.Write("0123456789");
  EXPECT_EQ(file.Size(), 10);
  file.Seek(3);
  char buffer[4] = {};
  file.ReadExactly(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  // The seek to 3 and the four bytes read leave the position at 7 of 10, so a request for 4 gets
  // 3. The next one gets 0: for ReadSome the end of the file is an answer, not a failure.
  EXPECT_EQ(file.ReadSome(buffer, 4), 3u);
  EXPECT_EQ(file.ReadSome(buffer, 4), 0u);
  file.Close();
  EXPECT_FALSE(file.is_open());
  ProgramFile::Delete("data.bin");
  EXPECT_FALSE(fs::exists("data.bin"));
}

TEST_F(ProgramFileTest, CreateReplacesAnExistingFile) {
  ProgramFile file;
  file.Create("in.ged");
  file.Close();
  // The eight bytes from SetUp are gone although nothing was written, so creating alone empties
  // the file.
  EXPECT_EQ(fs::file_size("in.ged"), 0u);
}

TEST_F(ProgramFileTest, CanOpenForReading) {
  EXPECT_TRUE(ProgramFile::CanOpenForReading("in.ged"));
  EXPECT_FALSE(ProgramFile::CanOpenForReading(""));
  EXPECT_FALSE(ProgramFile::CanOpenForReading("missing.ged"));
  EXPECT_FALSE(ProgramFile::CanOpenForReading("sub")) << "a directory is no input";
  // Root may read a file whatever its mode bits say, so the check holds only for other users.
  if (geteuid() != 0) {
    std::ofstream("locked.ged") << "x";
    chmod("locked.ged", 0);
    EXPECT_FALSE(ProgramFile::CanOpenForReading("locked.ged"));
  }
}

TEST_F(ProgramFileTest, SameFile) {
  fs::create_symlink("in.ged", "link.ged");
  fs::create_hard_link("in.ged", "hard.ged");
  fs::create_symlink("GED.LOG", "dangling");         // creating it would create GED.LOG
  // Reaches the same missing target by a detour, so the text of the two links differs although
  // they name one file.
  fs::create_symlink("sub/../GED.LOG", "dangling2");
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"in.ged", "in.ged", true},
      {"in.ged", "./in.ged", true},
      {"in.ged", "sub/../in.ged", true},
      {"in.ged", "link.ged", true},
      {"in.ged", "hard.ged", true},
      {"GED.LOG", "./GED.LOG", true},        // neither exists yet
      {"GED.LOG", "sub/../GED.LOG", true},
      {"GED.LOG", "ged.log", false},
      {"GED.LOG", "sub/GED.LOG", false},
      {"in.ged", "GED.LOG", false},
      {"in.ged", "sub", false},
      {"dangling", "GED.LOG", true},
      {"dangling2", "dangling", true},
      {"dangling", "sub/GED.LOG", false},
      {"nodir/x", "nodir/x", true},
      {"nodir/x", "nodir/y", false},
  };
  // Each pair is asked both ways round, since the answer must not depend on which name comes
  // first.
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramFile::SameFile(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(ProgramFile::SameFile(c.b, c.a), c.same) << c.b << " " << c.a;
  }
  // The file does not exist here, so a relative and an absolute name must be matched by where they
  // lead.
  const std::string absolute = (directory_ / "GED.LOG").string();
  EXPECT_TRUE(ProgramFile::SameFile("GED.LOG", absolute));
}

// Each failure ends the program with the one-line report and its number as the status.
TEST_F(ProgramFileTest, FailuresEndTheProgramWithTheReport) {
  // The steps are held as functions because they may run only in the child: each ends its process.
  // The status is the errno value, and the report shows the same number, as with ENOENT and 2.
  struct Case {
    const char* name;
    std::function<void()> steps;
    int status;
    const char* report;
  };
  const Case cases[] = {
      {"open", [] { ProgramFile f; f.OpenForReading("missing.ged"); }, ENOENT,
       "K\xc3\xb6rfel 2 vid \xc3\xb6ppning av missing.ged\n"},
      {"create", [] { ProgramFile f; f.Create("nodir/out.txt"); }, ENOENT,
       "K\xc3\xb6rfel 2 vid skapande av nodir/out.txt\n"},
      {"read of a directory", [] { ProgramFile f; f.OpenForReading("sub"); char b[4]; f.ReadSome(b, 4); },
       EISDIR, "K\xc3\xb6rfel 21 vid l\xc3\xa4sning av sub\n"},
      {"short read",
       [] { ProgramFile f; f.OpenForReading("in.ged"); char b[64]; f.ReadExactly(b, sizeof b); },
       EIO, "K\xc3\xb6rfel 5 vid l\xc3\xa4sning av in.ged\n"},
      {"write to a file open for reading",
       [] { ProgramFile f; f.OpenForReading("in.ged"); f.Write("x"); }, EBADF,
       "K\xc3\xb6rfel 9 vid skrivning av in.ged\n"},
      {"delete", [] { ProgramFile::Delete("missing.tmp"); }, ENOENT,
       "K\xc3\xb6rfel 2 vid borttagning av missing.tmp\n"},
      {"a path in UTF-8 is shown in its letters",
       [] { ProgramFile f; f.OpenForReading("s\xc3\xa5g.ged"); }, ENOENT,
       "K\xc3\xb6rfel 2 vid \xc3\xb6ppning av s\xc3\xa5g.ged\n"},
  };
  for (const Case& c : cases) {
    // The anchors make the report the whole of the error output, its line end included, so a
    // second message would fail the test. The report is used as a pattern, in which the dot of a
    // file name matches any character.
    EXPECT_EXIT(c.steps(), testing::ExitedWithCode(c.status), std::string("^") + c.report + "$")
        << c.name;
  }
}

TEST_F(ProgramFileTest, EveryOperationCanBeMadeToFail) {
  struct Case {
    const char* name;
    int failing;  // which operation of the steps fails
    const char* word;
  };
  // The steps: create, write, seek, size, close, open, read, close, delete.
  const auto steps = [] {
    // Each call below is one counted operation, so adding or reordering calls here shifts the
    // numbers in the table and the total of nine at the end.
    ProgramFile f;
    f.CreateForUpdate("t.bin");
    f.Write("abc");
    f.Seek(1);
    f.Size();
    f.Close();
    f.OpenForReading("t.bin");
    char b[2];
    f.ReadExactly(b, 2);
    f.Close();
    ProgramFile::Delete("t.bin");
  };
  const Case cases[] = {
      {"create", 1, "skapande"},       {"write", 2, "skrivning"},
      {"seek", 3, "positionering"},    {"size", 4, "storleksm\xc3\xa4tning"},
      {"close", 5, "st\xc3\xa4ngning"}, {"open", 6, "\xc3\xb6ppning"},
      {"read", 7, "l\xc3\xa4sning"},   {"second close", 8, "st\xc3\xa4ngning"},
      {"delete", 9, "borttagning"},
  };
  for (const Case& c : cases) {
    // The failure is armed inside the child, so the count in the test process stays as it was. If
    // no operation fails, the child leaves with 0, which does not match EIO and so fails the case.
    EXPECT_EXIT(
        {
          FailFileOperationForTest(c.failing);
          steps();
          std::_Exit(0);
        },
        testing::ExitedWithCode(EIO), std::string("K\xc3\xb6rfel 5 vid ") + c.word + " av t.bin")
        << c.name;
  }
  // Without a failure asked for, the steps run through and count nine operations.
  FailFileOperationForTest(0);
  // Only the difference is compared, as the counter need not stand at zero here.
  const long before = FileOperationCountForTest();
  steps();
  EXPECT_EQ(FileOperationCountForTest() - before, 9);
}

TEST_F(ProgramFileTest, TryCreateAnswersInsteadOfStopping) {
  ProgramFile f;
  EXPECT_FALSE(f.TryCreate("nodir/out.txt"));
  EXPECT_FALSE(f.is_open());
  // Armed after the first attempt, so that attempt does not use it up. It strikes one operation
  // only: the second TryCreate fails and the third, with the same name, succeeds.
  FailFileOperationForTest(1);
  EXPECT_FALSE(f.TryCreate("out.txt"));
  EXPECT_TRUE(f.TryCreate("out.txt"));
  f.Close();
}

TEST(RunTimeErrorTest, TheStatusIsNeverZeroAndTheReportBeginsALine) {
  // This test has no fixture, so it does the start itself, in the order ScreenTest::Start uses.
  HeapStart(kDefaultHeapBytes);
  MemoryReserveStart();
  ScreenStartDetached();
  // Byte 0x84 is the code page 437 letter that must come out as the two UTF-8 bytes C3 A4. Status
  // 0 would look like success to the caller, so it becomes 1.
  EXPECT_EXIT(RunTimeError(0, "l\x84sning", "x"), testing::ExitedWithCode(1),
              "^K\xc3\xb6rfel 1 vid l\xc3\xa4sning av x\n$");
  // An exit status keeps eight bits, so 300 would arrive as 44. It is held at 255 instead, in the
  // report as well.
  EXPECT_EXIT(RunTimeError(300, "l\x84sning", "x"), testing::ExitedWithCode(255),
              "^K\xc3\xb6rfel 255 vid");
  // The progress text leaves the line unfinished, so a line end must come before the report. The
  // cases above start on a fresh line and get none.
  EXPECT_EXIT(
      {
        ConsoleWrite("Pass1 37%");
        RunTimeError(5, "l\x84sning", "x");
      },
      testing::ExitedWithCode(5), "^Pass1 37%\nK\xc3\xb6rfel 5 vid l\xc3\xa4sning av x\n$");
}

}  // namespace
}  // namespace morax

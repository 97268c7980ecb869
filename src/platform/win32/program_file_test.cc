#include "platform/program_file.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "platform/scratch_directory_test_support.h"
#include "platform/win32/wide_text.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

namespace fs = std::filesystem;

class Win32ProgramFileTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fs::create_directories("sub");
    std::ofstream("in.ged") << "0 HEAD\r\n";
  }

  ScratchDirectory scratch_{
      std::string("Win32ProgramFileTest.") +
          testing::UnitTest::GetInstance()->current_test_info()->name(),
      testing::internal::InDeathTestChild()};
};

// One file under two names is found by its volume and file index; names of files not made
// yet are compared as Windows compares them, without regard to case.
TEST_F(Win32ProgramFileTest, SameFileByIndexAndByNameWithoutCase) {
  ASSERT_TRUE(CreateHardLinkW(L"hard.ged", L"in.ged", nullptr));
  std::ofstream("other.ged") << "0 HEAD\r\n";
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"in.ged", "hard.ged", true},      {"in.ged", "IN.GED", true},
      {"in.ged", "sub\\..\\in.ged", true}, {"in.ged", "./sub/../in.ged", true},
      {"in.ged", "other.ged", false},    {"ged.log", "GED.LOG", true},
      {"ged.log", "sub\\GED.LOG", false}, {"ut.txt", ".\\UT.TXT", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramFile::SameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
  }
}

// Names are UTF-8 inside the program and wide at the system: letters outside the ANSI code
// page reach the file system as they are.
TEST_F(Win32ProgramFileTest, NamesWithLettersOfAnyScriptAreUsedWhole) {
  // Åsa Łódź Ω.txt
  const std::string name = "\xc3\x85sa \xc5\x81\xc3\xb3" "d\xc5\xba \xce\xa9.txt";
  ProgramFile file;
  file.Create(name);
  file.Write("abc");
  file.Close();
  EXPECT_TRUE(fs::exists(fs::path(WideFromUtf8(name))));
  EXPECT_TRUE(ProgramFile::CanOpenForReading(name));
  ProgramFile again;
  again.OpenForReading(name);
  EXPECT_EQ(again.Size(), 3);
  again.Close();
  ProgramFile::Delete(name);
  EXPECT_FALSE(fs::exists(fs::path(WideFromUtf8(name))));
}

TEST_F(Win32ProgramFileTest, FoldersAndMissingFilesDoNotOpenForReading) {
  EXPECT_TRUE(ProgramFile::CanOpenForReading("in.ged"));
  EXPECT_FALSE(ProgramFile::CanOpenForReading("sub"));
  EXPECT_FALSE(ProgramFile::CanOpenForReading("missing.ged"));
  EXPECT_FALSE(ProgramFile::CanOpenForReading(""));
}

// The run-time error stop answers the Windows error number, the numbers users meet.
TEST_F(Win32ProgramFileTest, FailuresStopWithTheWindowsErrorNumber) {
  struct Case {
    const char* name;
    void (*operation)();
    int status;
    const char* report;
  } cases[] = {
      {"a missing file", [] { ProgramFile().OpenForReading("missing.ged"); },
       ERROR_FILE_NOT_FOUND, "K\xc3\xb6rfel 2 vid \xc3\xb6ppning av missing.ged"},
      {"a missing folder", [] { ProgramFile().Create("nodir\\ut.txt"); }, ERROR_PATH_NOT_FOUND,
       "K\xc3\xb6rfel 3 vid skapande av nodir\\\\ut.txt"},
      {"a folder in the file's place", [] { ProgramFile().Create("sub"); }, ERROR_ACCESS_DENIED,
       "K\xc3\xb6rfel 5 vid skapande av sub"},
      {"a file deleted that is not there", [] { ProgramFile::Delete("gone.tmp"); },
       ERROR_FILE_NOT_FOUND, "K\xc3\xb6rfel 2 vid borttagning av gone.tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(c.operation(), testing::ExitedWithCode(c.status), c.report) << c.name;
  }
}

TEST_F(Win32ProgramFileTest, PositionedTransfersGoWhereTheSeekSaid) {
  ProgramFile file;
  file.CreateForUpdate("data.bin");
  file.Write("0123456789");
  file.Seek(3);
  char buffer[4] = {};
  file.ReadExactly(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  file.Seek(12);
  file.Write("ab");
  EXPECT_EQ(file.Size(), 14);
  file.Seek(20);
  EXPECT_EQ(file.ReadSome(buffer, 4), 0u);
  file.Close();
}

// The arguments that main() gets are the ones the system's command line holds, in UTF-8.
TEST(CommandLineTest, ArgumentsComeFromTheWideCommandLine) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(wide, nullptr);
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) expected.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  std::vector<char*> narrow(static_cast<size_t>(count) + 1, nullptr);
  char** arguments = Utf8Arguments(count, narrow.data());
  for (int i = 0; i < count; ++i) EXPECT_EQ(arguments[i], expected[static_cast<size_t>(i)]);
  EXPECT_EQ(arguments[count], nullptr);
  // A count that is not the command line's is main()'s own business.
  EXPECT_EQ(Utf8Arguments(count + 1, narrow.data()), narrow.data());
}

}  // namespace
}  // namespace morax

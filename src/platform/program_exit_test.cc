#include "platform/program_exit.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/terminal.h"

namespace morax {
namespace {

void NoteExit() { WriteAll(StandardStream::kError, "hook ran\n", 9); }

void ReportInBrackets(std::string_view line, ReportPlace place) {
  const std::string text = std::string(place == ReportPlace::kOwnLine ? "own[" : "at[") +
                           std::string(line) + "]\n";
  WriteAll(StandardStream::kError, text.data(), text.size());
}

// Before the screen installs its hooks, a stop still says why, in UTF-8 on standard error.
TEST(ProgramExitTest, WithoutHooksAReportGoesToStandardError) {
  EXPECT_EXIT(
      {
        InstallExitHooks(nullptr, nullptr);
        StopWithReport("K\x94rfel 5", ReportPlace::kOwnLine, 5);
      },
      testing::ExitedWithCode(5), "^K\xC3\xB6rfel 5\n$");
  EXPECT_EXIT(
      {
        InstallExitHooks(nullptr, nullptr);
        EndProgram(kExitCtrlBreak);
      },
      testing::ExitedWithCode(kExitCtrlBreak), "^$");
}

TEST(ProgramExitTest, TheReportHookShowsTheLineBeforeTheExitHookRuns) {
  EXPECT_EXIT(
      {
        InstallExitHooks(NoteExit, ReportInBrackets);
        StopWithReport("Minnet fullt", ReportPlace::kAtCursor, kExitFatal);
      },
      testing::ExitedWithCode(kExitFatal), "^at\\[Minnet fullt\\]\nhook ran\n$");
}

}  // namespace
}  // namespace morax

#include "platform/program_exit.h"

#include <string>
#include <vector>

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

std::vector<std::string> notes;

void RecordNote(StopCause cause, std::string_view text, std::string_view file) {
  notes.push_back(std::to_string(static_cast<int>(cause)) + " " + std::string(text) + " " +
                  std::string(file));
  // A stop while the note is written (its own write failing) is not noted again.
  NoteStop(StopCause::kRunTimeError, "again", "GED.LOG");
}

TEST(ProgramExitTest, OnlyTheFirstStopIsNoted) {
  notes.clear();
  InstallStopNoteHook(RecordNote);
  NoteStop(StopCause::kFatalError, "Internt fel 9913");
  NoteStop(StopCause::kCtrlBreak);  // Ctrl-Break in the fatal box that follows
  EXPECT_EQ(notes, std::vector<std::string>{"0 Internt fel 9913 "});
  InstallStopNoteHook(RecordNote);  // the next run notes its own stop
  NoteStop(StopCause::kRunTimeError, "K\x94rfel 5", "in.ged");
  EXPECT_EQ(notes.back(), "1 K\x94rfel 5 in.ged");
  InstallStopNoteHook(nullptr);
  NoteStop(StopCause::kCtrlBreak);
  EXPECT_EQ(notes.size(), 2u);
}

}  // namespace
}  // namespace morax

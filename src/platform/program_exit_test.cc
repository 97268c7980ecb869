#include "platform/program_exit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morax {
namespace {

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

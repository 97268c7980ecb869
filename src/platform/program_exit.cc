/*
 * Ends the process in a fixed order: the output files are flushed, a report is shown if there is
 * one, the installed exit hook runs and the status is handed over.
 */
#include "platform/program_exit.h"

#include <cstdlib>
#include <string>

#include "platform/output_file.h"
#include "platform/terminal.h"
#include "text/cp437.h"

namespace morax {

namespace {

void ReportOnStandardError(std::string_view line, ReportPlace /*place*/) {
  const std::string text = Cp437LinesToUtf8(std::string(line) + "\n");
  WriteAll(StandardStream::kError, text.data(), text.size());
}

struct ExitHooks {
  ExitHook on_exit = nullptr;
  StopReportHook report = ReportOnStandardError;
};

ExitHooks hooks;

StopNoteHook stop_note = nullptr;
bool stop_noted = false;

}  // namespace

void InstallExitHooks(ExitHook on_exit, StopReportHook report) {
  hooks.on_exit = on_exit;
  hooks.report = report == nullptr ? ReportOnStandardError : report;
}

void InstallStopNoteHook(StopNoteHook hook) {
  stop_note = hook;
  stop_noted = false;
}

void NoteStop(StopCause cause, std::string_view text, std::string_view file) {
  if (stop_noted) return;
  // The mark is set before the call, so that a stop raised inside the hook returns at once instead
  // of calling it again.
  stop_noted = true;
  if (stop_note != nullptr) stop_note(cause, text, file);
}

void EndProgram(int status) {
  FlushOutputFilesUnchecked();
  if (hooks.on_exit != nullptr) hooks.on_exit();
  // Neither atexit functions nor static destructors run here, so the steps above must do all that
  // the end needs.
  std::_Exit(status);
}

void StopWithReport(std::string_view line, ReportPlace place, int status) {
  // The files first, with all they hold, so that a user who reads the report finds them whole.
  FlushOutputFilesUnchecked();
  hooks.report(line, place);
  EndProgram(status);
}

}  // namespace morax

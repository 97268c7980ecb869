/*
 * Hands a store's internal error code to the installed report, if any, then notes a fatal stop and
 * ends the program.
 */
#include "store/internal_error.h"

#include <string>

#include "platform/program_exit.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

InternalErrorReport installed_report = nullptr;

}  // namespace

void InstallInternalErrorReport(InternalErrorReport report) { installed_report = report; }

void InternalError(int16_t code) {
  // Should the report return, control still goes on to the stop below.
  if (installed_report != nullptr) installed_report(code);
  const std::string text = "Internt fel " + IntToStr(code);
  NoteStop(StopCause::kFatalError, text);
  StopWithReport(text, ReportPlace::kAtCursor, kExitFatal);
}

}  // namespace morax

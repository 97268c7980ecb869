// The one way out of the program: what the output files hold is written out (untested: the
// end is decided), the layer that owns the screen hands the terminal back through the
// installed exit hook (the screen shown as it stands, the modes restored with the cursor
// below the last line written), and the process ends at once with the status, running
// nothing of the program's own (open files are left as they are, not closed). A stop with a
// report first shows its line through the installed report hook.
#ifndef MORAX_PLATFORM_PROGRAM_EXIT_H_
#define MORAX_PLATFORM_PROGRAM_EXIT_H_

#include <cstdint>
#include <string_view>

namespace morax {

constexpr int kExitUsage = 1;          // usage text, missing input, extract not creatable
constexpr int kExitFatal = 3;          // fatal and internal errors, "Minnet fullt"
constexpr int kExitCtrlBreak = 255;

[[noreturn]] void EndProgram(int status);

// Where a report stands: after what the cursor follows, or at the start of a line of its own
// below everything on the whole screen (a run-time error can come while a box is up, or
// after a progress figure).
enum class ReportPlace { kAtCursor, kOwnLine };

// Shows the one-line report (code page 437), then ends the program with the status.
[[noreturn]] void StopWithReport(std::string_view line, ReportPlace place, int status);

// Why a run ends before its end, for the run's own record (GED.LOG): a fatal-error or
// internal-error stop with its text, a failed file operation with its report line and the
// file's name, Ctrl-Break. Each stop tells the installed hook before it shows anything, so
// that the record is written even if the program is killed while a box waits.
enum class StopCause : uint8_t { kFatalError, kRunTimeError, kCtrlBreak };
using StopNoteHook = void (*)(StopCause cause, std::string_view text, std::string_view file);
void InstallStopNoteHook(StopNoteHook hook);
// Tells the hook; only the first stop is told (a stop while the hook writes, or a Ctrl-Break
// in the box of a fatal error, is not).
void NoteStop(StopCause cause, std::string_view text = {}, std::string_view file = {});

// Without hooks the process ends without a word, and a report goes to standard error.
using ExitHook = void (*)();
using StopReportHook = void (*)(std::string_view line, ReportPlace place);
void InstallExitHooks(ExitHook on_exit, StopReportHook report);

}  // namespace morax

#endif  // MORAX_PLATFORM_PROGRAM_EXIT_H_

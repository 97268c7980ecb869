// The one way out of the program: the screen is shown as it stands, the terminal's modes are
// restored with the cursor below the last line written, and the process ends at once with the
// status, running nothing of the program's own (open files are left as they are).
#ifndef MORAX_SCREEN_PROGRAM_EXIT_H_
#define MORAX_SCREEN_PROGRAM_EXIT_H_

namespace morax {

constexpr int kExitUsage = 1;          // usage text, missing input, extract not creatable
constexpr int kExitFatal = 3;          // fatal and internal errors, "Minnet fullt"
constexpr int kExitCtrlBreak = 255;

[[noreturn]] void EndProgram(int status);

// Restores the terminal without ending; for the normal end, before the last lines.
void RestoreTerminal();

}  // namespace morax

#endif  // MORAX_SCREEN_PROGRAM_EXIT_H_

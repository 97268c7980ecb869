// What the cell model is shown on. Detached (unit tests): nothing, the plain lines are kept in
// memory. Plain (standard output is a pipe or a file): console output as plain UTF-8 lines,
// never an escape sequence. Terminal: plain lines at the terminal's cursor until the program
// takes the screen (its first clear), then the model drawn at the top left, only the changed
// cells, in one write per refresh. Every change to the terminal's modes is undone on every
// way out, from the signal handlers too (see interrupts.h).
#ifndef MORAX_SCREEN_DISPLAY_H_
#define MORAX_SCREEN_DISPLAY_H_

#include <string>
#include <string_view>

namespace morax {

enum class DisplayKind { kDetached, kPlain, kTerminal };

// Looks at standard output and input and at TERM.
void DisplayStart();
void DisplayStartDetached();
DisplayKind CurrentDisplayKind();
bool DisplayShowsColour();
// A terminal that reports mouse events (xterm's form) on standard input.
bool DisplayReportsMouse();
// Standard input is the terminal the program draws on.
bool DisplayReadsTerminal();

// The program takes the terminal's screen (a no-op elsewhere, or when taken already).
void DisplayTakeScreen();
bool DisplayScreenTaken();
// Before keys are read: the screen is taken on a terminal, and a terminal that gives the keys
// but is not drawn on stops echoing and waiting for whole lines.
void DisplayPrepareKeyInput();
// Shows the model as it stands: the changed cells, the pointer, the cursor, the bells.
void DisplayRefresh();

// The console output's road to plain lines: see PlainLines.
void DisplayText(std::string_view cp437, int row);
void DisplayLineEnd();
void DisplayMovedTo(int row);
void DisplayCleared();
void DisplayBell();

// Switches the terminal's mouse reporting to what the pointer state asks for.
void DisplaySyncMouseReporting();

// Prints what plain output holds back, shows the model, and puts the terminal back as it
// was, the cursor below the last line written. Afterwards output is plain lines again.
// Idempotent.
void DisplayRestore();

// For the signal handlers, all async-signal-safe. DisplayRestoreModes undoes every change
// to the terminal, as DisplayRestore does but without showing anything first;
// DisplaySuspend does so for a stop, and DisplayResume takes the terminal back as it was
// held, to be drawn anew at the next refresh.
bool DisplayChangesTerminalModes();
void DisplayRestoreModes();
void DisplaySuspend();
void DisplayResume();
void DisplayNoteResize();

// The plain lines of a detached display, in code page 437.
const std::string& DetachedOutputForTest();

}  // namespace morax

#endif  // MORAX_SCREEN_DISPLAY_H_

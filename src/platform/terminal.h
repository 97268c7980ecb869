// The program's standard streams as the operating system gives them: whether each is a
// terminal, the terminal's size, its modes (saved at start, raw while the program draws,
// given back at the end), raw bytes in and out, the kind of terminal and, where the console tells
// it, the shift keys. The functions marked async-signal-safe may be called from a signal handler.
#ifndef MORAX_PLATFORM_TERMINAL_H_
#define MORAX_PLATFORM_TERMINAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace morax {

enum class StandardStream { kInput, kOutput, kError };

bool IsTerminal(StandardStream stream);

// The size of the terminal on standard output; false when it reports none.
bool MeasureTerminal(int* rows, int* columns);

// The kind of terminal on standard output, as xterm-like names go (TERM on a POSIX system);
// empty when it is not known.
std::string TerminalType();

// The keyboard's shift-and-lock byte of the PC, where the console reports the shift keys
// themselves (Windows); false where it does not (a POSIX terminal sends no shift keys).
bool ConsoleShiftState(uint8_t* state);

// Notes the modes of the terminal on the stream, to be changed and given back later; false
// when the stream has no terminal modes. Forgets modes saved before.
bool SaveTerminalModes(StandardStream stream);
// Keys not echoed, not waiting for a line, every byte as it comes; the interrupt keys keep
// their signals, so Ctrl-C stays Ctrl-Break. What was typed before stays pending. A run in
// the background leaves the modes to the job in the foreground. False when nothing was
// changed. REQUIRES: SaveTerminalModes answered true. Async-signal-safe.
bool ApplyRawTerminalModes();
// Gives the saved modes back. Async-signal-safe.
void RestoreTerminalModes();
// Throws away what was typed at the terminal on standard input and not read yet, so that it
// does not reach the program that reads the terminal next (the shell). Async-signal-safe.
void DiscardTypedInput();
// Writes to the terminal that standard input reads from, for a line the user must see where
// the keys are typed while the output goes elsewhere; nothing when standard input is no
// terminal.
void WriteToKeyboardTerminal(const char* data, size_t size);

// Writes all of it, going on after interruptions. A closed or broken output is given up on
// quietly: the run goes on without it. Async-signal-safe.
void WriteAll(StandardStream stream, const char* data, size_t size);

enum class InputRead { kBytes, kNothingYet, kEnded };
// Reads what standard input has (up to capacity bytes), waiting at most timeout_ms for the
// first byte. kEnded when no byte will ever come again (the end, or a terminal that went
// away); *got is set for kBytes only.
InputRead ReadStandardInput(char* buffer, size_t capacity, int timeout_ms, size_t* got);

// Runs the function when the process ends through a return from main or exit(); false when
// it cannot be registered.
bool RunAtProcessExit(void (*function)());

}  // namespace morax

#endif  // MORAX_PLATFORM_TERMINAL_H_

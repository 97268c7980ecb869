// Start-up of the screen services: finds out what the program is drawing on (a terminal, or
// a pipe or file), which display adapter and video mode that amounts to, and puts the 80x25
// cell model, the cursor, the text window and the keyboard back to the program's start.
#ifndef MORAX_SCREEN_SCREEN_START_H_
#define MORAX_SCREEN_SCREEN_START_H_

namespace morax {

enum class DisplayAdapter { kMonochrome, kCga, kMcga, kEga, kVga, kPgc };

// Standard output and standard input as the program finds them at start.
void ScreenStart();

// For tests that run in one process: the same start, but drawing on nothing and reading keys
// from the given bytes (their end counts as Esc). The cell model is reachable as usual.
void ScreenStartDetached(const char* pending_keys = "");

// A terminal that shows colour is a VGA in mode 3; anything else a monochrome adapter in
// mode 7.
DisplayAdapter CurrentDisplayAdapter();
int CurrentVideoMode();

// True when standard output is a terminal that the program draws on.
bool DrawsOnTerminal();

}  // namespace morax

#endif  // MORAX_SCREEN_SCREEN_START_H_

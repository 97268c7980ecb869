// Console output: text at the cursor, in the current text attribute, inside the current text
// window, as on the PC screen. The 80x25 cell model is the truth; what is shown follows it.
// Every console output ends with the Ctrl-Break check: a Ctrl-C noted since the last one
// writes "^C" and a line break and ends the program with status 255.
#ifndef MORAX_SCREEN_CONSOLE_OUTPUT_H_
#define MORAX_SCREEN_CONSOLE_OUTPUT_H_

#include <cstdint>
#include <string_view>

#include "screen/geometry.h"  // kScreenColumns, kScreenRows, TextWindow

namespace morax {

// Writes bytes of code page 437 at the cursor. CR goes to column 1, LF to the next row
// (scrolling the window at its bottom), BEL sounds the bell, anything else is a character;
// the cursor wraps at the window's right edge.
void ConsoleWrite(std::string_view text);
// ConsoleWrite of the text, then CR LF.
void ConsoleWriteLine(std::string_view text = {});

// Cursor position relative to the current text window, 1-based.
void GoToXY(int column, int row);
int CursorColumn();
int CursorRow();

// Clears from the cursor to the window's right edge in the text attribute; cursor unmoved.
void ClearToEndOfLine();
// Clears the current window in the text attribute, cursor to its top left. The first call of
// a run is the moment the program takes over a terminal's screen.
void ClearWindow();

void SetTextAttribute(uint8_t attribute);
uint8_t TextAttribute();

void HideCursor();
// Normal cursor shape (scan lines 6 to 7, or 11 to 12 in mode 7).
void RestoreNormalCursor();
bool CursorHidden();

// Direct screen writes and reads, absolute 1-based screen coordinates, cursor unmoved.
// A text that would pass column 80 is cut there.
void WriteDirect(std::string_view text, int row, int column, uint8_t attribute);
// Relative to the interior of the displayed window (the current text window).
void WriteInWindow(std::string_view text, int row, int column, uint8_t attribute);
// REQUIRES: column + n - 1 <= 80.
void ReadCharacters(int row, int column, int n, uint8_t* out);
void ReadAttributes(int row, int column, int n, uint8_t* out);

// The current text window in absolute 1-based coordinates.
TextWindow CurrentTextWindow();
void SetTextWindow(const TextWindow& window);

// Shows what the cell model holds now: on a terminal, the changed cells in one write.
// Console output refreshes by itself; direct writes are shown at the next refresh, which
// the key reading does before it waits.
void RefreshScreen();

}  // namespace morax

#endif  // MORAX_SCREEN_CONSOLE_OUTPUT_H_

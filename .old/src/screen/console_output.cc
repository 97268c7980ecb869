/*
 * Turns written text into changes of the cell model and passes the same text on to the display as
 * runs, line ends and moves. Cursor, window and attribute live in the shared model, so a setter
 * here affects the next write without any further call. ConsoleWrite goes through PutText and then
 * refreshes, whereas the direct writes touch cells only and wait for a later refresh.
 * Window-relative coordinates are converted to absolute ones on the way in and back again on the
 * way out.
 */
#include "screen/console_output.h"

#include <string>

#include "screen/cells.h"
#include "screen/display.h"
#include "screen/interrupts.h"
#include "screen/key_input.h"
#include "screen/program_exit.h"

namespace morax {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kBell = '\x07';
constexpr std::string_view kBreakEcho = "^C\r\n";

// Keeps the column. On the window's bottom row the text moves up instead of the cursor, so the
// cursor stays inside the window.
void LineFeed() {
  CellModel& model = Screen();
  if (model.cursor_row < model.window.bottom) {
    ++model.cursor_row;
  } else {
    ScrollWindowUp();
  }
}

// The text into the model and to the plain lines, without the Ctrl-Break check.
void PutText(std::string_view text) {
  CellModel& model = Screen();
  size_t run_start = 0;
  size_t run_length = 0;
  int run_row = model.cursor_row;
  // Hands on the pending run with the row it began on. It has to be called before the cursor
  // leaves that row, and does nothing when no run is pending.
  const auto end_run = [&] {
    if (run_length > 0) DisplayText(text.substr(run_start, run_length), run_row);
    run_length = 0;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kCarriageReturn) {
      end_run();
      model.cursor_column = model.window.left;
      DisplayMovedTo(model.cursor_row);
    } else if (c == kLineFeed) {
      end_run();
      DisplayLineEnd();
      LineFeed();
    } else if (c == kBell) {
      end_run();
      DisplayBell();
    } else {
      if (run_length == 0) {
        run_start = i;
        run_row = model.cursor_row;
      }
      ++run_length;
      CellAt(model.cursor_row, model.cursor_column) = {static_cast<uint8_t>(c),
                                                        model.text_attribute};
      // The wrap follows at once when the last column is filled, so the cursor never rests outside
      // the window. In columns 10 to 14 the fifth character moves it to 15, which becomes 10 one
      // row down, or after a scroll on the bottom row.
      if (++model.cursor_column > model.window.right) {
        end_run();
        model.cursor_column = model.window.left;
        LineFeed();
      }
    }
  }
  end_run();
}

bool InsideScreen(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  PutText(text);
  TakeInTypedInput();
  DisplayRefresh();
  if (BreakNoted()) {
    // The note is cleared and the echo goes through PutText, not ConsoleWrite, so this check is
    // not entered a second time.
    ClearBreak();
    PutText(kBreakEcho);
    EndProgram(kExitCtrlBreak);
  }
}

void ConsoleWriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  ConsoleWrite(line);
}

void GoToXY(int column, int row) {
  CellModel& model = Screen();
  const TextWindow& w = model.window;
  // With the window's left edge at 11, column 2 becomes 11 + 2 - 1 = 12.
  const int absolute_column = w.left + column - 1;
  const int absolute_row = w.top + row - 1;
  // A place outside the window is not taken.
  if (column < 1 || row < 1 || absolute_column > w.right || absolute_row > w.bottom) return;
  model.cursor_column = absolute_column;
  model.cursor_row = absolute_row;
  DisplayMovedTo(absolute_row);
}

int CursorColumn() { return Screen().cursor_column - Screen().window.left + 1; }
int CursorRow() { return Screen().cursor_row - Screen().window.top + 1; }

void ClearToEndOfLine() {
  const CellModel& model = Screen();
  FillCells(model.cursor_column, model.cursor_row, model.window.right, model.cursor_row,
            model.text_attribute);
}

void ClearWindow() {
  CellModel& model = Screen();
  const TextWindow& w = model.window;
  // Lets pending plain lines out before their cells are blanked.
  DisplayCleared();
  FillCells(w.left, w.top, w.right, w.bottom, model.text_attribute);
  model.cursor_column = w.left;
  model.cursor_row = w.top;
  // The first take on a terminal draws the whole model, so the fill and the cursor move must be
  // done by now. Later calls return at once and leave the drawing to DisplayRefresh.
  DisplayTakeScreen();
  DisplayRefresh();
}

void SetTextAttribute(uint8_t attribute) { Screen().text_attribute = attribute; }
uint8_t TextAttribute() { return Screen().text_attribute; }

void HideCursor() { Screen().cursor_hidden = true; }
void RestoreNormalCursor() { Screen().cursor_hidden = false; }
bool CursorHidden() { return Screen().cursor_hidden; }

void WriteDirect(std::string_view text, int row, int column, uint8_t attribute) {
  if (!InsideScreen(row, column)) return;
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= kScreenColumns; ++i) {
    CellAt(row, column + static_cast<int>(i)) = {static_cast<uint8_t>(text[i]), attribute};
  }
}

void WriteInWindow(std::string_view text, int row, int column, uint8_t attribute) {
  const TextWindow& w = Screen().window;
  // Only the start is shifted by the window; the text is cut at column 80, not at the window's
  // right edge.
  WriteDirect(text, w.top + row - 1, w.left + column - 1, attribute);
}

void ReadCharacters(int row, int column, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) out[i] = CellAt(row, column + i).character;
}

void ReadAttributes(int row, int column, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) out[i] = CellAt(row, column + i).attribute;
}

TextWindow CurrentTextWindow() { return Screen().window; }

void SetTextWindow(const TextWindow& window) {
  // A window that leaves the screen or has its edges crossed is refused whole, which keeps the
  // cells PutText writes inside the array.
  if (!InsideScreen(window.top, window.left) || !InsideScreen(window.bottom, window.right) ||
      window.left > window.right || window.top > window.bottom) {
    return;
  }
  CellModel& model = Screen();
  model.window = window;
  model.cursor_column = window.left;
  model.cursor_row = window.top;
  DisplayMovedTo(window.top);
}

void RefreshScreen() { DisplayRefresh(); }

}  // namespace morax

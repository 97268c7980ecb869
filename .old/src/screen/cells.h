// The 80x25 cell model: what the PC's text screen memory held. It is the truth for every
// direct read, for the screen dump and for what a terminal is shown. The cursor and the text
// window are kept here too, in absolute 1-based coordinates.
#ifndef MORAX_SCREEN_CELLS_H_
#define MORAX_SCREEN_CELLS_H_

#include <cstdint>

#include "screen/geometry.h"

namespace morax {

struct Cell {
  uint8_t character;
  uint8_t attribute;
  bool operator==(const Cell&) const = default;
};

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kNormalAttribute = 0x07;

struct CellModel {
  Cell cells[kScreenRows][kScreenColumns];
  TextWindow window;
  int cursor_column;  // absolute, inside the window
  int cursor_row;
  uint8_t text_attribute;
  bool cursor_hidden;
};

// The one model of the program.
CellModel& Screen();
inline Cell& CellAt(int row, int column) { return Screen().cells[row - 1][column - 1]; }

// Blank cells in attribute 07, the whole screen as window, cursor at the top left, shown.
void CellModelReset();

// Fills a rectangle (absolute, inclusive) with blanks in the attribute.
void FillCells(int left, int top, int right, int bottom, uint8_t attribute);

// Moves the window's rows up by one and blanks its bottom row in the text attribute.
void ScrollWindowUp();

// The lowest row that shows anything: a visible character or a background colour other
// than black; 0 when there is none.
// Reads the model only, so it may be called from a signal handler.
int LastWrittenRow();

}  // namespace morax

#endif  // MORAX_SCREEN_CELLS_H_

/*
 * Keeps the single screen model in static storage and does the cell work on it: blanking
 * rectangles, scrolling the text window and finding the lowest row in use.
 */
#include "screen/cells.h"

namespace morax {

namespace {

CellModel model;
constexpr uint8_t kBackgroundBits = 0x70;

}  // namespace

CellModel& Screen() { return model; }

void CellModelReset() {
  FillCells(1, 1, kScreenColumns, kScreenRows, kNormalAttribute);
  model.window = {1, 1, kScreenColumns, kScreenRows};
  model.cursor_column = 1;
  model.cursor_row = 1;
  model.text_attribute = kNormalAttribute;
  model.cursor_hidden = false;
}

void FillCells(int left, int top, int right, int bottom, uint8_t attribute) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      CellAt(row, column) = {kBlank, attribute};
    }
  }
}

void ScrollWindowUp() {
  const TextWindow& w = model.window;
  // Rows are copied from the top down so that each source row is read before it is overwritten. A
  // one-row window skips the loop and is only blanked.
  for (int row = w.top; row < w.bottom; ++row) {
    for (int column = w.left; column <= w.right; ++column) {
      CellAt(row, column) = CellAt(row + 1, column);
    }
  }
  FillCells(w.left, w.bottom, w.right, w.bottom, model.text_attribute);
}

int LastWrittenRow() {
  for (int row = kScreenRows; row >= 1; --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = model.cells[row - 1][column - 1];
      const bool shows_nothing = cell.character == kBlank || cell.character == 0x00 ||
                                 cell.character == 0xFF;
      // A blank in attribute 0x17 counts, since 0x17 & 0x70 is 0x10; one in 0x0F gives 0 and does
      // not.
      if (!shows_nothing || (cell.attribute & kBackgroundBits) != 0) return row;
    }
  }
  return 0;
}

}  // namespace morax

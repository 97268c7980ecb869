#include "screen/cells.h"

#include <algorithm>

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

// A row at a time: every run clears the screen and its window, and the screen layer is
// rebuilt for each of many conversions in one process.
void FillCells(int left, int top, int right, int bottom, uint8_t attribute) {
  if (right < left) return;
  for (int row = top; row <= bottom; ++row) {
    std::fill_n(&CellAt(row, left), right - left + 1, Cell{kBlank, attribute});
  }
}

void ScrollWindowUp() {
  const TextWindow& w = model.window;
  const int width = w.right - w.left + 1;
  for (int row = w.top; row < w.bottom && width > 0; ++row) {
    std::copy_n(&CellAt(row + 1, w.left), width, &CellAt(row, w.left));
  }
  FillCells(w.left, w.bottom, w.right, w.bottom, model.text_attribute);
}

int LastWrittenRow() {
  for (int row = kScreenRows; row >= 1; --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = model.cells[row - 1][column - 1];
      const bool shows_nothing = cell.character == kBlank || cell.character == 0x00 ||
                                 cell.character == 0xFF;
      if (!shows_nothing || (cell.attribute & kBackgroundBits) != 0) return row;
    }
  }
  return 0;
}

}  // namespace morax

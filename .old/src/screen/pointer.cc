/*
 * Keeps the one pointer state of the screen layer, which callers change in place through the
 * reference.
 */
#include "screen/pointer.h"

#include "screen/geometry.h"

namespace morax {

namespace {

PointerState pointer;

}  // namespace

PointerState& Pointer() { return pointer; }

void MovePointer(int column, int row) {
  // A value below 1 leaves the old position; one past the edge becomes the last cell.
  if (column >= 1) pointer.column = column < kScreenColumns ? column : kScreenColumns;
  if (row >= 1) pointer.row = row < kScreenRows ? row : kScreenRows;
}

void PointerReset(bool installed) {
  pointer = {};
  pointer.installed = installed;
  pointer.column = kScreenColumns / 2 + 1;
  pointer.row = kScreenRows / 2 + 1;
  pointer.screen_mask = 0xFFFF;
  // Only attribute bits flip: cell 0x0741 is drawn as 0x7041.
  pointer.pointer_mask = 0x7700;
}

}  // namespace morax

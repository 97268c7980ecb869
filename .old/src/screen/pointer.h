// The mouse as the screen layer keeps it: whether a driver is present, the buttons held, and
// the software pointer (position, masks, shown or not) that the presenter draws over the
// cells without changing them.
#ifndef MORAX_SCREEN_POINTER_H_
#define MORAX_SCREEN_POINTER_H_

#include <cstdint>

namespace morax {

struct PointerState {
  bool installed;
  bool events_on;  // the program asked for mouse events
  bool visible;
  int column;  // absolute, 1-based
  int row;
  uint16_t screen_mask;  // a cell (attribute << 8 | character) is drawn as
  uint16_t pointer_mask; // (cell & screen_mask) ^ pointer_mask under the pointer
  int buttons;           // held: bit 0 left, bit 1 right, bit 2 middle
};

PointerState& Pointer();

// The pointer to a terminal cell, kept on the screen.
void MovePointer(int column, int row);

// No driver, nothing held, the pointer hidden at the screen's centre.
void PointerReset(bool installed);

}  // namespace morax

#endif  // MORAX_SCREEN_POINTER_H_

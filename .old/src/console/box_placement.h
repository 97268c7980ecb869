// Where the next box goes: centred a little below the middle of the screen, or at the one-shot
// position that FatalError sets, always kept inside the screen.
#ifndef MORAX_CONSOLE_BOX_PLACEMENT_H_
#define MORAX_CONSOLE_BOX_PLACEMENT_H_

namespace morax {

// 1-based screen coordinates; a row of 0 means no position is set.
struct BoxPosition {
  int row;
  int column;
};

// Top row and left column of a box of h rows and w columns (1-based); uses and clears the
// position set by SetNextBoxPosition.
BoxPosition PlaceBox(int h, int w);
void SetNextBoxPosition(BoxPosition position);
BoxPosition NextBoxPosition();

}  // namespace morax

#endif  // MORAX_CONSOLE_BOX_PLACEMENT_H_

#include "console/box_placement.h"

namespace morax {

namespace {

BoxPosition next_position = {0, 0};

}  // namespace

BoxPosition PlaceBox(int h, int w) {
  BoxPosition place = next_position;
  if (place.row == 0) {
    place.row = 14 - h / 2;
    place.column = 40 - w / 2;
  }
  if (place.row + h > 25) place.row = 25 - h;
  // Column 80 is never reached, so that a box never touches the screen's last cell.
  if (place.column + w > 79) place.column = 79 - w;
  // A box too big for these rules (no caller makes one) still starts on the screen.
  if (place.row < 1) place.row = 1;
  if (place.column < 1) place.column = 1;
  next_position = {0, 0};
  return place;
}

void SetNextBoxPosition(BoxPosition position) { next_position = position; }

BoxPosition NextBoxPosition() { return next_position; }

}  // namespace morax

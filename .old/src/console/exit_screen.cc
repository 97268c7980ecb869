#include "console/exit_screen.h"

#include "console/mouse_pointer.h"
#include "screen/console_output.h"
#include "screen/mouse.h"

namespace morax {

void ExitScreen() {
  HidePointer();
  DisableMouseEvents();
  SetTextAttribute(0x07);
  // A box may still be the current window (Ctrl-Break read inside it): clear all of it.
  SetTextWindow({1, 1, kScreenColumns, kScreenRows});
  ClearWindow();
  RestoreNormalCursor();
}

}  // namespace morax

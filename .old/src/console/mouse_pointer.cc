/*
 * Only a ShowPointer or HidePointer that changes the flag reaches ShowMouse or HideMouse, so
 * repeated calls are not passed on.
 */
#include "console/mouse_pointer.h"

#include "screen/mouse.h"

namespace morax {

namespace {

bool pointer_visible = false;

}  // namespace

void ShowPointer() {
  if (pointer_visible || !MouseInstalled()) return;
  ShowMouse();
  pointer_visible = true;
}

void HidePointer() {
  if (!pointer_visible) return;
  HideMouse();
  pointer_visible = false;
}

bool PointerVisible() { return pointer_visible; }

void PointerReset() { pointer_visible = false; }

}  // namespace morax

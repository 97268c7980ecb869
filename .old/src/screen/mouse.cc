/*
 * Carries the mouse calls on the shared pointer state and the input queue: the switches change the
 * state and then have the display follow, while the reads take in terminal reports, which update
 * the buttons held.
 */
#include "screen/mouse.h"

#include "screen/display.h"
#include "screen/key_input.h"
#include "screen/pointer.h"

namespace morax {

bool MouseInstalled() { return Pointer().installed; }

void EnableMouseEvents() {
  if (!Pointer().installed) return;
  Pointer().events_on = true;
  DisplaySyncMouseReporting();
}

void DisableMouseEvents() {
  Pointer().events_on = false;
  Pointer().buttons = 0;
  DisplaySyncMouseReporting();
}

void SoftMouseCursor(uint16_t screen_mask, uint16_t pointer_mask) {
  Pointer().screen_mask = screen_mask;
  Pointer().pointer_mask = pointer_mask;
}

void ShowMouse() {
  if (!Pointer().installed) return;
  Pointer().visible = true;
  DisplayRefresh();
}

void HideMouse() {
  Pointer().visible = false;
  DisplayRefresh();
}

bool MouseButtonDown() {
  if (!Pointer().installed) return false;
  // Called for its effect, not its answer: it brings buttons and queue up to date. A press already
  // released still counts through ButtonQueued.
  CodeWaiting(Take::kKeysAndButtons);
  return Pointer().buttons != 0 || ButtonQueued();
}

KeyCode ReadKeyOrButton() {
  const InputCode code =
      NextCode(Pointer().installed ? Take::kKeysAndButtons : Take::kKeysOnly);
  if (code.buttons == 0) return code.key;
  // buttons is the state after the press, so right pressed while left is held gives 3, hence
  // kMouseBoth.
  const bool left = code.buttons & 1;
  const bool right = code.buttons & 2;
  if (left && right) return kMouseBoth;
  if (left) return kMouseLeft;
  if (right) return kMouseRight;
  return static_cast<KeyCode>(kMouseBoth - 0x100);  // the middle button alone
}

}  // namespace morax

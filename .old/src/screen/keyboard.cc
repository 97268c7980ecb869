/*
 * Key reads and looks share one input queue; reading a key discards button presses queued before
 * it.
 */
#include "screen/keyboard.h"

#include "screen/key_input.h"

namespace morax {

bool KeyPressed() { return CodeWaiting(Take::kKeysOnly); }

KeyCode ReadKeyWord() { return NextCode(Take::kKeysOnly).key; }

uint8_t ShiftState() { return ShiftStateByte(); }

void SetShiftStateForTest(uint8_t state) { ShiftStateByte() = state; }

}  // namespace morax

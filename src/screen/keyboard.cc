/*
 * Answers key reads from the input queue, passing over mouse-button codes, and shift state from
 * the console.
 */
#include "screen/keyboard.h"

#include "platform/terminal.h"
#include "screen/input_queue.h"

namespace morax {

bool KeyPressed() { return CodeWaiting(Take::kKeysOnly); }

KeyCode ReadKeyWord() { return NextCode(Take::kKeysOnly).key; }

uint8_t ShiftState() {
  uint8_t state;
  return ConsoleShiftState(&state) ? state : 0;
}

}  // namespace morax

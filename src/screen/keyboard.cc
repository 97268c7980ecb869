#include "screen/keyboard.h"

#include "screen/input_queue.h"

namespace morax {

bool KeyPressed() { return CodeWaiting(Take::kKeysOnly); }

KeyCode ReadKeyWord() { return NextCode(Take::kKeysOnly).key; }

uint8_t ShiftState() { return 0; }

}  // namespace morax

// The keyboard as the PC program saw it: key codes with the scan code in the high byte and the
// character in the low byte (0 for extended keys), decoded from what a terminal sends.
// Keys typed while the program does not read them stay pending. When standard input is not a
// terminal its bytes are the keys, and its end reads as Esc, so nothing waits forever.
#ifndef MORAX_SCREEN_KEYBOARD_H_
#define MORAX_SCREEN_KEYBOARD_H_

#include <cstdint>

#include "screen/key_codes.h"  // KeyCode and the codes that matter

namespace morax {

// Is a key waiting? Does not wait.
bool KeyPressed();
// The next key, waiting for it. A Ctrl-C noted while keys are read gives kKeyCtrlBreak.
KeyCode ReadKeyWord();
// The shift-and-lock byte. A terminal reports no shift keys, so this stays as it was unless a
// test sets it.
uint8_t ShiftState();
void SetShiftStateForTest(uint8_t state);

}  // namespace morax

#endif  // MORAX_SCREEN_KEYBOARD_H_

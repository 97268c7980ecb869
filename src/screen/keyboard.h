// The keyboard as the PC program saw it: key codes with the scan code in the high byte and the
// character in the low byte (0 for extended keys), decoded from what a terminal sends.
// Keys typed while the program does not read them stay pending. When standard input is not a
// terminal its bytes are the keys, and its end reads as Esc, so nothing waits forever.
#ifndef MORAX_SCREEN_KEYBOARD_H_
#define MORAX_SCREEN_KEYBOARD_H_

#include <cstdint>

namespace morax {

// Scan code in the high byte, character in the low byte (0 for extended keys).
using KeyCode = uint16_t;
constexpr KeyCode kKeyEsc = 0x011B;
constexpr KeyCode kKeyF1 = 0x3B00;
constexpr KeyCode kKeyAltF1 = 0x6800;
constexpr KeyCode kKeyAlt8 = 0x7F00;
constexpr KeyCode kKeyAlt9 = 0x8000;
constexpr KeyCode kKeyCtrlBreak = 0x0000;

// Is a key waiting? Does not wait.
bool KeyPressed();
// The next key, waiting for it. A Ctrl-C noted while keys are read gives kKeyCtrlBreak.
KeyCode ReadKeyWord();
// The shift-and-lock byte where the console reports the shift and lock keys (Windows); a
// terminal reports none of them, and the byte is then always 0.
uint8_t ShiftState();

}  // namespace morax

#endif  // MORAX_SCREEN_KEYBOARD_H_

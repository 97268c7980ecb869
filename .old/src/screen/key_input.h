// Where the keys come from: standard input (a terminal in raw mode, or a pipe or file whose
// end reads as Esc for ever after), or a fixed text for tests. Bytes are decoded as they are
// read; keys and mouse-button presses wait in one queue in the order they came, so nothing
// typed is lost while the program does not read.
#ifndef MORAX_SCREEN_KEY_INPUT_H_
#define MORAX_SCREEN_KEY_INPUT_H_

#include <cstdint>
#include <string_view>

#include "screen/key_codes.h"

namespace morax {

void KeyInputStart();
void KeyInputStartDetached(std::string_view keys);

// While the program draws and reads no keys: takes in what was typed (and the mouse's
// moves, so the pointer follows) without waiting, so the terminal's own buffer never fills.
// An Esc sequence begun stays for the next read.
void TakeInTypedInput();

// A key, or a mouse-button press (buttons then holds the buttons down after it: bit 0 left,
// bit 1 right, bit 2 middle).
struct InputCode {
  KeyCode key;
  int buttons;
};

// Key reads pass over the button presses in the queue.
enum class Take { kKeysOnly, kKeysAndButtons };

// Reads what has come, waiting at most a moment; answers whether a code of the kind waits.
bool CodeWaiting(Take take);
// A button press waits in the queue (after CodeWaiting took in what had come).
bool ButtonQueued();
// The next code of the kind, waiting for one. A Ctrl-C noted meanwhile gives kKeyCtrlBreak.
InputCode NextCode(Take take);

// The keyboard's shift-and-lock byte (a terminal reports none).
uint8_t& ShiftStateByte();

}  // namespace morax

#endif  // MORAX_SCREEN_KEY_INPUT_H_

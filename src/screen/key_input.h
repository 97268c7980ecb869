// Where the keys come from: standard input (a terminal in raw mode, or a pipe or file whose
// end reads as Esc for ever after), or a fixed text for tests. Bytes are decoded as they are
// read; keys and mouse-button presses wait in one queue in the order they came, so nothing
// typed is lost while the program does not read.
#ifndef MORAX_SCREEN_KEY_INPUT_H_
#define MORAX_SCREEN_KEY_INPUT_H_

#include <string_view>

#include "screen/keyboard.h"

namespace morax {

void KeyInputStart();
void KeyInputStartDetached(std::string_view keys);

// While the program draws and reads no keys: takes in what was typed (and the mouse's
// moves, so the pointer follows) without waiting, so the terminal's own buffer never fills.
// An Esc sequence begun stays for the next read.
void TakeInTypedInput();

// Button codes in the queue are flagged so that the key reads pass over them.
enum class Take { kKeysOnly, kKeysAndButtons };

// Reads what has come, waiting at most a moment; answers whether a code of the kind waits.
bool CodeWaiting(Take take);
// A button press waits in the queue (after CodeWaiting took in what had come).
bool ButtonQueued();
// The next code of the kind, waiting for one. A Ctrl-C noted meanwhile gives kKeyCtrlBreak.
KeyCode NextCode(Take take);

}  // namespace morax

#endif  // MORAX_SCREEN_KEY_INPUT_H_

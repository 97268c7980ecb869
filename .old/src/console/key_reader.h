// The key reader that runs while a box waits: keeps row 25 as a status line, shows the memory
// figures on Alt+9, dumps the screen on Alt+8, beeps on F1 and Alt+F1, and ends the program on
// the Ctrl-Break key code.
#ifndef MORAX_CONSOLE_KEY_READER_H_
#define MORAX_CONSOLE_KEY_READER_H_

#include "screen/keyboard.h"

namespace morax {

KeyCode GetKey();
void KeyReaderReset();

}  // namespace morax

#endif  // MORAX_CONSOLE_KEY_READER_H_

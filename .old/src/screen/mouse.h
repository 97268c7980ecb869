// The mouse: present when the terminal reports mouse events (xterm reporting with motion, SGR
// form). The pointer is a software one: the cell under it keeps its character and its
// attribute is combined with the pointer mask's high byte by exclusive or.
#ifndef MORAX_SCREEN_MOUSE_H_
#define MORAX_SCREEN_MOUSE_H_

#include <cstdint>

#include "screen/keyboard.h"

namespace morax {

constexpr KeyCode kMouseLeft = 0xEF00;
constexpr KeyCode kMouseRight = 0xEE00;
constexpr KeyCode kMouseBoth = 0xED00;

bool MouseInstalled();
void EnableMouseEvents();
// Also switched off on every way out of the program.
void DisableMouseEvents();
void SoftMouseCursor(uint16_t screen_mask, uint16_t pointer_mask);
void ShowMouse();
void HideMouse();
bool MouseButtonDown();
// The next key, or the code of a mouse button pressed, waiting for one.
KeyCode ReadKeyOrButton();

}  // namespace morax

#endif  // MORAX_SCREEN_MOUSE_H_

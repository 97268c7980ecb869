// The console's use of the mouse pointer: shown from ConsoleStart to the end of the run,
// hidden while a box is up. Remembers whether it is visible, because the status line hides it
// only when it is.
#ifndef MORAX_CONSOLE_MOUSE_POINTER_H_
#define MORAX_CONSOLE_MOUSE_POINTER_H_

namespace morax {

// Both do nothing without a mouse, or when the pointer is already in that state.
void ShowPointer();
void HidePointer();
bool PointerVisible();
// Forgets the pointer (not visible), for tests that start the console again.
void PointerReset();

}  // namespace morax

#endif  // MORAX_CONSOLE_MOUSE_POINTER_H_

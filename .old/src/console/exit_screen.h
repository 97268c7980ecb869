// The screen as the console leaves it before every early end it makes: pointer gone, mouse
// events off, the whole screen cleared in attribute 07, the normal cursor.
#ifndef MORAX_CONSOLE_EXIT_SCREEN_H_
#define MORAX_CONSOLE_EXIT_SCREEN_H_

namespace morax {

void ExitScreen();

}  // namespace morax

#endif  // MORAX_CONSOLE_EXIT_SCREEN_H_

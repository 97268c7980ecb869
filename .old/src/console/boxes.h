// The program's dialogs: the message box that waits for Esc, the fatal-error box that ends
// the run, the internal-error report, and the program's one decimal conversion.
#ifndef MORAX_CONSOLE_BOXES_H_
#define MORAX_CONSOLE_BOXES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/attributes.h"
#include "console/box_placement.h"  // BoxPosition, PlaceBox, SetNextBoxPosition
#include "console/exit_screen.h"    // ExitScreen
#include "console/int_to_str.h"     // IntToStr

namespace morax {

// A box of three rows around the text, the title in its top border, until Esc. Without a
// terminal the title and text also go to standard error as one line.
void ShowBox(std::string_view text, std::string_view title, const BoxColours& colours);
// Reads keys through GetKey until Esc; every other key is discarded.
void WaitForEsc();
void MessageBox(std::string_view text);
// Shows the text in the fatal-error box, and after Esc clears the screen and ends the
// program with kExitFatal.
[[noreturn]] void FatalError(std::string_view text);
[[noreturn]] void InternalError(int16_t code);

}  // namespace morax

#endif  // MORAX_CONSOLE_BOXES_H_

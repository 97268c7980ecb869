// The program's dialogs: the message box that waits for Esc, the fatal-error box that ends
// the run, the internal-error report, and the program's one decimal conversion.
#ifndef MORAX_CONSOLE_BOXES_H_
#define MORAX_CONSOLE_BOXES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/attributes.h"

namespace morax {

struct BoxPosition {
  int row;
  int column;
};

std::string IntToStr(int32_t value);

// Top row and left column of a box of h rows and w columns (1-based); uses and clears the
// position FatalError sets.
BoxPosition PlaceBox(int h, int w);
void SetNextBoxPosition(BoxPosition position);

void ShowBox(std::string_view text, std::string_view title, const BoxColours& colours);
void WaitForEsc();
void MessageBox(std::string_view text);
[[noreturn]] void FatalError(std::string_view text);
[[noreturn]] void InternalError(int16_t code);
void ExitScreen();

}  // namespace morax

#endif  // MORAX_CONSOLE_BOXES_H_

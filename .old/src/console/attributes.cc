#include "console/attributes.h"

#include <memory>

#include "console/box_placement.h"
#include "console/mouse_pointer.h"
#include "screen/mouse.h"
#include "screen/windows.h"

namespace morax {

const AttributeSet MonoAttributes = {
    0x07,                // memory figures
    0x0F,                // status line
    {0x07, 0x0F, 0x0F},  // message box
    {0x4F, 0x8C, 0x0C},  // fatal-error box
    {0x07, 0x0F, 0x0F},  // work window
};

const AttributeSet ColourAttributes = {
    0x0F,
    0x0F,
    {0x74, 0x70, 0x1E},
    {0x74, 0xCF, 0x4F},
    {0x6E, 0x70, 0x1E},
};

namespace {

AttributeSet active_attributes = MonoAttributes;

// Made at start-up and kept for the whole run; nothing displays it, and nothing reads Esc
// while the passes run.
std::unique_ptr<FramedWindow> work_window;

}  // namespace

AttributeSet& ActiveAttributes() { return active_attributes; }

void ConsoleStart() {
  if (MouseInstalled()) {
    EnableMouseEvents();
    // The cell under the pointer keeps its character; its colours are complemented.
    SoftMouseCursor(0xFFFF, 0x7700);
    ShowPointer();
  }
  const BoxColours& colours = ActiveAttributes().work_colours;
  work_window = std::make_unique<FramedWindow>(16, 5, 63, 18, true, colours.window,
                                               colours.frame, colours.title, kDoubleFrame,
                                               " Arbetar (avbryt med ESC) ");
}

void ConsoleReset() {
  active_attributes = MonoAttributes;
  work_window.reset();
  SetNextBoxPosition({0, 0});
  PointerReset();
}

}  // namespace morax

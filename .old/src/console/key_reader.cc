/*
 * Waits for a key or a mouse button and returns its code, acting on a few codes first. Every
 * GetKey starts with a wait that repaints the status row, and the memory figures when they are on,
 * at its first look and again whenever the shift state changes. Ctrl-Break ends the program, and
 * F1 and Alt+F1 beep and go back to waiting. Alt+8 and Alt+9 do their work and are still returned,
 * so callers must expect them.
 */
#include "console/key_reader.h"

#include <string>

#include "console/attributes.h"
#include "console/exit_screen.h"
#include "console/int_to_str.h"
#include "console/mouse_pointer.h"
#include "console/screen_dump.h"
#include "screen/console_output.h"
#include "screen/mouse.h"
#include "screen/program_exit.h"
#include "store/heap.h"

namespace morax {

namespace {

constexpr int kStatusRow = 25;
constexpr int kMemoryRow = 2;
constexpr int kMemoryColumn = 60;
constexpr size_t kMemoryWidth = 19;
// A shift-and-lock byte is 0 to 255; this is none of them, so the first look is a change.
constexpr int kNoShiftState = -1;

bool memory_display = false;

void DrawStatusLine() {
  const bool pointer_was_visible = PointerVisible();
  HidePointer();
  WriteDirect(std::string(kScreenColumns, ' '), kStatusRow, 1,
              ActiveAttributes().status_attr);
  if (pointer_was_visible) ShowPointer();
}

void DrawMemoryDisplay() {
  std::string figures = IntToStr(static_cast<int32_t>(TotalFree())) + "-" +
                        IntToStr(static_cast<int32_t>(LargestFreeBlock()));
  // Padding to 19 columns wipes the tail of longer figures drawn earlier.
  if (figures.size() < kMemoryWidth) figures.resize(kMemoryWidth, ' ');
  WriteDirect(figures, kMemoryRow, kMemoryColumn, ActiveAttributes().memory_attr);
}

void WaitForKeyOrButton() {
  // Starts anew in each wait, so a display switched on by Alt+9 appears at the next GetKey.
  int remembered = kNoShiftState;
  for (;;) {
    const uint8_t shift = ShiftState();
    if (shift != remembered) {
      DrawStatusLine();
      if (memory_display) DrawMemoryDisplay();
      remembered = shift;
      RefreshScreen();
    }
    if (KeyPressed()) return;
    // KeyPressed looks at the terminal for a few milliseconds, so this loop does not spin.
    if (MouseInstalled() && MouseButtonDown()) return;
  }
}

}  // namespace

KeyCode GetKey() {
  for (;;) {
    WaitForKeyOrButton();
    const KeyCode code = MouseInstalled() ? ReadKeyOrButton() : ReadKeyWord();
    switch (code) {
      case kKeyCtrlBreak:
        // The screen is cleared first because EndProgram does not come back, which is also why no
        // break follows.
        ExitScreen();
        EndProgram(kExitCtrlBreak);
      case kKeyF1:
      case kKeyAltF1:
        ConsoleWrite("\x07");
        continue;
      case kKeyAlt9:
        memory_display = !memory_display;
        return code;
      case kKeyAlt8:
        ScreenDump();
        return code;
      default:
        return code;
    }
  }
}

void KeyReaderReset() { memory_display = false; }

}  // namespace morax

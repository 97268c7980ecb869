/*
 * Starts the display, interrupts, cell model, pointer and keyboard in a fixed order, live or
 * detached for tests, and derives the adapter and video mode from whether the display shows
 * colour.
 */
#include "screen/screen_start.h"

#include "screen/cells.h"
#include "screen/display.h"
#include "screen/interrupts.h"
#include "screen/key_input.h"
#include "screen/pointer.h"
#include "screen/program_file.h"

namespace morax {

namespace {

constexpr int kColourTextMode = 3;
constexpr int kMonochromeTextMode = 7;

}  // namespace

void ScreenStart() {
  DisplayStart();
  InterruptsStart();
  CellModelReset();
  // Asks the display about the mouse, so DisplayStart must have run.
  PointerReset(DisplayReportsMouse());
  KeyInputStart();
}

void ScreenStartDetached(const char* pending_keys) {
  DisplayStartDetached();
  InterruptsStartDetached();
  CellModelReset();
  PointerReset(false);
  KeyInputStartDetached(pending_keys == nullptr ? "" : pending_keys);
  // Disarms a failure left over from an earlier test.
  FailFileOperationForTest(0);
}

DisplayAdapter CurrentDisplayAdapter() {
  return DisplayShowsColour() ? DisplayAdapter::kVga : DisplayAdapter::kMonochrome;
}

int CurrentVideoMode() { return DisplayShowsColour() ? kColourTextMode : kMonochromeTextMode; }

bool DrawsOnTerminal() { return CurrentDisplayKind() == DisplayKind::kTerminal; }

}  // namespace morax

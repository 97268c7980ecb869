/*
 * Brings up the screen layer, either on the real display or detached with a fixed text as its
 * keys, and answers questions about the display in use. Both starts keep one order: display, exit
 * hooks, interrupts, cells, pointer, input queue. The display comes first because the live start
 * then asks it about terminal modes and the mouse.
 */
#include "screen/screen_start.h"

#include <string>

#include "platform/interrupts.h"
#include "platform/program_exit.h"
#include "platform/program_file.h"
#include "platform/terminal.h"
#include "screen/cells.h"
#include "screen/console_output.h"
#include "screen/display.h"
#include "screen/input_queue.h"
#include "screen/pointer.h"
#include "text/cp437.h"

namespace morax {

namespace {

constexpr int kColourTextMode = 3;
constexpr int kMonochromeTextMode = 7;

constexpr TerminalSignalResponses kDisplayResponses = {DisplayRestoreModes, DisplaySuspend,
                                                       DisplayResume, DisplayNoteResize};

void HandBackScreen() {
  DisplayRestore();
  if (CurrentDisplayKind() == DisplayKind::kDetached) {
    // A test's child process: what it would have shown goes where a death test reads it.
    const std::string text = Cp437LinesToUtf8(DetachedOutputForTest());
    WriteAll(StandardStream::kError, text.data(), text.size());
  }
}

}  // namespace

void ScreenStart() {
  DisplayStart();
  InstallExitHooks(HandBackScreen, ConsoleReportStop);
  // A display that leaves the terminal modes alone gets no signal responses, hence the null.
  InterruptsStart(DisplayChangesTerminalModes() ? &kDisplayResponses : nullptr);
  CellModelReset();
  PointerStart(DisplayReportsMouse());
  InputQueueStart();
}

void ScreenStartDetached(const char* pending_keys) {
  DisplayStartDetached();
  InstallExitHooks(HandBackScreen, ConsoleReportStop);
  InterruptsStartDetached();
  CellModelReset();
  PointerStart(false);
  // Null stands for no pending keys; a string_view must not be built from a null pointer.
  InputQueueStartDetached(pending_keys == nullptr ? "" : pending_keys);
  FailFileOperationForTest(0);
}

DisplayAdapter CurrentDisplayAdapter() {
  return DisplayShowsColour() ? DisplayAdapter::kVga : DisplayAdapter::kMonochrome;
}

int CurrentVideoMode() { return DisplayShowsColour() ? kColourTextMode : kMonochromeTextMode; }

bool DrawsOnTerminal() { return CurrentDisplayKind() == DisplayKind::kTerminal; }

void ShowLineWhereKeysAreTyped(std::string_view utf8_line) { DisplayLineAtKeyboard(utf8_line); }

void RestoreTerminal() { DisplayRestore(); }

}  // namespace morax

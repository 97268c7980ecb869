#include "platform/interrupts.h"

#include <windows.h>

#include "platform/output_file.h"

namespace morax {

namespace {

// The console runs the control handler on a thread of its own; the flag is all it touches
// besides the hand-back at a close or log-off.
volatile SignalFlag break_noted = 0;
const TerminalSignalResponses* terminal = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // Ctrl-Break is a key of its own on a PC keyboard: both are the PC's Ctrl-Break.
      break_noted = 1;
      return TRUE;
    default:
      // The console window closes, or the user logs off: the process ends after this, with
      // what the output files hold written out and the console's modes given back first.
      FlushOutputFilesUnchecked();
      if (terminal != nullptr) terminal->hand_back();
      return FALSE;
  }
}

}  // namespace

void InterruptsStart(const TerminalSignalResponses* responses) {
  break_noted = 0;
  terminal = responses;
  static bool installed = false;
  if (!installed) installed = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
}

void InterruptsStartDetached() { break_noted = 0; }

// Only the console's control events are answered here; the host keeps every signal.
void LeaveEndingSignalsToHost() {}

// The console's events come on a thread of their own and are not held off; a flush that one
// meets halfway may be written twice at the close of the window.
void HoldEndingSignals() {}
void ReleaseEndingSignals() {}

bool BreakNoted() { return break_noted != 0; }
void ClearBreak() { break_noted = 0; }
void NoteBreakForTest() { break_noted = 1; }

}  // namespace morax

// The signals the program answers. Ctrl-C (SIGINT) is noted as Ctrl-Break, to be acted on
// at the next console output or key read. A signal that ends the program (SIGTERM, SIGHUP, a
// fault such as SIGSEGV, ...) first writes out what the output files hold and hands the
// terminal back, then does its default; their handlers run on a stack of their own, so a
// stack overflow does all that too. Ctrl-Z hands the terminal back for the stop and takes it
// again on continuing. A resize is noted for the next refresh. A reader of the output that
// went away stops nothing.
#ifndef MORAX_PLATFORM_INTERRUPTS_H_
#define MORAX_PLATFORM_INTERRUPTS_H_

#include <csignal>

namespace morax {

// A flag that a signal handler sets and the program reads.
using SignalFlag = volatile std::sig_atomic_t;

// What the layer that owns the terminal does for the signals; each is async-signal-safe.
struct TerminalSignalResponses {
  void (*hand_back)();  // the terminal as it was at start, before the program ends
  void (*suspend)();    // the same, for a stop
  void (*resume)();     // the program's modes again, on continuing
  void (*resized)();    // note it for the next refresh
};

// Answers Ctrl-C and a reader of the output that went away; with responses, also the
// signals that end or stop the program and the resize. REQUIRES: responses, when given,
// outlive the program's run.
void InterruptsStart(const TerminalSignalResponses* responses);
// For a host process that answers the ending signals itself, a fuzzing engine with its
// timeouts and crash reports: InterruptsStart then leaves those signals to it.
void LeaveEndingSignalsToHost();
// Installs nothing; only forgets a noted Ctrl-C.
void InterruptsStartDetached();

// Between the two, the signals that end the program wait: for a stretch that such a signal
// must not cut in two. REQUIRES: not nested.
void HoldEndingSignals();
void ReleaseEndingSignals();

bool BreakNoted();
void ClearBreak();
void NoteBreakForTest();

}  // namespace morax

#endif  // MORAX_PLATFORM_INTERRUPTS_H_

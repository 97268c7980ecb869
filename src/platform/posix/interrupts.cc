#include "platform/interrupts.h"

#include <signal.h>

#include <cerrno>
#include <cstddef>

#include "platform/output_file.h"

namespace morax {

namespace {

volatile sig_atomic_t break_noted = 0;
const TerminalSignalResponses* terminal = nullptr;
bool ending_signals_to_host = false;

// The handlers of the fault signals run here: a stack overflow leaves no room on the
// program's own stack to give the terminal back. Static, so that nothing has to be allocated
// for it; ample for the handlers, which write the output files' buffers and one fixed-size
// text.
constexpr size_t kSignalStackBytes = 64 * 1024;
alignas(16) char signal_stack[kSignalStackBytes];

void InstallSignalStack() {
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

void InstallHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void OnInterrupt(int) { break_noted = 1; }

void OnResize(int) { terminal->resized(); }

constexpr int kEndingSignals[] = {SIGHUP, SIGTERM, SIGQUIT, SIGABRT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

sigset_t mask_before_hold;

void OnFatalSignal(int signal_number) {
  FlushOutputFilesUnchecked();
  if (terminal != nullptr) terminal->hand_back();
  // Installed to reset itself: raised again, the signal does its default once the handler
  // returns (or at once, where it is not blocked meanwhile).
  raise(signal_number);
}

void OnStop(int) {
  const int saved_errno = errno;
  terminal->suspend();
  InstallHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until continued
  InstallHandler(SIGTSTP, OnStop, 0);
  terminal->resume();
  errno = saved_errno;
}

}  // namespace

void InterruptsStart(const TerminalSignalResponses* responses) {
  break_noted = 0;
  if (responses == nullptr) {
    // After a start with a terminal, its stop and resize handlers must not outlive it.
    InstallHandler(SIGTSTP, SIG_DFL, 0);
    InstallHandler(SIGWINCH, SIG_DFL, 0);
  }
  terminal = responses;
  // No SA_RESTART: a Ctrl-C must break a wait for a key.
  InstallHandler(SIGINT, OnInterrupt, 0);
  InstallHandler(SIGPIPE, SIG_IGN, 0);
  // The ending signals are answered also without a terminal: the output files are written
  // out first.
  InstallSignalStack();
  for (int signal_number : kEndingSignals) {
    if (!ending_signals_to_host) {
      InstallHandler(signal_number, OnFatalSignal, SA_RESETHAND | SA_ONSTACK);
    }
  }
  if (terminal == nullptr) return;
  InstallHandler(SIGTSTP, OnStop, 0);
  InstallHandler(SIGWINCH, OnResize, SA_RESTART);
}

void InterruptsStartDetached() { break_noted = 0; }

void LeaveEndingSignalsToHost() { ending_signals_to_host = true; }

void HoldEndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal_number : kEndingSignals) sigaddset(&ending, signal_number);
  sigprocmask(SIG_BLOCK, &ending, &mask_before_hold);
}

void ReleaseEndingSignals() { sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr); }

bool BreakNoted() { return break_noted != 0; }
void ClearBreak() { break_noted = 0; }
void NoteBreakForTest() { break_noted = 1; }

}  // namespace morax

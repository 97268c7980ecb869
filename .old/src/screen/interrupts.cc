#include "screen/interrupts.h"

#include <signal.h>

#include <cerrno>

#include "screen/display.h"

namespace morax {

namespace {

volatile sig_atomic_t break_noted = 0;

void InstallHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void OnInterrupt(int) { break_noted = 1; }

void OnResize(int) { DisplayNoteResize(); }

void OnFatalSignal(int signal_number) {
  DisplayRestoreModes();
  // Installed to reset itself: raised again, the signal does its default once the handler
  // returns (or at once, where it is not blocked meanwhile).
  raise(signal_number);
}

void OnStop(int) {
  const int saved_errno = errno;
  DisplaySuspend();
  InstallHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until continued
  InstallHandler(SIGTSTP, OnStop, 0);
  DisplayResume();
  errno = saved_errno;
}

}  // namespace

void InterruptsStart() {
  break_noted = 0;
  // No SA_RESTART: a Ctrl-C must break a wait for a key.
  InstallHandler(SIGINT, OnInterrupt, 0);
  InstallHandler(SIGPIPE, SIG_IGN, 0);
  if (!DisplayChangesTerminalModes()) return;
  constexpr int kEndingSignals[] = {SIGHUP, SIGTERM, SIGQUIT, SIGABRT, SIGSEGV,
                                    SIGBUS, SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,
                                    SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
  for (int signal_number : kEndingSignals) {
    InstallHandler(signal_number, OnFatalSignal, SA_RESETHAND);
  }
  InstallHandler(SIGTSTP, OnStop, 0);
  InstallHandler(SIGWINCH, OnResize, SA_RESTART);
}

void InterruptsStartDetached() { break_noted = 0; }

bool BreakNoted() { return break_noted != 0; }
void ClearBreak() { break_noted = 0; }
void NoteBreakForTest() { break_noted = 1; }

}  // namespace morax

#include "platform/interrupts.h"

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace morax {
namespace {

SignalFlag resizes = 0;

void Nothing() {}
void NoteResize() { resizes = resizes + 1; }

constexpr TerminalSignalResponses kCountingResizes = {Nothing, Nothing, Nothing, NoteResize};

// Tests run many starts in one process: a start without a terminal after one with it must
// leave no handler that answers for the terminal that is gone.
TEST(InterruptsTest, AStartWithoutATerminalDropsTheTerminalsHandlers) {
  EXPECT_EXIT(
      {
        InterruptsStart(&kCountingResizes);
        std::raise(SIGWINCH);
        if (resizes != 1) std::_Exit(1);
        InterruptsStart(nullptr);
        std::raise(SIGWINCH);
        std::_Exit(resizes == 1 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

SignalFlag host_alarms = 0;
void HostAlarm(int) { host_alarms = host_alarms + 1; }

// A fuzzing engine times its units out with SIGALRM and reports crashes from SIGSEGV and
// SIGABRT: a run of the program inside it must leave the engine's handlers where they are.
TEST(InterruptsTest, EndingSignalsLeftToTheHostKeepTheHostsHandlers) {
  EXPECT_EXIT(
      {
        std::signal(SIGALRM, HostAlarm);
        LeaveEndingSignalsToHost();
        InterruptsStart(nullptr);
        std::raise(SIGALRM);
        std::raise(SIGALRM);
        std::_Exit(host_alarms == 2 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morax

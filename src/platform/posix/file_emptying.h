// Empties replaced files beside the program. Cutting a file of some megabytes to nothing makes
// the file system free every block of it, which takes milliseconds (several where freed blocks
// are discarded on the device at once): a run that replaces the last run's extract and GED.LOG
// need not wait for that before it reads its input.
//
// Promises:
//  - a file handed to StartEmptying is empty once AwaitEmptying for its descriptor returns;
//    the caller waits so before every other use of the descriptor, its close included, so no
//    byte is written to the file before it is empty and no emptying outlives its descriptor;
//  - a run stopped at any moment leaves the file as it was or empty, never old bytes behind
//    new ones;
//  - the waiting is async-signal-safe, so the ways out of the program can write their last
//    bytes from a signal handler or an exit hook;
//  - the emptying runs with every signal blocked, so signals keep reaching the program's own
//    thread.
#ifndef MORAX_PLATFORM_POSIX_FILE_EMPTYING_H_
#define MORAX_PLATFORM_POSIX_FILE_EMPTYING_H_

#include <cstdint>

namespace morax {

// Below this size a file is emptied at once: starting a thread would cost more than it saves.
constexpr int64_t kEmptyBesideFromBytes = 1024 * 1024;

// Empties the file open for writing on fd as O_TRUNC would have at its opening: a regular file
// of kEmptyBesideFromBytes or more beside the program, a smaller one at once, a device or a
// pipe not at all. Answers 0, or the errno of a failure found at once.
// REQUIRES: no emptying of fd under way.
int EmptyForReplacing(int fd);
// Waits for fd's emptying if one is under way, and answers 0 or the errno of its failure
// (once; later calls answer 0). Cheap where none is under way. Async-signal-safe.
int AwaitEmptying(int fd) noexcept;
// True while fd's emptying is still under way: a use of fd now would wait.
bool EmptyingUnderWay(int fd);

}  // namespace morax

#endif  // MORAX_PLATFORM_POSIX_FILE_EMPTYING_H_

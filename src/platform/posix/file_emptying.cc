#include "platform/posix/file_emptying.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>

namespace morax {

namespace {

// The extract and GED.LOG, with room to spare. A slot is taken by the program's thread only;
// a waiter, which may be a signal handler on that thread, frees it.
constexpr int kMostEmptyings = 4;

struct Emptying {
  std::atomic<int> fd{-1};  // published once the thread runs; -1 for a free slot
  int target = -1;          // the descriptor the thread empties
  int error = 0;            // the thread's errno, valid once done
  std::atomic<bool> done{false};
};

Emptying emptyings[kMostEmptyings];
std::atomic<int> under_way{0};

// Room for ftruncate and the thread's own start; a few pages of it are ever touched.
constexpr size_t kStackBytes = 256 * 1024;

int EmptyNow(int fd) {
  int result;
  do {
    result = ftruncate(fd, 0);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

void* Empty(void* slot) {
  Emptying& emptying = *static_cast<Emptying*>(slot);
  emptying.error = EmptyNow(emptying.target);
  emptying.done.store(true, std::memory_order_release);
  return nullptr;
}

bool StartThread(Emptying& slot) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, std::max<size_t>(PTHREAD_STACK_MIN, kStackBytes));
  // The thread takes the mask of the one that starts it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, Empty, &slot) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  return started;
}

Emptying* Find(int fd) {
  if (under_way.load(std::memory_order_acquire) == 0) return nullptr;
  for (Emptying& slot : emptyings) {
    if (slot.fd.load(std::memory_order_acquire) == fd) return &slot;
  }
  return nullptr;
}

void Pause() {
  const timespec a_moment = {0, 20 * 1000};
  nanosleep(&a_moment, nullptr);
}

// Answers false where no slot or no thread is to be had.
bool StartEmptying(int fd) {
  for (Emptying& slot : emptyings) {
    if (slot.fd.load(std::memory_order_acquire) != -1) continue;
    slot.target = fd;
    slot.error = 0;
    slot.done.store(false, std::memory_order_relaxed);
    if (!StartThread(slot)) return false;
    // Published only now: a way out that comes before finds the file's buffer still empty,
    // and must not wait for a thread that was never started.
    under_way.fetch_add(1, std::memory_order_relaxed);
    slot.fd.store(fd, std::memory_order_release);
    return true;
  }
  return false;
}

}  // namespace

int EmptyForReplacing(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return errno;
  if (!S_ISREG(status.st_mode) || status.st_size == 0) return 0;
  if (status.st_size >= kEmptyBesideFromBytes && StartEmptying(fd)) return 0;
  return EmptyNow(fd);
}

int AwaitEmptying(int fd) noexcept {
  Emptying* slot = Find(fd);
  if (slot == nullptr) return 0;
  while (!slot->done.load(std::memory_order_acquire)) Pause();
  const int error = slot->error;
  // A signal handler that interrupted this wait may have freed the slot already.
  int mine = fd;
  if (!slot->fd.compare_exchange_strong(mine, -1)) return 0;
  under_way.fetch_sub(1, std::memory_order_release);
  return error;
}

bool EmptyingUnderWay(int fd) {
  const Emptying* slot = Find(fd);
  return slot != nullptr && !slot->done.load(std::memory_order_acquire);
}

}  // namespace morax

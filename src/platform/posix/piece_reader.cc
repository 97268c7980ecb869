#include "platform/piece_reader.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/file_operation.h"

namespace morax {

namespace {

// While the program works on one piece the thread reads up to three ahead: a piece is read in
// about half the time the program works on it, so more would only take memory.
constexpr uint32_t kPieces = 4;
// A thread that found every piece in use sleeps until this many are free again, so that each
// wakeup it costs the program buys more than one read.
constexpr uint32_t kWakeRoom = 2;
// How long either side waits for the other before it sleeps. A piece is read in about ten
// microseconds and worked on in twenty or more, and a sleep with its wakeup costs about as
// much as that, the wakeup on the program's thread: a wait a little longer than a piece
// takes spares most of them.
constexpr auto kShortWait = std::chrono::microseconds(30);
// Room for a read and the thread's own start; a few pages of it are ever touched.
constexpr size_t kStackBytes = 256 * 1024;

// The pieces with what both threads share of them.
struct Ring {
  // Each piece begins a cache line. Where it does not, the system's copy into it stores
  // across two lines at a time, each of which the program's thread has read and must give
  // back: the reading took twice as long.
  alignas(64) uint8_t pieces[kPieces][PieceReader::kPieceBytes];
  // What the read of each piece answered: its bytes, or -1 with the thread's errno.
  std::ptrdiff_t got[kPieces];
  int error[kPieces];
  ProgramFile* file = nullptr;
  // ProgramFile's own read, which only PieceReader may call.
  std::ptrdiff_t (*read)(ProgramFile& file, void* buffer, size_t n) = nullptr;

  // The program's side.
  bool ahead = false;    // the thread reads the pieces; else Take reads them itself
  bool running = false;  // the thread is started and not yet joined
  pthread_t thread{};
  uint32_t taken = 0;

  // Shared: piece i lies in pieces[i % kPieces] once filled > i, until released > i.
  std::atomic<uint32_t> filled{0};
  std::atomic<uint32_t> released{0};
  std::atomic<bool> stopping{false};
  // Who sleeps on wake; the other wakes it only then, so that a handing over costs no
  // system call while both are busy.
  std::atomic<bool> reader_sleeps{false};
  std::atomic<bool> program_sleeps{false};
  std::mutex mutex;
  std::condition_variable wake;
};

// Asks until the answer is yes or the short wait is over; the last answer.
template <typename Condition>
bool HoldsWithinShortWait(Condition holds) {
  const auto until = std::chrono::steady_clock::now() + kShortWait;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= until) return holds();
  }
  return true;
}

void Wake(Ring& s) {
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.wake.notify_all();
}

bool HasRoomToWakeFor(const Ring& s, uint32_t piece) {
  return piece - s.released.load() <= kPieces - kWakeRoom;
}

// False once the reading is to stop.
bool AwaitRoom(Ring& s, uint32_t piece) {
  const auto room = [&] { return s.stopping.load() || piece - s.released.load() < kPieces; };
  if (HoldsWithinShortWait(room)) return !s.stopping.load();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.reader_sleeps.store(true);
  s.wake.wait(lock, [&] { return s.stopping.load() || HasRoomToWakeFor(s, piece); });
  s.reader_sleeps.store(false);
  return !s.stopping.load();
}

void* ReadAhead(void* ring) {
  Ring& s = *static_cast<Ring*>(ring);
  for (uint32_t piece = 0; AwaitRoom(s, piece); ++piece) {
    const uint32_t slot = piece % kPieces;
    s.got[slot] = s.read(*s.file, s.pieces[slot], PieceReader::kPieceBytes);
    s.error[slot] = s.got[slot] < 0 ? errno : 0;
    s.filled.store(piece + 1);
    if (s.program_sleeps.load()) Wake(s);
    // The end of the file, or a failure, which ends the program when its piece is taken.
    if (s.got[slot] <= 0) break;
  }
  return nullptr;
}

// With one processor the thread's reads could not overlap the program's work, only take
// turns with it, and each side's short wait would hold up the other.
bool MayRunOnSeveralProcessors() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  return sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) > 1;
}

bool StartThread(Ring& s) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, std::max<size_t>(PTHREAD_STACK_MIN, kStackBytes));
  // Every signal is the program's: the thread takes the mask of the one that starts it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const bool started = pthread_create(&s.thread, &attributes, ReadAhead, &s) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  return started;
}

void AwaitPiece(Ring& s, uint32_t piece) {
  const auto ready = [&] { return s.filled.load() > piece; };
  if (HoldsWithinShortWait(ready)) return;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.program_sleeps.store(true);
  s.wake.wait(lock, ready);
  s.program_sleeps.store(false);
}

}  // namespace

struct PieceReader::State : Ring {};

PieceReader::PieceReader() = default;

PieceReader::~PieceReader() { Stop(); }

bool PieceReader::Start(ProgramFile& file) {
  if (!tried_allocation_) {
    tried_allocation_ = true;
    state_.reset(new (std::nothrow) State);
  }
  if (state_ == nullptr) return false;
  file_ = &file;
  Ring& s = *state_;
  s.file = &file;
  s.read = [](ProgramFile& input, void* buffer, size_t n) { return input.SystemRead(buffer, n); };
  s.taken = 0;
  s.filled.store(0);
  s.released.store(0);
  s.stopping.store(false);
  // A pipe or a terminal may hold a read for ever, and a stop must not wait for one.
  struct stat status;
  const bool regular =
      fstat(static_cast<int>(file.fd_), &status) == 0 && S_ISREG(status.st_mode);
  s.ahead = s.running = regular && MayRunOnSeveralProcessors() && StartThread(s);
  return true;
}

std::span<const uint8_t> PieceReader::Take() {
  Ring& s = *state_;
  if (!s.ahead) {
    const size_t got = file_->ReadSome(s.pieces[0], kPieceBytes);
    return {s.pieces[0], got};
  }
  if (InjectedFileFailure()) FailFileOperation(kReading, file_->path());
  const uint32_t piece = s.taken++;
  // The piece taken before is done with.
  s.released.store(piece);
  if (s.reader_sleeps.load() && HasRoomToWakeFor(s, s.filled.load())) Wake(s);
  AwaitPiece(s, piece);
  const uint32_t slot = piece % kPieces;
  if (s.got[slot] < 0) {
    errno = s.error[slot];
    FailFileOperation(kReading, file_->path());
  }
  // The thread has stopped at the end: what is asked after it is read anew.
  if (s.got[slot] == 0) s.ahead = false;
  return {s.pieces[slot], static_cast<size_t>(s.got[slot])};
}

void PieceReader::Stop() {
  if (file_ == nullptr) return;
  Ring& s = *state_;
  if (s.running) {
    s.stopping.store(true);
    Wake(s);
    pthread_join(s.thread, nullptr);
    s.running = false;
  }
  s.ahead = false;
  file_ = nullptr;
}

}  // namespace morax

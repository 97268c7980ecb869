#include "platform/output_file.h"

#include <cstdlib>
#include <cstring>

#include "platform/interrupts.h"

namespace morax {

namespace {

// The extract and GED.LOG, with room to spare; slots are taken and freed without locks, so a
// signal handler can walk them at any moment.
constexpr int kMostOpenFiles = 4;
std::atomic<OutputFile*> open_files[kMostOpenFiles];

void Register(OutputFile* file) {
  for (std::atomic<OutputFile*>& slot : open_files) {
    OutputFile* empty = nullptr;
    if (slot.compare_exchange_strong(empty, file)) return;
  }
  std::abort();  // more output files than the program has
}

void Unregister(OutputFile* file) {
  for (std::atomic<OutputFile*>& slot : open_files) {
    OutputFile* mine = file;
    slot.compare_exchange_strong(mine, nullptr);
  }
}

// A process that ends through exit() (from anywhere, with the stack's files still open)
// writes what is left too.
void FlushAtExitOnce() {
  static const bool registered = std::atexit(FlushOutputFilesUnchecked) == 0;
  (void)registered;
}

}  // namespace

OutputFile::~OutputFile() {
  if (!is_open()) return;
  FlushUnchecked();
  Unregister(this);
}

void OutputFile::Create(const std::string& path) {
  file_.Create(path);
  Opened();
}

bool OutputFile::TryCreate(const std::string& path) {
  if (!file_.TryCreate(path)) return false;
  Opened();
  return true;
}

void OutputFile::Opened() {
  if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  size_.store(0);
  FlushAtExitOnce();
  Register(this);
}

void OutputFile::Write(std::string_view bytes) {
  size_t size = size_.load(std::memory_order_relaxed);
  if (bytes.size() > kBufferBytes - size) {
    Flush();
    size = 0;
    if (bytes.size() > kBufferBytes) {  // too large to buffer at all: it goes as it is
      file_.Write(bytes);
      return;
    }
  }
  std::memcpy(buffer_.get() + size, bytes.data(), bytes.size());
  size_.store(size + bytes.size(), std::memory_order_release);
}

char* OutputFile::ReserveAfterFlush() {
  Flush();
  return buffer_.get();
}

void OutputFile::Flush() {
  const size_t size = size_.load(std::memory_order_relaxed);
  if (size == 0) return;
  // A signal that ends the program while the bytes are on their way would find them neither
  // in the buffer nor surely in the file; it waits until they are in the file. They are
  // taken out first: a failure stops the program, whose way out must not write them again.
  HoldEndingSignals();
  size_.store(0, std::memory_order_relaxed);
  file_.Write(buffer_.get(), size);
  ReleaseEndingSignals();
}

void OutputFile::FlushUnlessBeingEmptied() {
  if (!file_.BeingEmptied()) Flush();
}

void OutputFile::Close() {
  Flush();
  Unregister(this);
  file_.Close();
}

void OutputFile::FlushUnchecked() {
  const size_t size = size_.exchange(0);
  if (size != 0) file_.WriteUnchecked(buffer_.get(), size);
}

void FlushOutputFiles() {
  for (std::atomic<OutputFile*>& slot : open_files) {
    if (OutputFile* file = slot.load()) file->Flush();
  }
}

void FlushOutputFilesAtProgress() {
  for (std::atomic<OutputFile*>& slot : open_files) {
    if (OutputFile* file = slot.load()) file->FlushUnlessBeingEmptied();
  }
}

void FlushOutputFilesUnchecked() {
  for (std::atomic<OutputFile*>& slot : open_files) {
    if (OutputFile* file = slot.load()) file->FlushUnchecked();
  }
}

}  // namespace morax

// A file the program writes from start to end (the extract, GED.LOG), through a 64 KiB buffer
// of its own outside the program's heap, so that a run makes one system call per 64 KiB
// rather than one per line. Nothing a line-at-a-time writer would have kept is lost:
//  - FlushOutputFiles writes out every open one; the program calls it wherever it shows
//    something a user may act on (each change of the progress figure, before a box, at
//    Ctrl-Break), and a flush that fails is that file's failed write, with its run-time error
//    report and status, as a line's own write would have been. At a change of the progress
//    figure only, a file whose old contents are still being emptied keeps its bytes until a
//    later flush: within the first milliseconds of a run that replaces a large file;
//  - the program's every way out (EndProgram, StopWithReport, the end of the process, a
//    signal that ends it) writes what is left, without testing: a stop is then under way and
//    its own report stands. Only SIGKILL and a power cut lose buffered lines.
// The file counts as one operation for the fault injection at each flush, not at each write.
#ifndef MORAX_PLATFORM_OUTPUT_FILE_H_
#define MORAX_PLATFORM_OUTPUT_FILE_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/program_file.h"

namespace morax {

class OutputFile {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;

  OutputFile() = default;
  // Writes what is left without testing and closes, as a way out of the program would.
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file anew, empty (an existing one is replaced); a failure stops the program.
  void Create(const std::string& path);
  // The same, but a failure is answered, not stopped on.
  bool TryCreate(const std::string& path);

  // Appends the bytes; the buffer is written out first when they do not fit.
  void Write(std::string_view bytes);
  // Room for bytes at the buffer's end, written out first when they do not fit, as Write
  // does: a caller builds the bytes there in place, and they join the file only at Commit,
  // whole. REQUIRES: bytes <= kBufferBytes; Commit with at most bytes before any other use.
  char* Reserve(size_t bytes) {
    char* const room = ReserveInBuffer(bytes);
    return room != nullptr ? room : ReserveAfterFlush();
  }
  // The same where the buffer has the room as it is, with no write; nullptr where it has not.
  char* ReserveInBuffer(size_t bytes) {
    const size_t size = size_.load(std::memory_order_relaxed);
    if (bytes > kBufferBytes - size) return nullptr;
    return buffer_.get() + size;
  }
  void Commit(size_t bytes) {
    size_.store(size_.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
  }
  // Writes the buffered bytes with one write of the file.
  void Flush();
  // The same, unless the file that Create replaced is still being emptied: the bytes then
  // wait in the buffer for a later flush, the close or a way out, which all write them.
  void FlushUnlessBeingEmptied();
  // Flushes, then closes the file.
  void Close();

  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return file_.path(); }

  // For the ways out of the program: async-signal-safe, untested, uncounted.
  void FlushUnchecked();

 private:
  void Opened();
  // Reserve where the bytes do not fit.
  char* ReserveAfterFlush();

  ProgramFile file_;
  std::unique_ptr<char[]> buffer_;
  // Raised only after the bytes are in the buffer, so that a signal handler that writes the
  // buffer out never sees half an entry.
  std::atomic<size_t> size_{0};
};

// Flushes every open output file; a failure stops the program with its run-time error.
void FlushOutputFiles();
// The same for the progress figure, which need not wait a moment for a file still being
// emptied (OutputFile::FlushUnlessBeingEmptied).
void FlushOutputFilesAtProgress();
// The same without testing or counting, for a program that is ending; async-signal-safe.
void FlushOutputFilesUnchecked();

}  // namespace morax

#endif  // MORAX_PLATFORM_OUTPUT_FILE_H_

// The program's files: the input, the extract, GED.LOG, KVSWAP.TMP and SCREEN.SCR. Every
// operation is tested at once; a failure (a short read or write included) ends the program
// with the one-line run-time error report and the error number as exit status.
#ifndef MORAX_PLATFORM_PROGRAM_FILE_H_
#define MORAX_PLATFORM_PROGRAM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morax {

class ProgramFile {
 public:
  ProgramFile() = default;
  ~ProgramFile();  // closes without testing; the program closes its files explicitly

  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;

  // Opens an existing file for reading.
  void OpenForReading(const std::string& path);
  // Creates the file anew, empty, for writing (an existing one is replaced). A large file that
  // is replaced may still be being emptied when this returns; every later use of the file
  // waits for that first.
  void Create(const std::string& path);
  // The same, but a failure is answered, not stopped on.
  bool TryCreate(const std::string& path);
  // Creates anew, empty, for reading and writing.
  void CreateForUpdate(const std::string& path);

  // Reads up to n bytes; answers how many (0 at the end).
  size_t ReadSome(void* buffer, size_t n);
  // Reads exactly n bytes; fewer is a failure.
  void ReadExactly(void* buffer, size_t n);
  void Write(const void* data, size_t n);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Writes as far as the system lets, neither counted nor tested nor stopped on: for the last
  // bytes of a program that is ending. Async-signal-safe.
  void WriteUnchecked(const void* data, size_t n) noexcept;
  void Seek(int64_t offset);
  int64_t Size();
  void Close();
  bool is_open() const { return fd_ != -1; }
  // True while the file that Create replaced is still being emptied: a write now would wait.
  bool BeingEmptied() const;
  const std::string& path() const { return path_; }

  // Deletes a file; its absence is a failure.
  static void Delete(const std::string& path);
  // The presence test of the input: a name that opens for reading and is not a directory.
  static bool CanOpenForReading(const std::string& path);
  // True when the two names are one file: the same device and inode where a file exists,
  // the same resolved path where it does not yet.
  static bool SameFile(const std::string& a, const std::string& b);

 private:
  // Reads the input ahead of the program on a thread of its own, through SystemRead: the
  // count and the test of such a read come when its piece is taken.
  friend class PieceReader;

  // read and write, at the position a Seek noted when there is one.
  std::ptrdiff_t SystemRead(void* buffer, size_t n);
  std::ptrdiff_t SystemWrite(const void* data, size_t n);

  // The system's descriptor (POSIX) or HANDLE (Windows) of the open file; -1 when closed.
  intptr_t fd_ = -1;
  int64_t position_ = -1;  // where the next transfer goes, from the first Seek on
  std::string path_;
};

// The run-time error stop: reports "Körfel <n> vid <operation> av <path>" through the
// program exit's report hook (in code page 437) and ends the program with n as status (never 0).
[[noreturn]] void RunTimeError(int error_number, std::string_view operation,
                               std::string_view path);
// The stop for a file that is not to be opened: error 22 (an invalid argument) at opening.
[[noreturn]] void RefuseOpening(const std::string& path);

// Fault injection for the test build: the n-th file operation from now on (1-based) fails
// as if the device had reported EIO. 0 switches it off.
void FailFileOperationForTest(long n);
long FileOperationCountForTest();

}  // namespace morax

#endif  // MORAX_PLATFORM_PROGRAM_FILE_H_

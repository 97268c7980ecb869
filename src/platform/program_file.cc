/*
 * Moves bytes to and from an open file and turns a failed transfer into the end of the program.
 * The tested reads and writes first ask for an injected failure; ReadExactly and Write then loop,
 * since one system call may move fewer bytes than asked. RunTimeError words the report, has it
 * noted and stops through the program exit.
 */
#include "platform/program_file.h"

#include <cstddef>
#include <string>

#include "platform/file_operation.h"
#include "platform/program_exit.h"
#include "text/cp437.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

long operations_done = 0;
long failing_operation = 0;  // 0: none

}  // namespace

bool FileOperationFailsForTest() {
  ++operations_done;
  if (failing_operation != 0 && operations_done == failing_operation) {
    // Disarmed on the hit, so that one request makes one operation fail.
    failing_operation = 0;
    return true;
  }
  return false;
}

size_t ProgramFile::ReadSome(void* buffer, size_t n) {
  if (InjectedFileFailure()) FailFileOperation(kReading, path_);
  const std::ptrdiff_t got = SystemRead(buffer, n);
  // A count of 0 is the end of the file and goes back to the caller; only a negative count stops
  // the program.
  if (got < 0) FailFileOperation(kReading, path_);
  return static_cast<size_t>(got);
}

void ProgramFile::ReadExactly(void* buffer, size_t n) {
  if (InjectedFileFailure()) FailFileOperation(kReading, path_);
  char* at = static_cast<char*>(buffer);
  while (n > 0) {
    const std::ptrdiff_t got = SystemRead(at, n);
    if (got <= 0) {
      if (got == 0) NoteShortTransfer();  // the file ended before the record did
      FailFileOperation(kReading, path_);
    }
    at += got;
    n -= static_cast<size_t>(got);
  }
}

void ProgramFile::Write(const void* data, size_t n) {
  if (InjectedFileFailure()) FailFileOperation(kWriting, path_);
  const char* at = static_cast<const char*>(data);
  while (n > 0) {
    const std::ptrdiff_t written = SystemWrite(at, n);
    if (written <= 0) {
      // Zero bytes written would keep this loop going without progress, so it counts as a failure
      // too.
      if (written == 0) NoteShortTransfer();
      FailFileOperation(kWriting, path_);
    }
    at += written;
    n -= static_cast<size_t>(written);
  }
}

void ProgramFile::WriteUnchecked(const void* data, size_t n) noexcept {
  const char* at = static_cast<const char*>(data);
  while (n > 0 && is_open()) {
    const std::ptrdiff_t written = SystemWrite(at, n);
    if (written <= 0) return;
    at += written;
    n -= static_cast<size_t>(written);
  }
}

void RunTimeError(int error_number, std::string_view operation, std::string_view path) {
  // An exit status is one byte on a POSIX system, and Wine hands a Windows program's status
  // on as one: the number is kept within it (and never 0, which would read as success).
  const int n = error_number < 1 ? 1 : error_number > 255 ? 255 : error_number;
  std::string report = "K\x94rfel ";
  report += IntToStr(n);
  report += " vid ";
  report += operation;
  report += " av ";
  report += Utf8ToCp437(path);
  // Noted before it is shown, since StopWithReport does not return.
  NoteStop(StopCause::kRunTimeError, report, path);
  StopWithReport(report, ReportPlace::kOwnLine, n);
}

void FailFileOperationForTest(long n) {
  // Kept as an absolute count: with 10 operations done, n = 3 stores 13, and the 13th fails.
  failing_operation = n > 0 ? operations_done + n : 0;
}

long FileOperationCountForTest() { return operations_done; }

}  // namespace morax

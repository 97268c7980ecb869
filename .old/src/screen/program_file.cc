#include "screen/program_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "screen/console_output.h"
#include "screen/cp437.h"
#include "screen/program_exit.h"

namespace morax {

namespace {

// The words of the run-time error report, in code page 437.
constexpr std::string_view kOpening = "\x94ppning";
constexpr std::string_view kCreating = "skapande";
constexpr std::string_view kReading = "l\x84sning";
constexpr std::string_view kWriting = "skrivning";
constexpr std::string_view kPositioning = "positionering";
constexpr std::string_view kClosing = "st\x84ngning";
constexpr std::string_view kDeleting = "borttagning";
constexpr std::string_view kMeasuring = "storleksm\x84tning";

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask

long operations_done = 0;
long failing_operation = 0;  // 0: none

// Counts one file operation; true when the fault injection makes this one fail.
bool InjectedFailure() {
  ++operations_done;
  if (failing_operation != 0 && operations_done == failing_operation) {
    failing_operation = 0;
    errno = EIO;
    return true;
  }
  return false;
}

[[noreturn]] void Fail(std::string_view operation, const std::string& path) {
  RunTimeError(errno != 0 ? errno : EIO, operation, path);
}

// An open for reading does not wait: a named pipe that no program writes to would hold it
// for ever. Once open, the file reads as usual (waiting for bytes); a pipe is then found out
// by its size.
int OpenWithoutWaiting(const std::string& path, int flags) {
  const int no_wait = (flags & O_ACCMODE) == O_RDONLY ? O_NONBLOCK : 0;
  int fd;
  do {
    fd = open(path.c_str(), flags | no_wait | O_CLOEXEC, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && no_wait != 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenCounted(const std::string& path, int flags) {
  if (InjectedFailure()) return -1;
  return OpenWithoutWaiting(path, flags);
}

// How many symbolic links a name may pass through before it counts as resolved.
constexpr int kLinkDepth = 16;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The absolute form of a path whose last part may not exist: its directory resolved, and a
// link that points at nothing yet followed to the name it would create.
std::string ResolvedPath(const std::string& path, int depth = 0) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  struct stat status;
  if (depth < kLinkDepth && lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length > 0) {
      const std::string link(target, static_cast<size_t>(length));
      return ResolvedPath(link.front() == '/' ? link : DirectoryOf(path) + "/" + link,
                          depth + 1);
    }
  }
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (realpath(DirectoryOf(path).c_str(), resolved) == nullptr) return path;
  std::string result = resolved;
  if (result.back() != '/') result += '/';
  return result + name;
}

}  // namespace

ProgramFile::~ProgramFile() {
  if (fd_ >= 0) close(fd_);
}

void ProgramFile::OpenForReading(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, O_RDONLY);
  if (fd_ < 0) Fail(kOpening, path);
}

void ProgramFile::Create(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd_ < 0) Fail(kCreating, path);
}

bool ProgramFile::TryCreate(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, O_WRONLY | O_CREAT | O_TRUNC);
  return fd_ >= 0;
}

void ProgramFile::CreateForUpdate(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, O_RDWR | O_CREAT | O_TRUNC);
  if (fd_ < 0) Fail(kCreating, path);
}

ssize_t ProgramFile::SystemRead(void* buffer, size_t n) {
  if (position_ < 0) return read(fd_, buffer, n);
  const ssize_t got = pread(fd_, buffer, n, static_cast<off_t>(position_));
  if (got > 0) position_ += got;
  return got;
}

ssize_t ProgramFile::SystemWrite(const void* data, size_t n) {
  if (position_ < 0) return write(fd_, data, n);
  const ssize_t written = pwrite(fd_, data, n, static_cast<off_t>(position_));
  if (written > 0) position_ += written;
  return written;
}

size_t ProgramFile::ReadSome(void* buffer, size_t n) {
  if (InjectedFailure()) Fail(kReading, path_);
  ssize_t got;
  do {
    got = SystemRead(buffer, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) Fail(kReading, path_);
  return static_cast<size_t>(got);
}

void ProgramFile::ReadExactly(void* buffer, size_t n) {
  if (InjectedFailure()) Fail(kReading, path_);
  char* at = static_cast<char*>(buffer);
  while (n > 0) {
    const ssize_t got = SystemRead(at, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file ended before the record did
      Fail(kReading, path_);
    }
    at += got;
    n -= static_cast<size_t>(got);
  }
}

void ProgramFile::Write(const void* data, size_t n) {
  if (InjectedFailure()) Fail(kWriting, path_);
  const char* at = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t written = SystemWrite(at, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      Fail(kWriting, path_);
    }
    at += written;
    n -= static_cast<size_t>(written);
  }
}

// The position is only noted: the next read or write goes to it with pread or pwrite, one
// system call where a seek and a transfer would take two (every swap-file record costs both).
// From the first Seek on, all transfers of the file are positioned that way.
void ProgramFile::Seek(int64_t offset) {
  if (InjectedFailure()) Fail(kPositioning, path_);
  if (offset < 0) {
    errno = EINVAL;
    Fail(kPositioning, path_);
  }
  position_ = offset;
}

int64_t ProgramFile::Size() {
  struct stat status;
  if (InjectedFailure() || fstat(fd_, &status) != 0) Fail(kMeasuring, path_);
  // A pipe has no size, and what it gave cannot be read a second time.
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    errno = ESPIPE;
    Fail(kMeasuring, path_);
  }
  return static_cast<int64_t>(status.st_size);
}

void ProgramFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (InjectedFailure()) {
    if (fd >= 0) close(fd);
    errno = EIO;
    Fail(kClosing, path_);
  }
  if (close(fd) != 0 && errno != EINTR) Fail(kClosing, path_);
}

void ProgramFile::Delete(const std::string& path) {
  if (InjectedFailure() || unlink(path.c_str()) != 0) Fail(kDeleting, path);
}

bool ProgramFile::CanOpenForReading(const std::string& path) {
  // A question, not an operation that can fail: the fault injection does not count it.
  if (path.empty()) return false;
  const int fd = OpenWithoutWaiting(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat status;
  const bool directory = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
  close(fd);
  return !directory;
}

bool ProgramFile::SameFile(const std::string& a, const std::string& b) {
  struct stat status_a, status_b;
  const bool a_exists = stat(a.c_str(), &status_a) == 0;
  const bool b_exists = stat(b.c_str(), &status_b) == 0;
  if (a_exists && b_exists) {
    return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
  }
  return ResolvedPath(a) == ResolvedPath(b);
}

void RunTimeError(int error_number, std::string_view operation, std::string_view path) {
  const int n = error_number < 1 ? 1 : error_number > 255 ? 255 : error_number;
  // A failure can come while a box is up (a screen dump): its one-row text window would
  // scroll the report out of sight, so the report goes below everything on the whole screen.
  const TextWindow window = CurrentTextWindow();
  const bool whole_screen = window.left == 1 && window.top == 1 &&
                            window.right == kScreenColumns && window.bottom == kScreenRows;
  if (!whole_screen) {
    SetTextWindow({1, 1, kScreenColumns, kScreenRows});
    GoToXY(1, kScreenRows);
    ConsoleWrite("\r\n");
  } else if (CursorColumn() != 1) {
    // The report begins a line of its own, also after a progress figure.
    ConsoleWrite("\r\n");
  }
  std::string report = "K\x94rfel ";
  report += std::to_string(n);
  report += " vid ";
  report += operation;
  report += " av ";
  report += Utf8ToCp437(path);
  ConsoleWriteLine(report);
  EndProgram(n);
}

void FailFileOperationForTest(long n) {
  failing_operation = n > 0 ? operations_done + n : 0;
}

long FileOperationCountForTest() { return operations_done; }

}  // namespace morax

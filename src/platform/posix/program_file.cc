#include "platform/program_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error_numbers.h"
#include "platform/file_operation.h"
#include "platform/posix/file_emptying.h"

namespace morax {

const int kErrorNumberDeviceFault = EIO;
const int kErrorNumberIsDirectory = EISDIR;

bool InjectedFileFailure() {
  if (!FileOperationFailsForTest()) return false;
  errno = EIO;
  return true;
}

void NoteShortTransfer() { errno = EIO; }

void FailFileOperation(std::string_view operation, const std::string& path) {
  RunTimeError(errno != 0 ? errno : EIO, operation, path);
}

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask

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
  if (InjectedFileFailure()) return -1;
  return OpenWithoutWaiting(path, flags);
}

// Opens a file to be written anew: emptied as O_TRUNC would, but a large one beside the
// program (file_emptying.h).
int OpenReplacing(const std::string& path) {
  const int fd = OpenCounted(path, O_WRONLY | O_CREAT);
  if (fd < 0) return fd;
  const int error = EmptyForReplacing(fd);
  if (error == 0) return fd;
  close(fd);
  errno = error;
  return -1;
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
  if (fd_ < 0) return;
  AwaitEmptying(static_cast<int>(fd_));
  close(fd_);
}

void ProgramFile::OpenForReading(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, O_RDONLY);
  if (fd_ < 0) FailFileOperation(kOpening, path);
}

void ProgramFile::Create(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenReplacing(path);
  if (fd_ < 0) FailFileOperation(kCreating, path);
}

bool ProgramFile::TryCreate(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenReplacing(path);
  return fd_ >= 0;
}

void ProgramFile::CreateForUpdate(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, O_RDWR | O_CREAT | O_TRUNC);
  if (fd_ < 0) FailFileOperation(kCreating, path);
}

bool ProgramFile::BeingEmptied() const {
  return fd_ >= 0 && EmptyingUnderWay(static_cast<int>(fd_));
}

// A transfer that a signal broke off before it moved anything is made again.
std::ptrdiff_t ProgramFile::SystemRead(void* buffer, size_t n) {
  ssize_t got;
  do {
    got = position_ < 0 ? read(fd_, buffer, n)
                        : pread(fd_, buffer, n, static_cast<off_t>(position_));
  } while (got < 0 && errno == EINTR);
  if (got > 0 && position_ >= 0) position_ += got;
  return got;
}

std::ptrdiff_t ProgramFile::SystemWrite(const void* data, size_t n) {
  if (const int error = AwaitEmptying(static_cast<int>(fd_)); error != 0) {
    errno = error;
    return -1;
  }
  ssize_t written;
  do {
    written = position_ < 0 ? write(fd_, data, n)
                            : pwrite(fd_, data, n, static_cast<off_t>(position_));
  } while (written < 0 && errno == EINTR);
  if (written > 0 && position_ >= 0) position_ += written;
  return written;
}

// The position is only noted: the next read or write goes to it with pread or pwrite, one
// system call where a seek and a transfer would take two (every swap-file record costs both).
// From the first Seek on, all transfers of the file are positioned that way.
void ProgramFile::Seek(int64_t offset) {
  if (InjectedFileFailure()) FailFileOperation(kPositioning, path_);
  if (offset < 0) {
    errno = EINVAL;
    FailFileOperation(kPositioning, path_);
  }
  position_ = offset;
}

int64_t ProgramFile::Size() {
  if (const int error = AwaitEmptying(static_cast<int>(fd_)); error != 0) {
    errno = error;
    FailFileOperation(kMeasuring, path_);
  }
  struct stat status;
  if (InjectedFileFailure() || fstat(fd_, &status) != 0) FailFileOperation(kMeasuring, path_);
  // A pipe has no size, and what it gave cannot be read a second time.
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    errno = ESPIPE;
    FailFileOperation(kMeasuring, path_);
  }
  return static_cast<int64_t>(status.st_size);
}

void ProgramFile::Close() {
  const int fd = static_cast<int>(fd_);
  fd_ = -1;
  if (const int error = AwaitEmptying(fd); error != 0) {
    close(fd);
    errno = error;
    FailFileOperation(kClosing, path_);
  }
  if (InjectedFileFailure()) {
    if (fd >= 0) close(fd);
    errno = EIO;
    FailFileOperation(kClosing, path_);
  }
  if (close(fd) != 0 && errno != EINTR) FailFileOperation(kClosing, path_);
}

void ProgramFile::Delete(const std::string& path) {
  if (InjectedFileFailure() || unlink(path.c_str()) != 0) FailFileOperation(kDeleting, path);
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

void RefuseOpening(const std::string& path) { RunTimeError(EINVAL, kOpening, path); }

}  // namespace morax

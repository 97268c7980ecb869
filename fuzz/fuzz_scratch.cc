#include "fuzz_scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/interrupts.h"

namespace morax::fuzz {

namespace {

bool input_running = false;

std::string& ScratchPath() {
  static std::string path;
  return path;
}

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(ScratchPath(), ignored);
}

void RedirectToNull(int fd, int flags) {
  const int null_fd = open("/dev/null", flags);
  if (null_fd < 0 || dup2(null_fd, fd) < 0) Fail("cannot redirect to /dev/null");
  close(null_fd);
}

}  // namespace

void EnterScratchDirectory() {
  if (!ScratchPath().empty()) return;
  // fuzz/run names a directory of its own, so that what a crashed target leaves is removed
  // with it; otherwise memory-backed where there is such a place, as the targets write files
  // on every input.
  const char* named = std::getenv("MORAX_FUZZ_SCRATCH");
  const char* base = named != nullptr && *named != '\0'           ? named
                     : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                 : "/tmp";
  std::string pattern = std::string(base) + "/morax_fuzz_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch directory");
  ScratchPath() = pattern;
  if (chdir(pattern.c_str()) != 0) Fail("cannot enter the scratch directory");
  std::atexit(RemoveScratch);
  // The engine's handlers of SIGALRM (its timeouts), SIGSEGV and SIGABRT (its crash reports)
  // must stay, whatever runs of the program install.
  morax::LeaveEndingSignalsToHost();
  RedirectToNull(STDIN_FILENO, O_RDONLY);
  RedirectToNull(STDOUT_FILENO, O_WRONLY);
}

// Plain system calls: the targets write and read files on every input.
void WriteWholeFile(const char* name, std::string_view bytes) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail(std::string("cannot create ") + name);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Fail(std::string("cannot write ") + name);
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) Fail(std::string("cannot write ") + name);
}

std::string ReadWholeFile(const char* name) {
  std::string bytes;
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return bytes;
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) Fail(std::string("cannot read ") + name);
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

bool FileExists(const char* name) {
  struct stat status;
  return stat(name, &status) == 0;
}

InputScope::InputScope() { input_running = true; }

InputScope::~InputScope() { input_running = false; }

void Fail(std::string_view what) {
  std::fprintf(stderr, "\nmorax fuzz check failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  std::abort();
}

}  // namespace morax::fuzz

// The fuzz targets are linked with --wrap=_exit: every call of _exit comes here.
extern "C" [[noreturn]] void __real__exit(int status);

extern "C" [[noreturn]] void __wrap__exit(int status) {
  if (morax::fuzz::input_running) {
    morax::fuzz::Fail("the program ended itself with status " + std::to_string(status));
  }
  __real__exit(status);
}

#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace morax {

namespace {

struct SavedModes {
  int fd = -1;  // the terminal whose modes are changed
  termios modes{};
};

SavedModes saved;

int DescriptorOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return STDIN_FILENO;
    case StandardStream::kOutput:
      return STDOUT_FILENO;
    case StandardStream::kError:
      break;
  }
  return STDERR_FILENO;
}

void WriteAllTo(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace

bool IsTerminal(StandardStream stream) { return isatty(DescriptorOf(stream)) == 1; }

bool MeasureTerminal(int* rows, int* columns) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  *rows = size.ws_row;
  *columns = size.ws_col;
  return true;
}

std::string TerminalType() {
  const char* term = std::getenv("TERM");
  return term == nullptr ? "" : term;
}

bool ConsoleShiftState(uint8_t* /*state*/) { return false; }

bool SaveTerminalModes(StandardStream stream) {
  saved.fd = DescriptorOf(stream);
  if (tcgetattr(saved.fd, &saved.modes) == 0) return true;
  saved.fd = -1;
  return false;
}

bool ApplyRawTerminalModes() {
  if (saved.fd < 0) return false;
  // A run in the background leaves the terminal's modes to the job in the foreground (and
  // is not stopped for trying to change them).
  if (tcgetpgrp(saved.fd) != getpgrp()) return false;
  termios raw = saved.modes;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed before: it stays pending as a key.
  return tcsetattr(saved.fd, TCSANOW, &raw) == 0;
}

void RestoreTerminalModes() {
  if (saved.fd >= 0) tcsetattr(saved.fd, TCSANOW, &saved.modes);
}

void DiscardTypedInput() {
  if (isatty(STDIN_FILENO) == 1) tcflush(STDIN_FILENO, TCIFLUSH);
}

void WriteAll(StandardStream stream, const char* data, size_t size) {
  WriteAllTo(DescriptorOf(stream), data, size);
}

void WriteToKeyboardTerminal(const char* data, size_t size) {
  if (isatty(STDIN_FILENO) != 1) return;
  // A terminal is opened for reading and writing, and standard input is a copy of that; where
  // it was opened for reading only, the terminal is opened anew by its name.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) {
    WriteAllTo(STDIN_FILENO, data, size);
    return;
  }
  const char* name = ttyname(STDIN_FILENO);
  if (name == nullptr) return;
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  WriteAllTo(fd, data, size);
  close(fd);
}

InputRead ReadStandardInput(char* buffer, size_t capacity, int timeout_ms, size_t* got) {
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return InputRead::kNothingYet;
  const ssize_t count = read(STDIN_FILENO, buffer, capacity);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return InputRead::kNothingYet;
  if (count <= 0) return InputRead::kEnded;
  *got = static_cast<size_t>(count);
  return InputRead::kBytes;
}

bool RunAtProcessExit(void (*function)()) { return std::atexit(function) == 0; }

}  // namespace morax

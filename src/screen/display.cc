#include "screen/display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "screen/cells.h"
#include "screen/cp437.h"
#include "screen/plain_lines.h"
#include "screen/pointer.h"

namespace morax {

namespace {

// Every escape sequence the program sends, each named once.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kCursorHide = "\x1b[?25l";
constexpr std::string_view kCursorShow = "\x1b[?25h";
constexpr std::string_view kAttributesReset = "\x1b[0m";
// Reporting of every motion, in the SGR form (no limit at column 223, release told apart).
constexpr std::string_view kMouseReportingOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1003l";
constexpr std::string_view kControlSequenceIntroducer = "\x1b[";
constexpr char kCursorPositionFinal = 'H';
constexpr char kGraphicRenditionFinal = 'm';
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kBellByte = '\a';

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order
// (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kForegroundBase = 30;
constexpr int kBrightForegroundBase = 90;
constexpr int kBackgroundBase = 40;
constexpr int kBlinkOn = 5;

// A character buffer that needs no allocation, for the paths that run in signal handlers.
struct FixedText {
  char data[512];
  size_t size = 0;
  void Add(std::string_view text) {
    for (char c : text) {
      if (size < sizeof data) data[size++] = c;
    }
  }
  void AddNumber(int n) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && count < 12);
    while (count > 0) Add(std::string_view(&digits[--count], 1));
  }
};

template <typename Text>
void AddCursorPosition(int row, int column, Text* out) {
  out->Add(kControlSequenceIntroducer);
  out->AddNumber(row);
  out->Add(";");
  out->AddNumber(column);
  out->Add(std::string_view(&kCursorPositionFinal, 1));
}

// std::string with the FixedText interface, for the refresh.
struct GrowingText {
  std::string data;
  void Add(std::string_view text) { data.append(text); }
  void AddNumber(int n) { data.append(std::to_string(n)); }
};

void AddAttribute(uint8_t attribute, GrowingText* out) {
  const int foreground = attribute & 0x0F;
  const int background = attribute >> 4 & 0x07;
  out->Add(kControlSequenceIntroducer);
  out->Add("0;");
  if (attribute & 0x80) {
    out->AddNumber(kBlinkOn);
    out->Add(";");
  }
  out->AddNumber((foreground & 8 ? kBrightForegroundBase : kForegroundBase) +
                 kAnsiColour[foreground & 7]);
  out->Add(";");
  out->AddNumber(kBackgroundBase + kAnsiColour[background]);
  out->Add(std::string_view(&kGraphicRenditionFinal, 1));
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a closed or broken output: the run goes on without it
    data += written;
    size -= static_cast<size_t>(written);
  }
}

constexpr int kOutputFd = STDOUT_FILENO;
constexpr int kInputFd = STDIN_FILENO;

struct DisplayState {
  DisplayKind kind = DisplayKind::kDetached;
  bool colour = false;
  bool mouse = false;
  bool reads_terminal = false;
  int tty_fd = -1;  // the terminal whose modes are changed
  bool have_saved_modes = false;
  termios saved_modes{};
  // Set while the program holds the screen; read by the signal handlers.
  volatile sig_atomic_t screen_taken = 0;
  volatile sig_atomic_t raw_modes = 0;
  volatile sig_atomic_t mouse_reporting = 0;
  volatile sig_atomic_t size_changed = 0;
  volatile sig_atomic_t redraw_all = 0;
  // What the terminal shows, as far as known.
  Cell shown[kScreenRows][kScreenColumns];
  bool shown_known[kScreenRows][kScreenColumns];
  int rows = kScreenRows;
  int columns = kScreenColumns;
  int attribute = -1;  // the terminal's current attribute, -1 unknown
  int at_row = 0;      // the terminal's cursor, 0 unknown
  int at_column = 0;
  int cursor_visible = -1;  // -1 unknown
  int bells = 0;
  std::string detached_output;
};

DisplayState display;
volatile sig_atomic_t break_noted = 0;

void PlainSink(std::string_view line) {
  if (display.kind == DisplayKind::kDetached) {
    display.detached_output.append(line);
    return;
  }
  const std::string text = Cp437LinesToUtf8(line);
  WriteAll(kOutputFd, text.data(), text.size());
}

PlainLines plain_lines(PlainSink);

void MeasureTerminal() {
  winsize size{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    display.rows = size.ws_row;
    display.columns = size.ws_col;
  } else {
    display.rows = kScreenRows;
    display.columns = kScreenColumns;
  }
}

void ForgetShown() {
  for (auto& row : display.shown_known) std::fill(std::begin(row), std::end(row), false);
  display.attribute = -1;
  display.at_row = 0;
  display.cursor_visible = -1;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Terminal types that show no colour: none given, "dumb", the DEC VT family, and the
// monochrome variants named "-mono" or "-m".
bool TerminalShowsColour(std::string_view term) {
  if (term.empty() || term == "dumb") return false;
  if (StartsWith(term, "vt")) return false;
  if (EndsWith(term, "-mono") || EndsWith(term, "-m")) return false;
  return true;
}

bool TerminalReportsMouse(std::string_view term) {
  constexpr std::string_view kFamilies[] = {"xterm", "screen", "tmux", "rxvt", "alacritty",
                                            "kitty", "foot", "wezterm", "vte", "gnome",
                                            "konsole", "putty", "st-", "contour"};
  for (std::string_view family : kFamilies) {
    if (StartsWith(term, family)) return true;
  }
  return term == "st";
}

// The cursor's place after the end: the line below the last one written, or the cursor's own
// line when that is lower. Reads the model only.
template <typename Text>
void AddLeavingPosition(Text* out) {
  const CellModel& model = Screen();
  int target = std::max(model.cursor_row + (model.cursor_column > 1 ? 1 : 0),
                        LastWrittenRow() + 1);
  if (target <= display.rows) {
    AddCursorPosition(target, 1, out);
  } else {
    AddCursorPosition(display.rows, 1, out);
    out->Add(kLineEnd);
  }
}

// Undoes every change to the terminal. Async-signal-safe: no allocation, no locks.
void RestoreModes() {
  FixedText out;
  if (display.screen_taken) {
    AddLeavingPosition(&out);
    out.Add(kAttributesReset);
    out.Add(kCursorShow);
    out.Add(kAutowrapOn);
  }
  if (display.mouse_reporting) out.Add(kMouseReportingOff);
  if (out.size > 0) WriteAll(kOutputFd, out.data, out.size);
  if (display.raw_modes && display.have_saved_modes) {
    tcsetattr(display.tty_fd, TCSANOW, &display.saved_modes);
  }
  display.screen_taken = 0;
  display.raw_modes = 0;
  display.mouse_reporting = 0;
}

// Keys not echoed, not waiting for a line, every byte as it comes; the interrupt keys keep
// their signals, so Ctrl-C stays Ctrl-Break.
void ApplyRawModes() {
  if (display.tty_fd < 0 || !display.have_saved_modes || display.raw_modes) return;
  termios raw = display.saved_modes;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed before: it stays pending as a key.
  if (tcsetattr(display.tty_fd, TCSANOW, &raw) == 0) display.raw_modes = 1;
}

void OnInterrupt(int) { break_noted = 1; }

void OnResize(int) { display.size_changed = 1; }

void OnFatalSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreModes();
  // The handler was installed to reset itself: the signal again now does its default.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  errno = saved_errno;
}

void InstallHandler(int signal_number, void (*handler)(int), int flags);

void OnStop(int) {
  const int saved_errno = errno;
  const bool held_screen = display.screen_taken;
  const bool had_reporting = display.mouse_reporting;
  RestoreModes();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued: take the terminal back as it was held.
  InstallHandler(SIGTSTP, OnStop, 0);
  if (held_screen) {
    ApplyRawModes();
    FixedText out;
    out.Add(kAutowrapOff);
    if (had_reporting) out.Add(kMouseReportingOn);
    WriteAll(kOutputFd, out.data, out.size);
    display.mouse_reporting = had_reporting;
    display.screen_taken = 1;
    display.redraw_all = 1;
  }
  errno = saved_errno;
}

void InstallHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void InstallSignalHandlers() {
  // No SA_RESTART: a Ctrl-C must break a wait for a key.
  InstallHandler(SIGINT, OnInterrupt, 0);
  // A reader of the output that went away does not stop the conversion.
  InstallHandler(SIGPIPE, SIG_IGN, 0);
  if (display.tty_fd < 0) return;
  constexpr int kFatalSignals[] = {SIGHUP,  SIGTERM, SIGQUIT, SIGABRT, SIGSEGV,
                                   SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,
                                   SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
  for (int signal_number : kFatalSignals) {
    InstallHandler(signal_number, OnFatalSignal, SA_RESETHAND);
  }
  InstallHandler(SIGTSTP, OnStop, 0);
  if (display.kind == DisplayKind::kTerminal) InstallHandler(SIGWINCH, OnResize, SA_RESTART);
}

void ResetState(DisplayKind kind) {
  plain_lines.Discard();
  display.kind = kind;
  display.colour = false;
  display.mouse = false;
  display.reads_terminal = false;
  display.tty_fd = -1;
  display.have_saved_modes = false;
  display.screen_taken = 0;
  display.raw_modes = 0;
  display.mouse_reporting = 0;
  display.size_changed = 0;
  display.redraw_all = 0;
  display.rows = kScreenRows;
  display.columns = kScreenColumns;
  display.bells = 0;
  display.detached_output.clear();
  ForgetShown();
  break_noted = 0;
}

// The cell as the terminal is to show it: the model with the pointer over it.
Cell Wanted(int row, int column) {
  Cell cell = CellAt(row, column);
  const PointerState& pointer = Pointer();
  if (pointer.installed && pointer.visible && pointer.row == row && pointer.column == column) {
    uint16_t value = static_cast<uint16_t>(cell.attribute << 8 | cell.character);
    value = static_cast<uint16_t>((value & pointer.screen_mask) ^ pointer.pointer_mask);
    cell = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  }
  return cell;
}

void AddChangedCells(GrowingText* out) {
  const int rows = std::min(kScreenRows, display.rows);
  const int columns = std::min(kScreenColumns, display.columns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell wanted = Wanted(row, column);
      Cell& shown = display.shown[row - 1][column - 1];
      bool& known = display.shown_known[row - 1][column - 1];
      if (known && shown == wanted) continue;
      if (display.at_row != row || display.at_column != column) {
        AddCursorPosition(row, column, out);
      }
      if (display.attribute != wanted.attribute) {
        AddAttribute(wanted.attribute, out);
        display.attribute = wanted.attribute;
      }
      AppendUtf8(Cp437ToUnicode(wanted.character), &out->data);
      shown = wanted;
      known = true;
      // Without autowrap the cursor stays in the last column after writing there.
      display.at_row = row;
      display.at_column = column < display.columns ? column + 1 : 0;
    }
  }
}

void AddCursor(GrowingText* out) {
  const CellModel& model = Screen();
  const bool visible = !model.cursor_hidden && model.cursor_row <= display.rows &&
                       model.cursor_column <= display.columns;
  if (visible &&
      (display.at_row != model.cursor_row || display.at_column != model.cursor_column)) {
    AddCursorPosition(model.cursor_row, model.cursor_column, out);
    display.at_row = model.cursor_row;
    display.at_column = model.cursor_column;
  }
  if (display.cursor_visible != static_cast<int>(visible)) {
    out->Add(visible ? kCursorShow : kCursorHide);
    display.cursor_visible = visible;
  }
}

}  // namespace

void DisplayStart() {
  const bool output_terminal = isatty(kOutputFd) == 1;
  const bool input_terminal = isatty(kInputFd) == 1;
  ResetState(output_terminal ? DisplayKind::kTerminal : DisplayKind::kPlain);
  const char* term = std::getenv("TERM");
  const std::string_view term_name = term == nullptr ? "" : term;
  if (output_terminal) {
    display.colour = TerminalShowsColour(term_name);
    display.reads_terminal = input_terminal;
    display.mouse = input_terminal && TerminalReportsMouse(term_name);
    display.tty_fd = input_terminal ? kInputFd : kOutputFd;
    display.have_saved_modes = tcgetattr(display.tty_fd, &display.saved_modes) == 0;
    MeasureTerminal();
  } else if (input_terminal) {
    // Drawing on nothing, but typed keys still come from a terminal.
    display.tty_fd = kInputFd;
    display.have_saved_modes = tcgetattr(display.tty_fd, &display.saved_modes) == 0;
  }
  InstallSignalHandlers();
}

void DisplayStartDetached() { ResetState(DisplayKind::kDetached); }

DisplayKind CurrentDisplayKind() { return display.kind; }
bool DisplayShowsColour() { return display.colour; }
bool DisplayReportsMouse() { return display.mouse; }
bool DisplayReadsTerminal() { return display.reads_terminal; }
bool DisplayScreenTaken() { return display.screen_taken != 0; }

void DisplayTakeScreen() {
  if (display.kind != DisplayKind::kTerminal || display.screen_taken) return;
  plain_lines.Flush();
  ApplyRawModes();
  GrowingText out;
  out.Add(kAutowrapOff);
  out.Add(kClearScreen);
  WriteAll(kOutputFd, out.data.data(), out.data.size());
  ForgetShown();
  display.screen_taken = 1;
  DisplaySyncMouseReporting();
  DisplayRefresh();
}

void DisplayPrepareKeyInput() {
  if (display.kind == DisplayKind::kTerminal) {
    if (display.reads_terminal) DisplayTakeScreen();
  } else if (display.kind == DisplayKind::kPlain) {
    ApplyRawModes();
  }
}

void DisplayRefresh() {
  if (!display.screen_taken) return;
  GrowingText out;
  if (display.size_changed) {
    display.size_changed = 0;
    MeasureTerminal();
    display.redraw_all = 1;
  }
  if (display.redraw_all) {
    display.redraw_all = 0;
    out.Add(kClearScreen);
    ForgetShown();
  }
  AddChangedCells(&out);
  AddCursor(&out);
  out.data.append(static_cast<size_t>(display.bells), kBellByte);
  display.bells = 0;
  if (!out.data.empty()) WriteAll(kOutputFd, out.data.data(), out.data.size());
}

void DisplayText(std::string_view cp437, int row) {
  if (display.screen_taken) return;
  plain_lines.Text(cp437, row);
}

void DisplayLineEnd() {
  if (!display.screen_taken) plain_lines.LineEnd();
}

void DisplayMovedTo(int row) {
  if (!display.screen_taken) plain_lines.MovedTo(row);
}

void DisplayCleared() {
  if (!display.screen_taken) plain_lines.Flush();
}

void DisplayBell() {
  if (display.screen_taken) {
    ++display.bells;
  } else if (display.kind == DisplayKind::kTerminal) {
    WriteAll(kOutputFd, &kBellByte, 1);
  }
}

void DisplaySyncMouseReporting() {
  const bool wanted = display.screen_taken && display.mouse && Pointer().events_on;
  if (wanted == static_cast<bool>(display.mouse_reporting)) return;
  const std::string_view sequence = wanted ? kMouseReportingOn : kMouseReportingOff;
  WriteAll(kOutputFd, sequence.data(), sequence.size());
  display.mouse_reporting = wanted;
}

void DisplayRestore() {
  plain_lines.Flush();
  DisplayRefresh();
  RestoreModes();
}

bool BreakNoted() { return break_noted != 0; }
void ClearBreak() { break_noted = 0; }
void NoteBreakForTest() { break_noted = 1; }

const std::string& DetachedOutputForTest() { return display.detached_output; }
void ClearDetachedOutputForTest() { display.detached_output.clear(); }

}  // namespace morax

#include "screen/display.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "screen/cells.h"
#include "screen/cp437.h"
#include "screen/plain_lines.h"
#include "screen/pointer.h"
#include "screen/terminal_text.h"

namespace morax {

namespace {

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
  // Read and written by the signal handlers too.
  volatile sig_atomic_t screen_taken = 0;
  volatile sig_atomic_t raw_modes = 0;
  volatile sig_atomic_t mouse_reporting = 0;
  volatile sig_atomic_t size_changed = 0;
  volatile sig_atomic_t redraw_all = 0;
  volatile sig_atomic_t suspended_screen = 0;
  volatile sig_atomic_t suspended_reporting = 0;
  volatile sig_atomic_t pointer_row = 0;  // where the pointer is drawn, 0 nowhere
  volatile sig_atomic_t pointer_column = 0;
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

// Keys not echoed, not waiting for a line, every byte as it comes; the interrupt keys keep
// their signals, so Ctrl-C stays Ctrl-Break. Async-signal-safe.
void ApplyRawModes() {
  if (display.tty_fd < 0 || !display.have_saved_modes || display.raw_modes) return;
  // A run in the background leaves the terminal's modes to the job in the foreground (and
  // is not stopped for trying to change them).
  if (tcgetpgrp(display.tty_fd) != getpgrp()) return;
  termios raw = display.saved_modes;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed before: it stays pending as a key.
  if (tcsetattr(display.tty_fd, TCSANOW, &raw) == 0) display.raw_modes = 1;
}

// The cursor's place after the end: the line below the last one written, or the cursor's own
// line when that is lower. Reads the model only.
template <typename Text>
void AddLeavingPosition(Text* out) {
  const CellModel& model = Screen();
  const int target = std::max(model.cursor_row + (model.cursor_column > 1 ? 1 : 0),
                              LastWrittenRow() + 1);
  if (target <= display.rows) {
    AddCursorPosition(target, 1, out);
  } else {
    AddCursorPosition(display.rows, 1, out);
    out->Add(kLineEnd);
  }
}

// The pointer goes with the program: its cell is drawn as the model holds it.
template <typename Text>
void AddPointerRemoval(Text* out) {
  const int row = display.pointer_row;
  const int column = display.pointer_column;
  if (row == 0) return;
  const Cell cell = CellAt(row, column);
  AddCursorPosition(row, column, out);
  AddAttribute(cell.attribute, out);
  out->AddCharacter(Cp437ToUnicode(cell.character));
  display.shown[row - 1][column - 1] = cell;
  display.pointer_row = 0;
  display.at_row = 0;
  display.attribute = -1;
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
  display.suspended_screen = 0;
  display.suspended_reporting = 0;
  display.pointer_row = 0;
  display.rows = kScreenRows;
  display.columns = kScreenColumns;
  display.bells = 0;
  display.detached_output.clear();
  ForgetShown();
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
      out->AddCharacter(Cp437ToUnicode(wanted.character));
      shown = wanted;
      known = true;
      // Without autowrap the cursor stays in the last column after writing there.
      display.at_row = row;
      display.at_column = column < display.columns ? column + 1 : 0;
    }
  }
  const PointerState& pointer = Pointer();
  const bool drawn = pointer.installed && pointer.visible && pointer.row <= rows &&
                     pointer.column <= columns;
  display.pointer_row = drawn ? pointer.row : 0;
  display.pointer_column = pointer.column;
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

// Mouse reporting switched to what the pointer state asks for.
void AddMouseReporting(GrowingText* out) {
  const bool wanted = display.screen_taken && display.mouse && Pointer().events_on;
  if (wanted == static_cast<bool>(display.mouse_reporting)) return;
  out->Add(wanted ? kMouseReportingOn : kMouseReportingOff);
  display.mouse_reporting = wanted;
}

void AddRefresh(GrowingText* out) {
  if (display.size_changed) {
    display.size_changed = 0;
    MeasureTerminal();
    display.redraw_all = 1;
  }
  if (display.redraw_all) {
    display.redraw_all = 0;
    out->Add(kClearScreen);
    ForgetShown();
  }
  AddChangedCells(out);
  AddCursor(out);
  out->AddRepeated(kBellByte, display.bells);
  display.bells = 0;
}

// However the process ends, the terminal is handed back.
void RestoreAtExit() { DisplayRestore(); }

}  // namespace

void DisplayStart() {
  const char* term = std::getenv("TERM");
  const std::string_view term_name = term == nullptr ? "" : term;
  // A terminal of the type "dumb" cannot place its cursor: it gets plain lines, as a file does.
  const bool output_terminal = isatty(kOutputFd) == 1 && term_name != "dumb";
  const bool input_terminal = isatty(kInputFd) == 1;
  ResetState(output_terminal ? DisplayKind::kTerminal : DisplayKind::kPlain);
  if (output_terminal) {
    display.colour = TerminalShowsColour(term_name);
    display.reads_terminal = input_terminal;
    display.mouse = input_terminal && TerminalReportsMouse(term_name);
    display.tty_fd = input_terminal ? kInputFd : kOutputFd;
    MeasureTerminal();
  } else if (input_terminal) {
    // Drawing on nothing, but typed keys still come from a terminal.
    display.tty_fd = kInputFd;
  }
  if (display.tty_fd >= 0) {
    display.have_saved_modes = tcgetattr(display.tty_fd, &display.saved_modes) == 0;
  }
  static bool restore_registered = false;
  if (!restore_registered) restore_registered = std::atexit(RestoreAtExit) == 0;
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
  ForgetShown();
  display.screen_taken = 1;
  GrowingText out;
  out.Add(kAutowrapOff);
  out.Add(kClearScreen);
  AddMouseReporting(&out);
  AddRefresh(&out);
  WriteText(kOutputFd, out);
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
  AddRefresh(&out);
  if (out.size() > 0) WriteText(kOutputFd, out);
}

void DisplayText(std::string_view cp437, int row) {
  if (!display.screen_taken) plain_lines.Text(cp437, row);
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
  GrowingText out;
  AddMouseReporting(&out);
  if (out.size() > 0) WriteText(kOutputFd, out);
}

void DisplayRestore() {
  plain_lines.Flush();
  DisplayRefresh();
  DisplayRestoreModes();
}

bool DisplayChangesTerminalModes() { return display.tty_fd >= 0; }

void DisplayRestoreModes() {
  FixedText out;
  if (display.screen_taken) {
    AddPointerRemoval(&out);
    AddLeavingPosition(&out);
    out.Add(kAttributesReset);
    out.Add(kCursorShow);
    out.Add(kAutowrapOn);
  }
  if (display.mouse_reporting) out.Add(kMouseReportingOff);
  if (out.size() > 0) WriteText(kOutputFd, out);
  if (display.raw_modes && display.have_saved_modes) {
    tcsetattr(display.tty_fd, TCSANOW, &display.saved_modes);
  }
  display.screen_taken = 0;
  display.raw_modes = 0;
  display.mouse_reporting = 0;
}

void DisplaySuspend() {
  display.suspended_screen = display.screen_taken;
  display.suspended_reporting = display.mouse_reporting;
  DisplayRestoreModes();
}

void DisplayResume() {
  if (!display.suspended_screen) return;
  ApplyRawModes();
  FixedText out;
  out.Add(kAutowrapOff);
  if (display.suspended_reporting) out.Add(kMouseReportingOn);
  WriteText(kOutputFd, out);
  display.mouse_reporting = display.suspended_reporting;
  display.screen_taken = 1;
  display.redraw_all = 1;
}

void DisplayNoteResize() { display.size_changed = 1; }

const std::string& DetachedOutputForTest() { return display.detached_output; }

}  // namespace morax

#include "screen/display.h"

#include <algorithm>

#include "platform/interrupts.h"
#include "platform/terminal.h"
#include "screen/cells.h"
#include "screen/plain_lines.h"
#include "screen/pointer.h"
#include "screen/terminal_text.h"
#include "text/cp437.h"

namespace morax {

namespace {

struct DisplayState {
  DisplayKind kind = DisplayKind::kDetached;
  bool colour = false;
  bool mouse = false;
  bool reads_terminal = false;
  bool keys_from_terminal = false;  // standard input is a terminal, drawn on or not
  bool changes_modes = false;  // a terminal on standard input or output
  bool have_saved_modes = false;
  // Read and written by the signal handlers too.
  SignalFlag screen_taken = 0;
  SignalFlag raw_modes = 0;
  SignalFlag mouse_reporting = 0;
  SignalFlag size_changed = 0;
  SignalFlag redraw_all = 0;
  SignalFlag suspended_screen = 0;
  SignalFlag suspended_reporting = 0;
  SignalFlag pointer_row = 0;  // where the pointer is drawn, 0 nowhere
  SignalFlag pointer_column = 0;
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
  WriteAll(StandardStream::kOutput, text.data(), text.size());
}

PlainLines plain_lines(PlainSink);

void MeasureDisplay() {
  if (!MeasureTerminal(&display.rows, &display.columns)) {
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

// Async-signal-safe.
void ApplyRawModes() {
  if (!display.have_saved_modes || display.raw_modes) return;
  if (ApplyRawTerminalModes()) display.raw_modes = 1;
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
  display.keys_from_terminal = false;
  display.changes_modes = false;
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
    MeasureDisplay();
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

// Every change to the terminal undone; what was typed stays. Async-signal-safe.
void RestoreModes() {
  FixedText out;
  if (display.screen_taken) {
    AddPointerRemoval(&out);
    AddLeavingPosition(&out);
    out.Add(kAttributesReset);
    out.Add(kCursorShow);
    out.Add(kAutowrapOn);
  }
  if (display.mouse_reporting) out.Add(kMouseReportingOff);
  if (out.size() > 0) WriteText(StandardStream::kOutput, out);
  if (display.raw_modes && display.have_saved_modes) RestoreTerminalModes();
  display.screen_taken = 0;
  display.raw_modes = 0;
  display.mouse_reporting = 0;
}

}  // namespace

void DisplayStart() {
  const std::string term_name = TerminalType();
  // A terminal of the type "dumb" cannot place its cursor: it gets plain lines, as a file does.
  const bool output_terminal = IsTerminal(StandardStream::kOutput) && term_name != "dumb";
  const bool input_terminal = IsTerminal(StandardStream::kInput);
  ResetState(output_terminal ? DisplayKind::kTerminal : DisplayKind::kPlain);
  if (output_terminal) {
    display.colour = TerminalShowsColour(term_name);
    display.reads_terminal = input_terminal;
    display.mouse = input_terminal && TerminalReportsMouse(term_name);
    MeasureDisplay();
  }
  // Drawing on nothing, typed keys may still come from a terminal.
  display.keys_from_terminal = input_terminal;
  display.changes_modes = input_terminal || output_terminal;
  if (display.changes_modes) {
    display.have_saved_modes = SaveTerminalModes(input_terminal ? StandardStream::kInput
                                                                : StandardStream::kOutput);
  }
  // Keys typed at a terminal that is not drawn on would be echoed among whatever it shows
  // and, unread, handed to the shell afterwards: from the start they are neither echoed nor
  // kept beyond the run, as on the screen the program draws.
  if (display.kind == DisplayKind::kPlain && input_terminal) ApplyRawModes();
  static bool restore_registered = false;
  if (!restore_registered) restore_registered = RunAtProcessExit(RestoreAtExit);
}

void DisplayStartDetached() { ResetState(DisplayKind::kDetached); }

DisplayKind CurrentDisplayKind() { return display.kind; }
bool DisplayShowsColour() { return display.colour; }
bool DisplayReportsMouse() { return display.mouse; }
bool DisplayReadsTerminal() { return display.reads_terminal; }
bool DisplayTakesTypedInput() {
  return display.keys_from_terminal && display.raw_modes &&
         (display.kind == DisplayKind::kPlain || display.screen_taken);
}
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
  WriteText(StandardStream::kOutput, out);
}

void DisplayPrepareKeyInput() {
  if (display.kind == DisplayKind::kTerminal) {
    if (display.reads_terminal) DisplayTakeScreen();
  } else if (display.kind == DisplayKind::kPlain) {
    ApplyRawModes();
  }
}

void DisplayLineAtKeyboard(std::string_view utf8_line) {
  // Standard error on a terminal shows the line already.
  if (display.kind != DisplayKind::kPlain || !display.keys_from_terminal ||
      IsTerminal(StandardStream::kError)) {
    return;
  }
  WriteToKeyboardTerminal(utf8_line.data(), utf8_line.size());
}

void DisplayRefresh() {
  if (!display.screen_taken) return;
  GrowingText out;
  AddRefresh(&out);
  if (out.size() > 0) WriteText(StandardStream::kOutput, out);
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
    WriteAll(StandardStream::kOutput, &kBellByte, 1);
  }
}

void DisplaySyncMouseReporting() {
  GrowingText out;
  AddMouseReporting(&out);
  if (out.size() > 0) WriteText(StandardStream::kOutput, out);
}

void DisplayRestore() {
  plain_lines.Flush();
  DisplayRefresh();
  DisplayRestoreModes();
}

void DisplayRestoreModes() {
  // Only a run that took the keyboard over leaves it empty: one in the background must not
  // touch it (and would be stopped for trying).
  const bool discard = display.raw_modes && display.keys_from_terminal;
  RestoreModes();
  if (discard) DiscardTypedInput();
}

bool DisplayChangesTerminalModes() { return display.changes_modes; }

void DisplaySuspend() {
  display.suspended_screen = display.screen_taken;
  display.suspended_reporting = display.mouse_reporting;
  RestoreModes();
}

void DisplayResume() {
  if (!display.suspended_screen) return;
  ApplyRawModes();
  FixedText out;
  out.Add(kAutowrapOff);
  if (display.suspended_reporting) out.Add(kMouseReportingOn);
  WriteText(StandardStream::kOutput, out);
  display.mouse_reporting = display.suspended_reporting;
  display.screen_taken = 1;
  display.redraw_all = 1;
}

void DisplayNoteResize() { display.size_changed = 1; }

const std::string& DetachedOutputForTest() { return display.detached_output; }

}  // namespace morax

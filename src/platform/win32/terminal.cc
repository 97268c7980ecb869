#include "platform/terminal.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/cell_terminal.h"
#include "platform/win32/console_input.h"
#include "platform/win32/wide_text.h"

namespace morax {

namespace {

// How often a wait for a pipe looks whether bytes came; a pipe cannot be waited on.
constexpr DWORD kPipeLookMs = 10;
// Input records read at once.
constexpr DWORD kRecordsAtOnce = 64;

HANDLE HandleOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::kOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::kError:
      break;
  }
  return GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

struct SavedModes {
  bool saved = false;
  bool input_console = false;
  bool output_console = false;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
};

SavedModes saved;

// While the program draws on a console that does not take the sequences itself, they are
// read into cells here and the console gets the cells.
std::unique_ptr<CellTerminal> cell_screen;
COORD cell_screen_origin{};  // the buffer cell of the window's top left

// Wine's console in a Unix terminal accepts virtual-terminal processing but hands the
// sequences on while counting their bytes as text, so its lines break in the wrong places.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void StartCellScreen(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output, &screen)) return;
  const int rows = screen.srWindow.Bottom - screen.srWindow.Top + 1;
  const int columns = screen.srWindow.Right - screen.srWindow.Left + 1;
  if (rows <= 0 || columns <= 0) return;
  cell_screen = std::make_unique<CellTerminal>(rows, columns);
  cell_screen_origin = {screen.srWindow.Left, screen.srWindow.Top};
  // What the window shows stays until the program draws over it.
  std::vector<CHAR_INFO> shown(static_cast<size_t>(rows * columns));
  SMALL_RECT region = screen.srWindow;
  const COORD size{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
  if (ReadConsoleOutputW(output, shown.data(), size, {0, 0}, &region)) {
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const CHAR_INFO& from = shown[static_cast<size_t>(row * columns + column)];
        cell_screen->cell(row, column) = {static_cast<char16_t>(from.Char.UnicodeChar),
                                          static_cast<uint8_t>(from.Attributes & 0xFF)};
      }
    }
  }
  cell_screen->MoveCursor(screen.dwCursorPosition.Y - screen.srWindow.Top,
                          screen.dwCursorPosition.X - screen.srWindow.Left);
}

void DrawCellScreen(HANDLE output) {
  CellTerminal& cells = *cell_screen;
  int first, last;
  if (cells.TakeChangedRows(&first, &last)) {
    const int columns = cells.columns();
    std::vector<CHAR_INFO> drawn(static_cast<size_t>((last - first + 1) * columns));
    for (int row = first; row <= last; ++row) {
      for (int column = 0; column < columns; ++column) {
        CHAR_INFO& to = drawn[static_cast<size_t>((row - first) * columns + column)];
        to.Char.UnicodeChar = static_cast<WCHAR>(cells.cell(row, column).character);
        to.Attributes = cells.cell(row, column).attribute;
      }
    }
    SMALL_RECT region{cell_screen_origin.X, static_cast<SHORT>(cell_screen_origin.Y + first),
                      static_cast<SHORT>(cell_screen_origin.X + columns - 1),
                      static_cast<SHORT>(cell_screen_origin.Y + last)};
    WriteConsoleOutputW(output, drawn.data(),
                        {static_cast<SHORT>(columns), static_cast<SHORT>(last - first + 1)},
                        {0, 0}, &region);
  }
  // A BEL written to the console is not sounded everywhere (Wine's console drops it).
  constexpr DWORD kBellHertz = 800;
  constexpr DWORD kBellMs = 150;
  for (int bells = cells.TakeBells(); bells > 0; --bells) Beep(kBellHertz, kBellMs);
  SetConsoleCursorPosition(output,
                           {static_cast<SHORT>(cell_screen_origin.X + cells.cursor_column()),
                            static_cast<SHORT>(cell_screen_origin.Y + cells.cursor_row())});
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(output, &cursor)) {
    cursor.bVisible = cells.cursor_visible();
    SetConsoleCursorInfo(output, &cursor);
  }
}

struct ConsoleInput {
  ConsoleInputTranslator translator;
  std::string pending;  // translated bytes not handed out yet
};

ConsoleInput console_input;

// UTF-8 bytes of a character that a write split, kept for the next write to the stream.
std::string incomplete_output[3];

size_t CompleteUtf8Length(const std::string& text) {
  // Back over at most three continuation bytes to the lead of the last character.
  size_t at = text.size();
  int continuation = 0;
  while (at > 0 && continuation < 3 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) {
    --at;
    ++continuation;
  }
  if (at == 0) return text.size();
  const unsigned char lead = static_cast<unsigned char>(text[at - 1]);
  const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  return needed > continuation ? at - 1 : text.size();
}

void WriteToConsole(StandardStream stream, HANDLE handle, const char* data, size_t size) {
  std::string& carried = incomplete_output[static_cast<int>(stream)];
  std::string text = carried + std::string(data, size);
  const size_t complete = CompleteUtf8Length(text);
  carried = text.substr(complete);
  text.resize(complete);
  const std::wstring wide = WideFromUtf8(text);
  const wchar_t* at = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, at, static_cast<DWORD>(left), &written, nullptr) ||
        written == 0) {
      return;
    }
    at += written;
    left -= written;
  }
}

InputRead ReadConsoleBytes(HANDLE input, char* buffer, size_t capacity, int timeout_ms,
                           size_t* got) {
  if (console_input.pending.empty()) {
    if (WaitForSingleObject(input, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
      return InputRead::kNothingYet;
    }
    INPUT_RECORD records[kRecordsAtOnce];
    DWORD count = 0;
    if (!ReadConsoleInputW(input, records, kRecordsAtOnce, &count)) return InputRead::kEnded;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen);
    for (DWORD i = 0; i < count; ++i) {
      console_input.translator.Translate(records[i], screen.srWindow.Top,
                                         &console_input.pending);
    }
    // Records that make no bytes (a Shift key, a resize) are news only for the shift state.
    if (console_input.pending.empty()) return InputRead::kNothingYet;
  }
  const size_t n = console_input.pending.size() < capacity ? console_input.pending.size()
                                                           : capacity;
  std::memcpy(buffer, console_input.pending.data(), n);
  console_input.pending.erase(0, n);
  *got = n;
  return InputRead::kBytes;
}

InputRead ReadPipeBytes(HANDLE input, char* buffer, size_t capacity, int timeout_ms,
                        size_t* got) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    DWORD available = 0;
    // A pipe whose writer closed its end may still hold what was written before; the read
    // then gives that, or tells the end.
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) break;
    if (available > 0) break;
    if (GetTickCount64() >= deadline) return InputRead::kNothingYet;
    Sleep(kPipeLookMs);
  }
  DWORD count = 0;
  if (!ReadFile(input, buffer, static_cast<DWORD>(capacity), &count, nullptr) || count == 0) {
    return InputRead::kEnded;
  }
  *got = count;
  return InputRead::kBytes;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return IsConsole(HandleOf(stream)); }

bool MeasureTerminal(int* rows, int* columns) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(HandleOf(StandardStream::kOutput), &screen)) return false;
  *rows = screen.srWindow.Bottom - screen.srWindow.Top + 1;
  *columns = screen.srWindow.Right - screen.srWindow.Left + 1;
  return *rows > 0 && *columns > 0;
}

std::string TerminalType() {
  // The console, with virtual-terminal processing, understands xterm's sequences, and its
  // input records are handed on in xterm's forms.
  const std::wstring wide_name = L"TERM";
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0) return "xterm";
  std::wstring value(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
  value.resize(written);
  return Utf8FromWide(value);
}

bool SaveTerminalModes(StandardStream /*stream*/) {
  // The console's input and output have modes of their own; both are noted.
  saved = SavedModes{};
  saved.input_console = GetConsoleMode(HandleOf(StandardStream::kInput), &saved.input_mode);
  saved.output_console = GetConsoleMode(HandleOf(StandardStream::kOutput), &saved.output_mode);
  saved.saved = saved.input_console || saved.output_console;
  return saved.saved;
}

bool ApplyRawTerminalModes() {
  if (!saved.saved) return false;
  bool changed = false;
  if (saved.input_console) {
    // Keys as records, one by one, unechoed; Ctrl-C and Ctrl-Break go to the control
    // handler; the mouse reports to the program, not to the console's selection.
    DWORD mode = saved.input_mode;
    mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE |
                                ENABLE_VIRTUAL_TERMINAL_INPUT);
    mode |= ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT |
            ENABLE_EXTENDED_FLAGS;
    changed |= SetConsoleMode(HandleOf(StandardStream::kInput), mode) != 0;
  }
  if (saved.output_console) {
    const HANDLE output = HandleOf(StandardStream::kOutput);
    // The screen is drawn cell by cell with the cursor placed: the console's own wrapping at
    // the line's end would only move what is drawn.
    const DWORD mode =
        (saved.output_mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT)) |
        ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    // Older consoles refuse DISABLE_NEWLINE_AUTO_RETURN; those without virtual-terminal
    // processing refuse it too, and get cells.
    const bool sequences = SetConsoleMode(output, mode | DISABLE_NEWLINE_AUTO_RETURN) != 0 ||
                           SetConsoleMode(output, mode) != 0;
    if (!sequences || UnderWine()) {
      SetConsoleMode(output, saved.output_mode);
      StartCellScreen(output);
    }
    changed = true;
  }
  return changed;
}

void RestoreTerminalModes() {
  cell_screen.reset();
  if (saved.input_console) SetConsoleMode(HandleOf(StandardStream::kInput), saved.input_mode);
  if (saved.output_console) {
    SetConsoleMode(HandleOf(StandardStream::kOutput), saved.output_mode);
  }
}

void DiscardTypedInput() {
  const HANDLE input = HandleOf(StandardStream::kInput);
  if (IsConsole(input)) FlushConsoleInputBuffer(input);
}

void WriteToKeyboardTerminal(const char* data, size_t size) {
  if (!IsConsole(HandleOf(StandardStream::kInput))) return;
  // The console's screen, whatever standard output and standard error were sent to.
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  WriteToConsole(StandardStream::kInput, console, data, size);
  CloseHandle(console);
}

void WriteAll(StandardStream stream, const char* data, size_t size) {
  const HANDLE handle = HandleOf(stream);
  if (IsConsole(handle)) {
    if (cell_screen != nullptr && stream == StandardStream::kOutput) {
      cell_screen->Feed(std::string_view(data, size));
      DrawCellScreen(handle);
      return;
    }
    WriteToConsole(stream, handle, data, size);
    return;
  }
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
      return;
    }
    data += written;
    size -= written;
  }
}

InputRead ReadStandardInput(char* buffer, size_t capacity, int timeout_ms, size_t* got) {
  const HANDLE input = HandleOf(StandardStream::kInput);
  if (IsConsole(input)) return ReadConsoleBytes(input, buffer, capacity, timeout_ms, got);
  if (GetFileType(input) == FILE_TYPE_PIPE) {
    return ReadPipeBytes(input, buffer, capacity, timeout_ms, got);
  }
  DWORD count = 0;
  if (!ReadFile(input, buffer, static_cast<DWORD>(capacity), &count, nullptr) || count == 0) {
    return InputRead::kEnded;
  }
  *got = count;
  return InputRead::kBytes;
}

bool ConsoleShiftState(uint8_t* state) {
  if (!IsConsole(HandleOf(StandardStream::kInput))) return false;
  *state = console_input.translator.shift_state();
  return true;
}

bool RunAtProcessExit(void (*function)()) { return std::atexit(function) == 0; }

}  // namespace morax

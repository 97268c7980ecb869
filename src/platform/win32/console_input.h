// The Windows console's input records as the bytes a terminal sends: keys in xterm's forms
// (Esc, ESC O P for F1, ESC [ 1 ; 3 P for Alt+F1, ESC 8 for Alt+8, UTF-8 for characters) and
// mouse buttons and moves as xterm's SGR reports, so that the one key decoder reads both
// platforms. The console also reports the Shift, Ctrl and Alt keys themselves, which a
// terminal never does: the translator keeps the PC's shift-and-lock byte from them.
#ifndef MORAX_PLATFORM_WIN32_CONSOLE_INPUT_H_
#define MORAX_PLATFORM_WIN32_CONSOLE_INPUT_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace morax {

class ConsoleInputTranslator {
 public:
  // Appends the bytes of one record to *out; window_top is the buffer row of the console
  // window's first row, which mouse positions count from.
  void Translate(const INPUT_RECORD& record, int window_top, std::string* out);
  // The PC's shift-and-lock byte as the last record left it.
  uint8_t shift_state() const { return shift_state_; }

 private:
  void TranslateKey(const KEY_EVENT_RECORD& key, std::string* out);
  void TranslateMouse(const MOUSE_EVENT_RECORD& mouse, int window_top, std::string* out);
  void NoteShiftState(DWORD control_keys, WORD virtual_key, WORD scan_code, bool down);

  uint8_t shift_state_ = 0;
  bool right_shift_ = false;
  DWORD buttons_ = 0;
  wchar_t high_surrogate_ = 0;
};

}  // namespace morax

#endif  // MORAX_PLATFORM_WIN32_CONSOLE_INPUT_H_

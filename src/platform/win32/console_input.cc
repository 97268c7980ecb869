/*
 * Turns console key and mouse records into xterm byte sequences, and keeps three things between
 * records: the shift-and-lock byte, the mouse buttons last seen, and the first half of a surrogate
 * pair. Both kinds of record refresh the shift byte before anything is dropped, so even a record
 * that yields no bytes can change it. A key is tried as a special key from the tables first, then
 * as Esc, then as a character. Mouse reports come from comparing button states, so records have to
 * be passed in the order they arrived.
 */
#include "platform/win32/console_input.h"

#include <string_view>

#include "text/cp437.h"

namespace morax {

namespace {

// The PC keyboard's shift-and-lock byte.
constexpr uint8_t kRightShiftBit = 0x01;
constexpr uint8_t kLeftShiftBit = 0x02;
constexpr uint8_t kCtrlBit = 0x04;
constexpr uint8_t kAltBit = 0x08;
constexpr uint8_t kScrollLockBit = 0x10;
constexpr uint8_t kNumLockBit = 0x20;
constexpr uint8_t kCapsLockBit = 0x40;

// Both Shift keys arrive as VK_SHIFT and share the SHIFT_PRESSED flag; the scan code is what tells
// the right one apart.
constexpr WORD kRightShiftScanCode = 0x36;

bool AltDown(DWORD keys) { return (keys & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0; }
bool CtrlDown(DWORD keys) { return (keys & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0; }
bool ShiftDown(DWORD keys) { return (keys & SHIFT_PRESSED) != 0; }

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
int ModifierParameter(DWORD keys) {
  // Shift with Ctrl gives 1 + 1 + 4 = 6. A result of 1 means no modifier, and AppendExtendedKey
  // then leaves the parameter out.
  return 1 + (ShiftDown(keys) ? 1 : 0) + (AltDown(keys) ? 2 : 0) + (CtrlDown(keys) ? 4 : 0);
}

// A key that xterm sends as CSI ... final (arrows, Home, End, F1 to F4 with modifiers) or
// SS3 final (F1 to F4 alone).
struct FinalKey {
  WORD virtual_key;
  char final_byte;
  bool ss3_alone;  // sent as ESC O final without modifiers
};
constexpr FinalKey kFinalKeys[] = {
    {VK_UP, 'A', false},   {VK_DOWN, 'B', false}, {VK_RIGHT, 'C', false},
    {VK_LEFT, 'D', false}, {VK_HOME, 'H', false}, {VK_END, 'F', false},
    {VK_F1, 'P', true},    {VK_F2, 'Q', true},    {VK_F3, 'R', true},
    {VK_F4, 'S', true},
};

// A key that xterm sends as CSI number ~ (with ; modifier before the ~).
struct TildeKey {
  WORD virtual_key;
  int number;
};
// The numbers skip 16 and 22, as xterm's do, so they are listed and not counted up from F5.
constexpr TildeKey kTildeKeys[] = {
    {VK_INSERT, 2}, {VK_DELETE, 3}, {VK_PRIOR, 5}, {VK_NEXT, 6}, {VK_F5, 15},
    {VK_F6, 17},    {VK_F7, 18},    {VK_F8, 19},   {VK_F9, 20},  {VK_F10, 21},
    {VK_F11, 23},   {VK_F12, 24},
};

// Appends the whole sequence and returns true, or leaves *out alone and returns false so that
// TranslateKey goes on to Esc and characters.
bool AppendExtendedKey(WORD virtual_key, DWORD keys, std::string* out) {
  const int modifier = ModifierParameter(keys);
  for (const FinalKey& key : kFinalKeys) {
    if (key.virtual_key != virtual_key) continue;
    if (modifier == 1) {
      out->append(key.ss3_alone ? "\x1bO" : "\x1b[");
    } else {
      // The modifier has to be the second parameter, so a 1 stands in as the first: Ctrl+Left
      // becomes ESC [ 1 ; 5 D.
      out->append("\x1b[1;" + std::to_string(modifier));
    }
    out->push_back(key.final_byte);
    return true;
  }
  for (const TildeKey& key : kTildeKeys) {
    if (key.virtual_key != virtual_key) continue;
    out->append("\x1b[" + std::to_string(key.number));
    if (modifier != 1) out->append(";" + std::to_string(modifier));
    out->push_back('~');
    return true;
  }
  return false;
}

// The character of a key that the console gave without one (Alt with a digit or letter, on
// some consoles): what the key makes unshifted.
char32_t CharacterOfKey(WORD virtual_key) {
  // Windows gives the digit and letter keys their ASCII codes, letters as capitals, so 'A' becomes
  // 'a'. A result of 0 means that the key has no character here.
  if (virtual_key >= '0' && virtual_key <= '9') return virtual_key;
  if (virtual_key >= 'A' && virtual_key <= 'Z') return virtual_key - 'A' + 'a';
  return 0;
}

bool IsModifierKey(WORD virtual_key) {
  return virtual_key == VK_SHIFT || virtual_key == VK_CONTROL || virtual_key == VK_MENU ||
         virtual_key == VK_CAPITAL || virtual_key == VK_NUMLOCK || virtual_key == VK_SCROLL ||
         virtual_key == VK_LWIN || virtual_key == VK_RWIN;
}

}  // namespace

void ConsoleInputTranslator::Translate(const INPUT_RECORD& record, int window_top,
                                       std::string* out) {
  if (record.EventType == KEY_EVENT) {
    TranslateKey(record.Event.KeyEvent, out);
  } else if (record.EventType == MOUSE_EVENT) {
    TranslateMouse(record.Event.MouseEvent, window_top, out);
  }
}

// Builds the byte afresh from the record's flags. Only the side of the Shift key needs memory,
// since the flags do not tell it: right_shift_ changes when the right Shift itself goes down or
// up, and later records with SHIFT_PRESSED rely on it.
void ConsoleInputTranslator::NoteShiftState(DWORD control_keys, WORD virtual_key,
                                            WORD scan_code, bool down) {
  if (virtual_key == VK_SHIFT && scan_code == kRightShiftScanCode) right_shift_ = down;
  uint8_t state = 0;
  if (ShiftDown(control_keys)) state |= right_shift_ ? kRightShiftBit : kLeftShiftBit;
  if (CtrlDown(control_keys)) state |= kCtrlBit;
  if (AltDown(control_keys)) state |= kAltBit;
  if (control_keys & SCROLLLOCK_ON) state |= kScrollLockBit;
  if (control_keys & NUMLOCK_ON) state |= kNumLockBit;
  if (control_keys & CAPSLOCK_ON) state |= kCapsLockBit;
  shift_state_ = state;
}

void ConsoleInputTranslator::TranslateKey(const KEY_EVENT_RECORD& key, std::string* out) {
  const DWORD keys = key.dwControlKeyState;
  // This comes before the return below because key releases and the modifier keys themselves make
  // no bytes but do change the shift byte.
  NoteShiftState(keys, key.wVirtualKeyCode, key.wVirtualScanCode, key.bKeyDown != 0);
  if (!key.bKeyDown || IsModifierKey(key.wVirtualKeyCode)) return;
  // A count of 0 is taken as one press, so the key is not lost.
  const int repeats = key.wRepeatCount == 0 ? 1 : key.wRepeatCount;
  for (int i = 0; i < repeats; ++i) {
    if (AppendExtendedKey(key.wVirtualKeyCode, keys, out)) continue;
    if (key.wVirtualKeyCode == VK_ESCAPE) {
      out->push_back('\x1b');
      continue;
    }
    char32_t character = key.uChar.UnicodeChar;
    // A character above U+FFFF comes as two records; the first half is kept here and makes no
    // bytes until the second arrives.
    if (character >= 0xD800 && character < 0xDC00) {
      high_surrogate_ = key.uChar.UnicodeChar;
      continue;
    }
    if (character >= 0xDC00 && character < 0xE000) {
      // A second half with no first half waiting is dropped, as it is no character by itself.
      if (high_surrogate_ == 0) continue;
      // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      character = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (character - 0xDC00);
    }
    // Clears the half just used, or one that an ordinary character has left without its partner.
    // Key releases return earlier, so a release between the two halves does no harm to the pair.
    high_surrogate_ = 0;
    // AltGr is Ctrl with Alt: it makes characters, not Alt combinations.
    const bool alt = AltDown(keys) && !CtrlDown(keys);
    if (character == 0 && alt) character = CharacterOfKey(key.wVirtualKeyCode);
    if (character == 0) continue;
    // Alt is sent as an Esc before the character: Alt+8 is ESC 8.
    if (alt) out->push_back('\x1b');
    AppendUtf8(character, out);
  }
}

void ConsoleInputTranslator::TranslateMouse(const MOUSE_EVENT_RECORD& mouse, int window_top,
                                            std::string* out) {
  // Key code 0 is not VK_SHIFT, so a mouse record leaves right_shift_ as it was.
  NoteShiftState(mouse.dwControlKeyState, 0, 0, false);
  // Wheel records give no bytes and return before buttons_ is stored, so the next comparison is
  // still with the last record that was not a wheel's.
  if (mouse.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) return;
  // Columns and rows are sent from 1: X 0 and Y 120 with window_top 100 become ";1;21".
  const std::string place = ";" + std::to_string(mouse.dwMousePosition.X + 1) + ";" +
                            std::to_string(mouse.dwMousePosition.Y - window_top + 1);
  // The console's button bits and xterm's button numbers: left 0, middle 1, right 2.
  struct Button {
    DWORD bit;
    int number;
  };
  constexpr Button kButtons[] = {{FROM_LEFT_1ST_BUTTON_PRESSED, 0},
                                 {FROM_LEFT_2ND_BUTTON_PRESSED, 1},
                                 {RIGHTMOST_BUTTON_PRESSED, 2}};
  const DWORD now = mouse.dwButtonState;
  bool changed = false;
  for (const Button& button : kButtons) {
    // Each button that differs from the last record gets its own report, M for pressed and m for
    // released, so one record can give several.
    if ((now & button.bit) == (buttons_ & button.bit)) continue;
    changed = true;
    out->append("\x1b[<" + std::to_string(button.number) + place);
    out->push_back((now & button.bit) ? 'M' : 'm');
  }
  buttons_ = now;
  // A move with no button change: xterm's motion report without a button (3, plus 32 for
  // motion).
  if (!changed && (mouse.dwEventFlags & MOUSE_MOVED)) out->append("\x1b[<35" + place + "M");
}

}  // namespace morax

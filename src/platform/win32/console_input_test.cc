/*
 * Builds console records by hand, runs them through ConsoleInputTranslator and checks the result
 * in two ways: as exact bytes, and as the event that DecodeTerminalInput reads from those bytes.
 * The second way ties the translator to the decoder, so a change to the sequences on one side
 * alone shows up here. Records given together share one translator, which matters for surrogate
 * halves, mouse buttons and the Shift side, where the outcome depends on earlier records.
 */
#include "platform/win32/console_input.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "screen/terminal_input_decoder.h"

namespace morax {
namespace {

// The defaults make a single key press; the scan code matters only to the tests that tell the two
// Shift keys apart. The zeroed record leaves the other fields at 0.
INPUT_RECORD Key(WORD virtual_key, wchar_t character, DWORD control_keys, bool down = true,
                 WORD scan_code = 0, WORD repeats = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down;
  key.wRepeatCount = repeats;
  key.wVirtualKeyCode = virtual_key;
  key.wVirtualScanCode = scan_code;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = control_keys;
  return record;
}

// Positions are the console's own, from 0 and in buffer rows, so expected reports show each number
// one higher when window_top is 0.
INPUT_RECORD Mouse(SHORT x, SHORT y, DWORD buttons, DWORD flags = 0) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
  mouse.dwMousePosition = {x, y};
  mouse.dwButtonState = buttons;
  mouse.dwEventFlags = flags;
  return record;
}

// A new translator for each call means that no button, Shift side or surrogate half is left over
// from an earlier case; a test of such memory puts its records in one vector.
std::string Translated(const std::vector<INPUT_RECORD>& records, int window_top = 0) {
  ConsoleInputTranslator translator;
  std::string bytes;
  for (const INPUT_RECORD& record : records) translator.Translate(record, window_top, &bytes);
  return bytes;
}

// The keys that the console acts on arrive as the PC's codes once the decoder has read what
// the translator made of them; Wine's console gives Esc and Alt combinations without a
// character, Windows with one, and both must do.
TEST(ConsoleInputTest, TheConsoleKeysBecomeThePcCodes) {
  struct Case {
    const char* name;
    INPUT_RECORD record;
    KeyCode code;
  } cases[] = {
      {"Esc", Key(VK_ESCAPE, 0x1B, 0), kKeyEsc},
      {"Esc without a character", Key(VK_ESCAPE, 0, 0), kKeyEsc},
      {"F1", Key(VK_F1, 0, 0), kKeyF1},
      {"Alt+F1", Key(VK_F1, 0, LEFT_ALT_PRESSED), kKeyAltF1},
      {"Alt+8", Key('8', '8', LEFT_ALT_PRESSED), kKeyAlt8},
      {"Alt+8 without a character", Key('8', 0, RIGHT_ALT_PRESSED), kKeyAlt8},
      {"Alt+9", Key('9', '9', LEFT_ALT_PRESSED), kKeyAlt9},
      {"a", Key('A', 'a', 0), 0x1E61},
      {"\u00e5 as code page 437 has it", Key(0xDD, 0x00E5, 0), 0x1A86},
      {"AltGr makes a character, not an Alt key",
       Key('2', '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), 0x0340},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Translated({c.record});
    InputEvent event{};
    size_t used = 0;
    ASSERT_EQ(DecodeTerminalInput(bytes, true, &event, &used), DecodeResult::kEvent);
    // The decoder has to use up all the bytes as one key; any left over would be read as further
    // input.
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(event.kind, InputEvent::Kind::kKey);
    EXPECT_EQ(event.key, c.code);
  }
}

TEST(ConsoleInputTest, KeysInXtermForms) {
  // The parameter after the semicolon is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, hence 2 for
  // Shift+F5 and 5 for Ctrl+F12. ENHANCED_KEY is no modifier, so the plain up arrow stays ESC [ A.
  struct Case {
    const char* name;
    std::vector<INPUT_RECORD> records;
    std::string bytes;
  } cases[] = {
      {"F5", {Key(VK_F5, 0, 0)}, "\x1b[15~"},
      {"Shift+F5", {Key(VK_F5, 0, SHIFT_PRESSED)}, "\x1b[15;2~"},
      {"Ctrl+F12", {Key(VK_F12, 0, RIGHT_CTRL_PRESSED)}, "\x1b[24;5~"},
      {"up", {Key(VK_UP, 0, ENHANCED_KEY)}, "\x1b[A"},
      {"Ctrl+left", {Key(VK_LEFT, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY)}, "\x1b[1;5D"},
      {"Shift+F2", {Key(VK_F2, 0, SHIFT_PRESSED)}, "\x1b[1;2Q"},
      {"a held for three repeats", {Key('A', 'a', 0, true, 0, 3)}, "aaa"},
      {"a key let go says nothing", {Key('A', 'a', 0, false)}, ""},
      {"the shift keys alone say nothing",
       {Key(VK_SHIFT, 0, SHIFT_PRESSED), Key(VK_MENU, 0, LEFT_ALT_PRESSED),
        Key(VK_CONTROL, 0, LEFT_CTRL_PRESSED)},
       ""},
      {"a character beyond the basic plane in two halves",
       {Key(0, 0xD83D, 0), Key(0, 0xDE00, 0)}, "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Translated(c.records), c.bytes) << c.name;
  }
}

// The console reports the shift keys themselves: pressing and letting go of Shift changes
// the PC's shift-and-lock byte, which is what makes the memory figures refresh.
TEST(ConsoleInputTest, ShiftStateFollowsTheShiftKeys) {
  constexpr WORD kLeftShiftScanCode = 0x2A;
  constexpr WORD kRightShiftScanCode = 0x36;
  // The steps run in order through one translator. The flags are the same for both Shift keys, so
  // 0x02 or 0x01 comes from the scan code, and the right Shift's release has to be seen before a
  // left Shift would show as left again. The sums are 0x08 + 0x04 = 0x0C for Alt with Ctrl and
  // 0x10 + 0x20 + 0x40 = 0x70 for the three locks. The last step shows that a wheel record still
  // refreshes the byte.
  struct Step {
    INPUT_RECORD record;
    uint8_t state;
  } steps[] = {
      {Key(VK_SHIFT, 0, SHIFT_PRESSED, true, kLeftShiftScanCode), 0x02},
      {Key(VK_SHIFT, 0, 0, false, kLeftShiftScanCode), 0x00},
      {Key(VK_SHIFT, 0, SHIFT_PRESSED, true, kRightShiftScanCode), 0x01},
      {Key(VK_SHIFT, 0, 0, false, kRightShiftScanCode), 0x00},
      {Key(VK_CONTROL, 0, LEFT_CTRL_PRESSED), 0x04},
      {Key(VK_MENU, 0, LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED), 0x0C},
      {Key(VK_CAPITAL, 0, CAPSLOCK_ON | NUMLOCK_ON | SCROLLLOCK_ON), 0x70},
      {Mouse(1, 1, 0, MOUSE_WHEELED), 0x00},
  };
  ConsoleInputTranslator translator;
  std::string bytes;
  int n = 0;
  for (const Step& step : steps) {
    translator.Translate(step.record, 0, &bytes);
    EXPECT_EQ(translator.shift_state(), step.state) << "step " << n++;
  }
  // Modifier keys, lock keys, releases and the wheel change the state without sending anything.
  EXPECT_EQ(bytes, "");
}

TEST(ConsoleInputTest, MouseAsSgrReportsFromTheWindowsTopRow) {
  // The second record has no button down, and the translator knows that it is the left one's
  // release only from the record before.
  EXPECT_EQ(Translated({Mouse(9, 4, FROM_LEFT_1ST_BUTTON_PRESSED), Mouse(9, 4, 0)}),
            "\x1b[<0;10;5M\x1b[<0;10;5m");
  // Buffer row 120 in a window that starts at row 100 is the window's row 21, counted from 1.
  EXPECT_EQ(Translated({Mouse(0, 120, RIGHTMOST_BUTTON_PRESSED)}, 100), "\x1b[<2;1;21M");
  // Two buttons that go down in one record give two reports, left before right.
  EXPECT_EQ(Translated({Mouse(3, 3, FROM_LEFT_1ST_BUTTON_PRESSED | RIGHTMOST_BUTTON_PRESSED)}),
            "\x1b[<0;4;4M\x1b[<2;4;4M");
  // No button changed here, so the move is reported as 35.
  EXPECT_EQ(Translated({Mouse(79, 24, 0, MOUSE_MOVED)}), "\x1b[<35;80;25M");
  EXPECT_EQ(Translated({Mouse(5, 5, 0x00780000, MOUSE_WHEELED)}), "");
}

// What the translator makes of a mouse click reads as a button press with its place.
TEST(ConsoleInputTest, ClickReadsAsAButtonPressAtItsCell) {
  const std::string bytes = Translated({Mouse(39, 11, FROM_LEFT_1ST_BUTTON_PRESSED)});
  InputEvent event{};
  size_t used = 0;
  ASSERT_EQ(DecodeTerminalInput(bytes, true, &event, &used), DecodeResult::kEvent);
  ASSERT_EQ(event.kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(event.mouse.button, 0);
  EXPECT_FALSE(event.mouse.release);
  // The decoder keeps the report's count from 1: column 39 and row 11 of the record come back as
  // 40 and 12.
  EXPECT_EQ(event.mouse.column, 40);
  EXPECT_EQ(event.mouse.row, 12);
}

}  // namespace
}  // namespace morax

// Key codes as the PC keyboard gave them: the scan code in the high byte, the character in
// the low byte (0 for extended keys).
#ifndef MORAX_SCREEN_KEY_CODES_H_
#define MORAX_SCREEN_KEY_CODES_H_

#include <cstdint>

namespace morax {

using KeyCode = uint16_t;
constexpr KeyCode kKeyEsc = 0x011B;
constexpr KeyCode kKeyF1 = 0x3B00;
constexpr KeyCode kKeyAltF1 = 0x6800;
constexpr KeyCode kKeyAlt8 = 0x7F00;
constexpr KeyCode kKeyAlt9 = 0x8000;
constexpr KeyCode kKeyCtrlBreak = 0x0000;

}  // namespace morax

#endif  // MORAX_SCREEN_KEY_CODES_H_

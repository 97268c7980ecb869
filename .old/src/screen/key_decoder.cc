#include "screen/key_decoder.h"

#include <cstdint>

#include "screen/cp437.h"

namespace morax {

namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kDelByte = 0x7F;
constexpr uint8_t kBackspaceByte = 0x08;

// PC scan codes of the printable ASCII characters 0x20-0x7E on a US layout; the shifted
// character has the scan code of its key.
constexpr uint8_t kScanCodes[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};       // x y z { | } ~

uint8_t ScanCodeOf(uint8_t ascii) { return kScanCodes[ascii - 0x20]; }

KeyCode Code(uint8_t scan, uint8_t character) {
  return static_cast<KeyCode>(scan << 8 | character);
}

// Alt with a printable ASCII character: the digits row has its own codes (Alt+1 7800 to
// Alt+0 8100, Alt+- 8200, Alt+= 8300); other keys give their scan code alone.
KeyCode AltCode(uint8_t ascii) {
  if (ascii >= '1' && ascii <= '9') return Code(static_cast<uint8_t>(0x78 + ascii - '1'), 0);
  if (ascii == '0') return Code(0x81, 0);
  if (ascii == '-') return Code(0x82, 0);
  if (ascii == '=') return Code(0x83, 0);
  return Code(ScanCodeOf(ascii), 0);
}

// Keys that ordinary control bytes stand for.
KeyCode ControlCode(uint8_t byte) {
  switch (byte) {
    case 0x00: return Code(0x03, 0x00);
    case 0x08: return Code(0x0E, 0x08);
    case 0x09: return Code(0x0F, 0x09);
    case 0x0A: return Code(0x1C, 0x0A);
    case 0x0D: return Code(0x1C, 0x0D);
    case 0x1C: return Code(0x2B, 0x1C);
    case 0x1D: return Code(0x1B, 0x1D);
    case 0x1E: return Code(0x07, 0x1E);
    case 0x1F: return Code(0x0C, 0x1F);
    default: return Code(ScanCodeOf(static_cast<uint8_t>(byte + 0x60)), byte);  // Ctrl+letter
  }
}

// Extended keys with their codes plain, with Shift, with Ctrl and with Alt.
struct ExtendedKey {
  uint8_t plain, shift, ctrl, alt;
};
constexpr ExtendedKey kFunctionKeys[12] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C}};
constexpr ExtendedKey kUp = {0x48, 0x48, 0x8D, 0x98};
constexpr ExtendedKey kDown = {0x50, 0x50, 0x91, 0xA0};
constexpr ExtendedKey kRight = {0x4D, 0x4D, 0x74, 0x9D};
constexpr ExtendedKey kLeft = {0x4B, 0x4B, 0x73, 0x9B};
constexpr ExtendedKey kHome = {0x47, 0x47, 0x77, 0x97};
constexpr ExtendedKey kEnd = {0x4F, 0x4F, 0x75, 0x9F};
constexpr ExtendedKey kPageUp = {0x49, 0x49, 0x84, 0x99};
constexpr ExtendedKey kPageDown = {0x51, 0x51, 0x76, 0xA1};
constexpr ExtendedKey kInsert = {0x52, 0x52, 0x92, 0xA2};
constexpr ExtendedKey kDelete = {0x53, 0x53, 0x93, 0xA3};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
KeyCode Extended(const ExtendedKey& key, int modifier, bool meta_prefix) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if ((bits & (2 | 8)) || meta_prefix) return Code(key.alt, 0);
  if (bits & 4) return Code(key.ctrl, 0);
  if (bits & 1) return Code(key.shift, 0);
  return Code(key.plain, 0);
}

const ExtendedKey* TildeKey(int number) {
  switch (number) {
    case 1: case 7: return &kHome;
    case 2: return &kInsert;
    case 3: return &kDelete;
    case 4: case 8: return &kEnd;
    case 5: return &kPageUp;
    case 6: return &kPageDown;
    case 11: case 12: case 13: case 14: case 15: return &kFunctionKeys[number - 11];
    case 17: case 18: case 19: case 20: case 21: return &kFunctionKeys[number - 12];
    case 23: case 24: return &kFunctionKeys[number - 13];
    default: return nullptr;
  }
}

const ExtendedKey* LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'P': return &kFunctionKeys[0];
    case 'Q': return &kFunctionKeys[1];
    case 'R': return &kFunctionKeys[2];
    case 'S': return &kFunctionKeys[3];
    default: return nullptr;
  }
}

DecodeResult KeyEvent(KeyCode key, size_t length, InputEvent* event, size_t* used) {
  event->kind = InputEvent::Kind::kKey;
  event->key = key;
  *used = length;
  return DecodeResult::kEvent;
}

DecodeResult Ignored(size_t length, size_t* used) {
  *used = length;
  return DecodeResult::kIgnored;
}

// A control sequence "ESC [ ..." starting at bytes[start] (the '['); meta_prefix when an
// extra ESC came before it (the older way of sending Alt).
DecodeResult DecodeCsi(std::string_view bytes, size_t start, bool meta_prefix,
                       InputEvent* event, size_t* used) {
  size_t i = start + 1;
  if (i < bytes.size() && bytes[i] == '[') {  // the Linux console's F1 to F5: ESC [ [ A-E
    if (i + 1 >= bytes.size()) return DecodeResult::kNeedMore;
    const char letter = bytes[i + 1];
    if (letter >= 'A' && letter <= 'E') {
      return KeyEvent(Extended(kFunctionKeys[letter - 'A'], 1, meta_prefix), i + 2, event, used);
    }
    return Ignored(i + 2, used);
  }
  const bool mouse = i < bytes.size() && bytes[i] == '<';
  if (mouse) ++i;
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool any_digit = false;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (count < 4 && params[count] < 100000) params[count] = params[count] * 10 + (c - '0');
      any_digit = true;
    } else if (c == ';') {
      ++count;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (any_digit || count > 0) ++count;
      const size_t length = i + 1;
      if (mouse) {
        if (count != 3 || (c != 'M' && c != 'm')) return Ignored(length, used);
        event->kind = InputEvent::Kind::kMouse;
        event->key = 0;
        event->mouse.button = params[0] & ~(4 | 8 | 16 | 32);
        event->mouse.motion = (params[0] & 32) != 0;
        event->mouse.release = c == 'm';
        event->mouse.column = params[1];
        event->mouse.row = params[2];
        *used = length;
        return DecodeResult::kEvent;
      }
      if (c == '~') {
        const ExtendedKey* key = TildeKey(params[0]);
        if (key == nullptr) return Ignored(length, used);
        return KeyEvent(Extended(*key, params[1], meta_prefix), length, event, used);
      }
      if (c == 'Z') return KeyEvent(Code(0x0F, 0), length, event, used);  // Shift+Tab
      const ExtendedKey* key = LetterKey(c);
      if (key == nullptr) return Ignored(length, used);
      return KeyEvent(Extended(*key, count >= 2 ? params[1] : 1, meta_prefix), length, event,
                      used);
    } else if (c < 0x20 || c > 0x7E) {
      return Ignored(i, used);  // broken off; what follows is read anew
    }
  }
  return DecodeResult::kNeedMore;
}

// "ESC O x": keys in the terminal's application mode.
DecodeResult DecodeSs3(std::string_view bytes, size_t start, bool meta_prefix,
                       InputEvent* event, size_t* used) {
  if (start + 1 >= bytes.size()) return DecodeResult::kNeedMore;
  const ExtendedKey* key = LetterKey(bytes[start + 1]);
  if (key == nullptr) return Ignored(start + 2, used);
  return KeyEvent(Extended(*key, 1, meta_prefix), start + 2, event, used);
}

DecodeResult DecodeEscape(std::string_view bytes, bool final, InputEvent* event,
                          size_t* used) {
  const KeyCode esc = Code(0x01, kEscByte);
  if (bytes.size() < 2) {
    if (final) return KeyEvent(esc, 1, event, used);
    return DecodeResult::kNeedMore;
  }
  const uint8_t second = static_cast<uint8_t>(bytes[1]);
  DecodeResult result = DecodeResult::kNeedMore;
  if (second == '[') {
    result = DecodeCsi(bytes, 1, false, event, used);
  } else if (second == 'O') {
    result = DecodeSs3(bytes, 1, false, event, used);
  } else if (second == kEscByte) {
    // ESC ESC [ ... and ESC ESC O x are Alt with an extended key; two Esc presses otherwise.
    if (bytes.size() < 3) {
      if (final) return KeyEvent(esc, 1, event, used);
      return DecodeResult::kNeedMore;
    }
    if (bytes[2] == '[') result = DecodeCsi(bytes, 2, true, event, used);
    else if (bytes[2] == 'O') result = DecodeSs3(bytes, 2, true, event, used);
    else return KeyEvent(esc, 1, event, used);
  } else if (second >= 0x20 && second <= 0x7E) {
    return KeyEvent(AltCode(second), 2, event, used);
  } else if (second == kDelByte || second == kBackspaceByte) {
    return KeyEvent(Code(0x0E, 0), 2, event, used);
  } else {
    return KeyEvent(esc, 1, event, used);
  }
  if (result == DecodeResult::kNeedMore && final) {
    if (bytes.size() == 2) return KeyEvent(AltCode(second), 2, event, used);
    return KeyEvent(esc, 1, event, used);
  }
  return result;
}

// The key code of a character of code page 437 typed as itself.
KeyCode KeyCodeOfCharacter(uint8_t character) {
  if (character >= 0x20 && character <= 0x7E) return Code(ScanCodeOf(character), character);
  // The Swedish letters sit on the keys to the right of P, L and the one after it.
  switch (character) {
    case 0x86: case 0x8F: return Code(0x1A, character);  // å Å
    case 0x84: case 0x8E: return Code(0x28, character);  // ä Ä
    case 0x94: case 0x99: return Code(0x27, character);  // ö Ö
    default: return Code(0x00, character);
  }
}

DecodeResult DecodeHighByte(std::string_view bytes, bool final, InputEvent* event,
                            size_t* used) {
  const uint8_t lead = static_cast<uint8_t>(bytes[0]);
  const size_t length = Utf8Length(lead);
  if (length >= 2) {
    char32_t character;
    const size_t got = DecodeUtf8(bytes, &character);
    if (got > 0) {
      const int byte = UnicodeToCp437(character);
      if (byte >= 0) {
        return KeyEvent(KeyCodeOfCharacter(static_cast<uint8_t>(byte)), got, event, used);
      }
      // A terminal in UTF-8 sends the eight-bit Alt form as the character it makes (Alt+8 as
      // U+00B8); a digit's form that the screen has no cell for can only be that.
      const char32_t ascii = character - 0x80;
      if (character >= 0x80 && ascii >= '0' && ascii <= '9') {
        return KeyEvent(AltCode(static_cast<uint8_t>(ascii)), got, event, used);
      }
      return Ignored(got, used);
    }
    // Not whole yet? Only when every byte there so far continues the character.
    bool prefix = bytes.size() < length;
    for (size_t i = 1; prefix && i < bytes.size(); ++i) {
      prefix = (static_cast<uint8_t>(bytes[i]) & 0xC0) == 0x80;
    }
    if (prefix && !final) return DecodeResult::kNeedMore;
  }
  // The eight-bit form of Alt: the character with its high bit set.
  const uint8_t ascii = lead & 0x7F;
  if (ascii >= 0x20 && ascii <= 0x7E) return KeyEvent(AltCode(ascii), 1, event, used);
  return Ignored(1, used);
}

}  // namespace

DecodeResult DecodeInput(std::string_view bytes, bool final, InputEvent* event, size_t* used) {
  const uint8_t first = static_cast<uint8_t>(bytes[0]);
  if (first == kEscByte) return DecodeEscape(bytes, final, event, used);
  if (first == kCtrlC) return KeyEvent(kKeyCtrlBreak, 1, event, used);
  if (first == kDelByte) return KeyEvent(Code(0x0E, 0x08), 1, event, used);
  if (first < 0x20) return KeyEvent(ControlCode(first), 1, event, used);
  if (first < 0x7F) return KeyEvent(KeyCodeOfCharacter(first), 1, event, used);
  return DecodeHighByte(bytes, final, event, used);
}

bool KeyDecoder::Next(bool final, InputEvent* event) {
  while (!buffer_.empty()) {
    size_t used = 0;
    const DecodeResult result = DecodeInput(buffer_, final, event, &used);
    if (result == DecodeResult::kNeedMore) return false;
    buffer_.erase(0, used);
    if (result == DecodeResult::kEvent) return true;
  }
  return false;
}

}  // namespace morax

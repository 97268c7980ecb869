// Turns what a terminal sends into the PC's key codes (scan code in the high byte, character
// in the low byte, 0 for extended keys) and xterm's mouse reports (SGR form) into mouse events.
// An Esc byte alone cannot be told from the start of a sequence until more bytes come or
// none come for a while; the caller says which by passing `final`.
#ifndef MORAX_SCREEN_KEY_DECODER_H_
#define MORAX_SCREEN_KEY_DECODER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "screen/key_codes.h"

namespace morax {

struct MouseReport {
  int button;  // 0 left, 1 middle, 2 right, 3 none (motion without a button), 64+ wheel
  bool release;
  bool motion;
  int column;  // 1-based terminal cell
  int row;
};

struct InputEvent {
  enum class Kind { kKey, kMouse };
  Kind kind;
  KeyCode key;
  MouseReport mouse;
};

enum class DecodeResult {
  kEvent,     // *event is set, *used bytes taken
  kIgnored,   // *used bytes taken that mean nothing here (an unknown sequence)
  kNeedMore,  // the bytes begin a sequence that is not complete yet
};

// Decodes the first event of bytes (not empty). With final set, no more bytes are coming
// soon: an incomplete sequence is then read as far as it goes (a lone ESC is Esc).
DecodeResult DecodeInput(std::string_view bytes, bool final, InputEvent* event, size_t* used);

// Bytes in, events out, across reads.
class KeyDecoder {
 public:
  KeyDecoder() = default;
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next event, if one can be told; see DecodeInput for final.
  bool Next(bool final, InputEvent* event);
  // Bytes wait that begin a sequence.
  bool Pending() const { return !buffer_.empty(); }
  void Clear() { buffer_.clear(); }

 private:
  std::string buffer_;
};

}  // namespace morax

#endif  // MORAX_SCREEN_KEY_DECODER_H_

// Turns what a terminal sends into the PC's key codes (scan code in the high byte, character
// in the low byte, 0 for extended keys) and xterm's mouse reports (SGR form) into mouse events.
// An Esc byte alone cannot be told from the start of a sequence until more bytes come or
// none come for a while; the caller says which by passing `final`. Inside the screen layer
// only (the input queue decodes with it).
#ifndef MORAX_SCREEN_TERMINAL_INPUT_DECODER_H_
#define MORAX_SCREEN_TERMINAL_INPUT_DECODER_H_

#include <cstddef>
#include <string_view>

#include "screen/keyboard.h"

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
DecodeResult DecodeTerminalInput(std::string_view bytes, bool final, InputEvent* event, size_t* used);

// Bytes in, events out, across reads, in a buffer of fixed size: no key sequence is anywhere
// near as long, so bytes are taken in only as far as there is room, and a sequence that
// fills the whole buffer without ending is read as far as it goes, as if nothing more came.
class TerminalInputDecoder {
 public:
  static constexpr size_t kCapacity = 4096;

  TerminalInputDecoder() = default;
  TerminalInputDecoder(const TerminalInputDecoder&) = delete;
  TerminalInputDecoder& operator=(const TerminalInputDecoder&) = delete;

  // How many bytes Feed takes now.
  size_t Room() const { return kCapacity - (end_ - begin_); }
  // Takes in the bytes as far as there is room; answers how many it took.
  size_t Feed(std::string_view bytes);
  // The next event, if one can be told; see DecodeTerminalInput for final.
  bool Next(bool final, InputEvent* event);
  // Bytes wait: a sequence begun, or bytes not decoded yet.
  bool Pending() const { return begin_ != end_; }
  void Clear() { begin_ = end_ = 0; }

 private:
  char buffer_[kCapacity];
  size_t begin_ = 0;  // the bytes not decoded yet: buffer_[begin_, end_)
  size_t end_ = 0;
};

}  // namespace morax

#endif  // MORAX_SCREEN_TERMINAL_INPUT_DECODER_H_

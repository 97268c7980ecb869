#include "screen/input_queue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "platform/interrupts.h"
#include "platform/terminal.h"
#include "screen/display.h"
#include "screen/pointer.h"
#include "screen/terminal_input_decoder.h"

namespace morax {

namespace {

// How long an Esc byte waits for the rest of a sequence before it counts as the Esc key.
constexpr int kEscapeWaitMs = 50;
// A "does a key wait?" look may pause this long, so a polling loop does not spin.
constexpr int kLookWaitMs = 5;
// A wait for a key wakes this often to see a Ctrl-C noted between two looks.
constexpr int kWaitSliceMs = 100;
// The queue holds as many codes as the PC's type-ahead buffer held. While a box reads keys,
// a full queue leaves further bytes unread (in the decoder, then with the system); while the
// program reads none, keys beyond it are dropped, as a full keyboard buffer dropped them.
constexpr size_t kQueueCapacity = 15;
// Bytes asked of the system at a time.
constexpr size_t kReadBytes = 256;
// What one look at the typed input during the run takes in at most, so that a paste of
// megabytes cannot hold the run up; the rest waits for the next look.
constexpr size_t kMostBytesPerTakeIn = 16 * 1024;

struct InputQueue {
  bool detached = true;
  bool at_end = false;       // no byte will ever come again
  std::string test_keys;     // detached: the bytes standing in for standard input
  size_t test_keys_read = 0;
  std::deque<InputCode> queue;
};

InputQueue input;
TerminalInputDecoder decoder;

bool QueueFull() { return input.queue.size() >= kQueueCapacity; }

void HandleMouse(const MouseReport& report) {
  MovePointer(report.column, report.row);
  PointerState& pointer = Pointer();
  if (report.button >= 64 || report.motion) return;  // wheels and motion press nothing
  const int bit = report.button == 0 ? 1 : report.button == 2 ? 2 : report.button == 1 ? 4 : 0;
  if (bit == 0) return;
  if (report.release) {
    pointer.buttons &= ~bit;
    return;
  }
  pointer.buttons |= bit;
  if (!QueueFull()) input.queue.push_back({0, pointer.buttons});
}

void Queue(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::kKey) {
    if (!QueueFull()) input.queue.push_back({event.key, 0});
  } else {
    HandleMouse(event.mouse);
  }
}

// Decodes what the decoder holds into the queue while the queue has room.
void Decode(bool final) {
  InputEvent event;
  while (!QueueFull() && decoder.Next(final, &event)) Queue(event);
}

// Decodes all that the decoder holds; codes that find the queue full are dropped.
void DecodeTypeAhead() {
  InputEvent event;
  while (decoder.Next(false, &event)) Queue(event);
}

// Reads what has come into the decoder, as far as it has room, waiting up to timeout_ms for
// the first byte; answers how many bytes came.
size_t ReadBytes(int timeout_ms) {
  if (input.at_end) return 0;
  char buffer[kReadBytes];
  const size_t room = std::min(sizeof buffer, decoder.Room());
  if (room == 0) return 0;
  size_t got = 0;
  if (input.detached) {
    got = std::min(room, input.test_keys.size() - input.test_keys_read);
    std::memcpy(buffer, input.test_keys.data() + input.test_keys_read, got);
    input.test_keys_read += got;
    if (got == 0) input.at_end = true;
  } else {
    switch (ReadStandardInput(buffer, room, timeout_ms, &got)) {
      case InputRead::kNothingYet:
        return 0;
      case InputRead::kEnded:
        input.at_end = true;
        return 0;
      case InputRead::kBytes:
        break;
    }
  }
  decoder.Feed(std::string_view(buffer, got));
  return got;
}

bool Waiting(Take take) {
  for (const InputCode& queued : input.queue) {
    if (take == Take::kKeysAndButtons || queued.buttons == 0) return true;
  }
  return false;
}

// Takes in what has come, waiting up to timeout_ms for something. Bytes are decoded as they
// are read, and reading stops when the queue is full, so neither bytes nor codes pile up
// however much keeps coming.
void Pump(int timeout_ms) {
  Decode(input.at_end);
  if (!QueueFull() && ReadBytes(timeout_ms) > 0) {
    Decode(false);
    while (!QueueFull() && ReadBytes(0) > 0) Decode(false);
  }
  // A sequence begun: wait a little for its rest, then read it as far as it goes.
  while (decoder.Pending() && !QueueFull() && !input.at_end) {
    if (ReadBytes(kEscapeWaitMs) == 0) {
      Decode(true);
      break;
    }
    Decode(false);
  }
  if (input.at_end) Decode(true);
}

}  // namespace

void InputQueueStart() {
  input = InputQueue{};
  input.detached = false;
  decoder.Clear();
}

void InputQueueStartDetached(std::string_view keys) {
  input = InputQueue{};
  input.detached = true;
  input.test_keys = keys;
  decoder.Clear();
}

void TakeInTypedInput() {
  if (input.detached || !DisplayTakesTypedInput()) return;
  size_t taken = 0;
  while (taken < kMostBytesPerTakeIn) {
    const size_t got = ReadBytes(0);
    if (got == 0) break;
    taken += got;
    DecodeTypeAhead();
  }
}

bool CodeWaiting(Take take) {
  DisplayPrepareKeyInput();
  DisplayRefresh();
  if (BreakNoted()) return true;
  if (!Waiting(take)) Pump(kLookWaitMs);
  DisplayRefresh();  // the pointer may have moved
  return Waiting(take) || input.at_end;
}

InputCode NextCode(Take take) {
  DisplayPrepareKeyInput();
  for (;;) {
    DisplayRefresh();
    if (BreakNoted()) {
      ClearBreak();
      return {kKeyCtrlBreak, 0};
    }
    Decode(input.at_end);
    for (auto it = input.queue.begin(); it != input.queue.end(); ++it) {
      if (take == Take::kKeysOnly && it->buttons != 0) continue;
      const InputCode code = *it;
      // Button presses before the key are of no more use to anyone.
      input.queue.erase(input.queue.begin(), it + 1);
      return code;
    }
    if (take == Take::kKeysOnly) input.queue.clear();  // only button presses were left
    if (input.at_end && !decoder.Pending()) return {kKeyEsc, 0};
    Pump(kWaitSliceMs);
  }
}

bool ButtonQueued() {
  for (const InputCode& queued : input.queue) {
    if (queued.buttons != 0) return true;
  }
  return false;
}

}  // namespace morax

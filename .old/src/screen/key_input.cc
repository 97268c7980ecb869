#include "screen/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>

#include "screen/display.h"
#include "screen/interrupts.h"
#include "screen/key_decoder.h"
#include "screen/pointer.h"

namespace morax {

namespace {

// How long an Esc byte waits for the rest of a sequence before it counts as the Esc key.
constexpr int kEscapeWaitMs = 50;
// A "does a key wait?" look may pause this long, so a polling loop does not spin.
constexpr int kLookWaitMs = 5;
// A wait for a key wakes this often to see a Ctrl-C noted between two looks.
constexpr int kWaitSliceMs = 100;
// Keys typed ahead while the program reads none: as many as the PC's type-ahead buffer held.
constexpr size_t kTypeAhead = 15;


struct KeyInput {
  bool detached = true;
  bool at_end = false;  // no byte will ever come again
  std::deque<InputCode> queue;
  uint8_t shift_state = 0;
};

KeyInput input;
KeyDecoder decoder;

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
  input.queue.push_back({0, pointer.buttons});
}

// Takes in the events decoded; keys beyond limit are dropped.
void Drain(bool final, size_t limit = SIZE_MAX) {
  InputEvent event;
  while (decoder.Next(final, &event)) {
    if (event.kind == InputEvent::Kind::kKey) {
      if (input.queue.size() < limit) input.queue.push_back({event.key, 0});
    } else {
      HandleMouse(event.mouse);
    }
  }
}

// Reads the bytes that have come, waiting up to timeout_ms for the first; false when none.
bool ReadBytes(int timeout_ms) {
  if (input.detached || input.at_end) return false;
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  const int found = poll(&ready, 1, timeout_ms);
  if (found <= 0) return false;
  char buffer[256];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) {
    input.at_end = true;  // the end, or a terminal that went away
    return false;
  }
  decoder.Feed(std::string_view(buffer, static_cast<size_t>(got)));
  return true;
}

bool Waiting(Take take) {
  for (const InputCode& queued : input.queue) {
    if (take == Take::kKeysAndButtons || queued.buttons == 0) return true;
  }
  return false;
}

// Takes in what has come, waiting up to timeout_ms for something.
void Pump(int timeout_ms) {
  Drain(input.at_end);
  if (ReadBytes(timeout_ms)) {
    while (ReadBytes(0)) {
    }
  }
  Drain(input.at_end);
  // A sequence begun: wait a little for its rest, then read it as far as it goes.
  while (decoder.Pending() && !input.at_end) {
    if (!ReadBytes(kEscapeWaitMs)) {
      Drain(true);
      break;
    }
    Drain(false);
  }
  if (input.at_end) Drain(true);
}

}  // namespace

void KeyInputStart() {
  input = KeyInput{};
  input.detached = false;
  decoder.Clear();
}

void KeyInputStartDetached(std::string_view keys) {
  input = KeyInput{};
  input.detached = true;
  input.at_end = true;
  decoder.Clear();
  decoder.Feed(keys);
}

void TakeInTypedInput() {
  if (input.detached || !DisplayScreenTaken() || !DisplayReadsTerminal()) return;
  while (ReadBytes(0)) {
  }
  Drain(false, kTypeAhead);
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
    Drain(input.at_end);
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

uint8_t& ShiftStateByte() { return input.shift_state; }

}  // namespace morax

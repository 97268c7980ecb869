// What a terminal sends, decoded into keys and mouse reports: any bytes must decode without
// a stall (every answer that is not "need more" takes at least one byte, and with no more
// bytes coming nothing waits), and how the bytes are split across reads must not change the
// keys: fed whole or one byte at a time, with the end told only after the last, the events
// are the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_scratch.h"
#include "screen/key_decoder.h"

namespace {

using morax::fuzz::Fail;

constexpr size_t kMostBytes = 512;

std::string Describe(const morax::InputEvent& event) {
  if (event.kind == morax::InputEvent::Kind::kKey) return "key " + std::to_string(event.key);
  const morax::MouseReport& m = event.mouse;
  return "mouse " + std::to_string(m.button) + (m.release ? " up " : " down ") +
         (m.motion ? "moved " : "") + std::to_string(m.column) + "," + std::to_string(m.row);
}

void Drain(morax::KeyDecoder& decoder, bool final, std::vector<std::string>& events) {
  morax::InputEvent event{};
  while (decoder.Next(final, &event)) {
    events.push_back(Describe(event));
    if (events.size() > kMostBytes) Fail("more events than bytes");
  }
}

void CheckSteps(std::string_view bytes) {
  for (bool final : {false, true}) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      morax::InputEvent event{};
      size_t used = 0;
      const morax::DecodeResult result = morax::DecodeInput(rest, final, &event, &used);
      if (result == morax::DecodeResult::kNeedMore) {
        if (final) Fail("with no more bytes coming, the decoder still waits");
        break;
      }
      if (used == 0 || used > rest.size()) Fail("a decoded event takes no bytes or too many");
      rest.remove_prefix(used);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morax::fuzz::InputScope scope;
  if (size == 0 || size > kMostBytes) return 0;
  const std::string_view bytes = morax::fuzz::AsText(data, size);
  CheckSteps(bytes);

  std::vector<std::string> whole;
  morax::KeyDecoder at_once;
  at_once.Feed(bytes);
  Drain(at_once, false, whole);
  Drain(at_once, true, whole);
  if (at_once.Pending()) Fail("bytes left after the end was told");

  std::vector<std::string> split;
  morax::KeyDecoder bytewise;
  for (char byte : bytes) {
    bytewise.Feed(std::string_view(&byte, 1));
    Drain(bytewise, false, split);
  }
  Drain(bytewise, true, split);
  if (split != whole) Fail("the keys depend on how the bytes were split across reads");
  return 0;
}

#include "conversion/extract_field.h"

#include <cstdint>
#include <cstring>

namespace morax {

namespace {

// What stands in a field for a byte that would break the line into other fields or lines.
constexpr char kReplacement = '*';

}  // namespace

void KeepToField(ExtractField& text) {
  // The bytes to mend are all below 14 and seldom in a text, so the text is first passed over
  // sixteen bytes at a time to see whether any byte is that low (a borrow from the
  // subtraction of 14 from each byte reaches its top bit exactly when some byte is lower).
  // The room is whole steps, and what stands behind the text is no part of a line, so the
  // last step is taken whole too.
  constexpr uint64_t kEachByte = 0x0101010101010101ULL;
  constexpr uint64_t kLowestKept = 14;
  constexpr size_t kWordBytes = 8;
  constexpr size_t kStepBytes = 2 * kWordBytes;
  static_assert(kFieldSeparator < kLowestKept && '\r' < kLowestKept && '\n' < kLowestKept);
  static_assert(ExtractField::kRoomBytes % kStepBytes == 0);
  const auto low_bytes = [](uint64_t word) {
    return (word - kEachByte * kLowestKept) & ~word & kEachByte * 0x80;
  };
  const auto low_bytes_of_step = [&](const char* step) {
    uint64_t first;
    uint64_t second;
    std::memcpy(&first, step, sizeof first);
    std::memcpy(&second, step + kWordBytes, sizeof second);
    return low_bytes(first) | low_bytes(second);
  };
  char* const room = text.room();
  // Most texts are no longer than one step, which is taken without a loop.
  uint64_t any_low = low_bytes_of_step(room);
  for (size_t at = kStepBytes; at < text.size(); at += kStepBytes) {
    any_low |= low_bytes_of_step(room + at);
  }
  if (any_low == 0) return;
  for (size_t i = 0; i < text.size(); ++i) {
    if (room[i] == kFieldSeparator || room[i] == '\r' || room[i] == '\n') room[i] = kReplacement;
  }
}

}  // namespace morax

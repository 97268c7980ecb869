#include "conversion/extract_field.h"

#include <cstdint>
#include <cstring>

namespace morax {

namespace {

// What stands in a field for a byte that would break the line into other fields or lines.
constexpr char kReplacement = '*';

}  // namespace

void KeepToField(ExtractField& text) {
  // The bytes to mend are all below 14 and seldom in a text, so eight bytes at a time are
  // passed over when none of them is that low (a borrow from the subtraction of 14 from each
  // byte reaches its top bit exactly when some byte is lower). The room is whole words, and
  // what stands behind the text is no part of a line, so the last word is taken whole too.
  constexpr uint64_t kEachByte = 0x0101010101010101ULL;
  constexpr uint64_t kLowestKept = 14;
  constexpr size_t kWordBytes = 8;
  static_assert(kFieldSeparator < kLowestKept && '\r' < kLowestKept && '\n' < kLowestKept);
  static_assert(ExtractField::kRoomBytes % kWordBytes == 0);
  char* const room = text.room();
  for (size_t at = 0; at < text.size(); at += kWordBytes) {
    uint64_t word;
    std::memcpy(&word, room + at, sizeof word);
    if (((word - kEachByte * kLowestKept) & ~word & kEachByte * 0x80) == 0) continue;
    for (size_t i = at; i < at + kWordBytes; ++i) {
      if (room[i] == kFieldSeparator || room[i] == '\r' || room[i] == '\n') room[i] = kReplacement;
    }
  }
}

}  // namespace morax

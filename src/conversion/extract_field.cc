#include "conversion/extract_field.h"

#include <cstdint>
#include <cstring>

namespace morax {

namespace {

// What stands in a field for a byte that would break the line into other fields or lines.
constexpr char kReplacement = '*';

}  // namespace

namespace extract_field_internal {

void KeepLongerToField(ExtractField& text) {
  char* const room = text.room();
  uint64_t any_low = 0;
  for (size_t at = 0; at < text.size(); at += kStepBytes) any_low |= LowBytesOfStep(room + at);
  if (any_low == 0) return;
  for (size_t i = 0; i < text.size(); ++i) {
    if (room[i] == kFieldSeparator || room[i] == '\r' || room[i] == '\n') room[i] = kReplacement;
  }
}

}  // namespace extract_field_internal

}  // namespace morax

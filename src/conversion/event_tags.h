// The tags that begin an event of a person or a family, and the test of a line's tag for one:
// exact, by byte value, so that a tag in lower case, a longer or shorter one, or one that a
// character set made of other bytes is an event only where its bytes are one of these.
#ifndef MORAX_CONVERSION_EVENT_TAGS_H_
#define MORAX_CONVERSION_EVENT_TAGS_H_

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morax {

inline constexpr std::array<std::string_view, 27> kEventTags = {
    "ADOP", "BAPM", "BARM", "BASM", "BIRT", "BURI", "CENS", "CHR",  "CONF",
    "DEAT", "DIV",  "EMIG", "EVEN", "EXCO", "FCOM", "GRAD", "IMMI", "MARB",
    "MARC", "MARD", "MARL", "MARR", "MARS", "NATU", "PVMG", "RETI", "STIL",
};

// Whether a tag of the current line is one of kEventTags. Every line of a person or family
// asks, so it takes one load and one comparison. REQUIRES: the byte before tag may be read, as
// it may for the tag of a line read, which follows its level and a blank.
inline bool IsEventTag(std::string_view tag);

namespace event_tags_internal {

// A tag of three or four bytes as one number: its bytes and its length, so that no two texts
// share a number. Every event tag has three or four letters. REQUIRES: 3 <= tag.size() <= 4.
constexpr uint64_t ShortTagCode(std::string_view tag) {
  const auto byte = [&](size_t i) { return uint64_t{static_cast<uint8_t>(tag[i])}; };
  const uint64_t fourth = tag.size() == 4 ? byte(3) : 0;
  return tag.size() | byte(0) << 8 | byte(1) << 16 | byte(2) << 24 | fourth << 32;
}

// ShortTagCode from one load of the four bytes that end the tag: those of a four-byte tag, or
// a three-byte one above the byte before it, which the code has no place for. Tags of both
// lengths come in no order, so the length picks a shift rather than a branch the processor
// would guess wrong. REQUIRES: as ShortTagCode, and the byte before tag may be read.
inline uint64_t LoadedTagCode(std::string_view tag) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t last_four;
    std::memcpy(&last_four, tag.data() + tag.size() - sizeof last_four, sizeof last_four);
    return ((uint64_t{last_four} << (8 * (tag.size() - 3))) & ~uint64_t{0xFF}) | tag.size();
  } else {
    return ShortTagCode(tag);
  }
}

// The codes stand in a table of 64 places by a hash of the code whose multiplier was chosen
// so that no two event tags share a place: a tag is then one comparison.
constexpr size_t kEventTagPlaces = 64;
constexpr size_t EventTagPlace(uint64_t code) {
  return static_cast<size_t>((code * 0xB74F34105463852DULL) >> 58);
}
// 0 is no tag's code: every code has a length.
inline constexpr std::array<uint64_t, kEventTagPlaces> kEventTagTable = [] {
  std::array<uint64_t, kEventTagPlaces> table{};
  for (std::string_view tag : kEventTags) {
    table[EventTagPlace(ShortTagCode(tag))] = ShortTagCode(tag);
  }
  return table;
}();
static_assert([] {
  for (std::string_view tag : kEventTags) {
    if (kEventTagTable[EventTagPlace(ShortTagCode(tag))] != ShortTagCode(tag)) return false;
  }
  return true;
}(), "two event tags share a place");

}  // namespace event_tags_internal

inline bool IsEventTag(std::string_view tag) {
  using namespace event_tags_internal;
  if (tag.size() < 3 || tag.size() > 4) return false;
  const uint64_t code = LoadedTagCode(tag);
  return kEventTagTable[EventTagPlace(code)] == code;
}

}  // namespace morax

#endif  // MORAX_CONVERSION_EVENT_TAGS_H_

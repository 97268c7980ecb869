// The Unicode data that turning UTF-8 and Windows-1252 text into the PC code page needs,
// generated from Unicode's own data by scripts/make_unicode_tables.py (see there to rebuild
// unicode_tables.cc). Sorted where noted, for binary search.
#ifndef MORAX_CONVERSION_UNICODE_TABLES_H_
#define MORAX_CONVERSION_UNICODE_TABLES_H_

#include <array>
#include <cstdint>
#include <span>

namespace morax {

struct Composition {
  char32_t base;
  char32_t mark;  // U+0300 to U+036F
  char32_t composed;
};

struct DecomposedToPc {
  char32_t character;
  uint8_t pc;
};

// The character of each PC byte 0x80 to 0xFF.
extern const std::array<char32_t, 128> kCp437UpperHalf;
// The character of each Windows-1252 byte 0x80 to 0x9F; U+FFFD for the undefined ones.
extern const std::array<char32_t, 32> kWindows1252;
// Pairs that canonical composition joins, sorted by base, then mark.
extern const std::span<const Composition> kCompositions;
// Characters without a PC byte whose canonical decomposition starts with one, sorted.
extern const std::span<const DecomposedToPc> kDecomposedToPc;

}  // namespace morax

#endif  // MORAX_CONVERSION_UNICODE_TABLES_H_

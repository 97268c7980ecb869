#include "store/crc32.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace morax {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 8;
// Blocks of this size are summed in kLanes interleaved lanes, which the processor works at
// side by side where one chain of table look-ups would wait on each step; every page read
// back from the swap file is checked, 2048 bytes at a time.
constexpr size_t kLanes = 4;
constexpr size_t kLaneBytes = 512;
constexpr size_t kBlockBytes = kLanes * kLaneBytes;

// Table k gives the CRC of a byte followed by k zero bytes, so that eight bytes are taken in
// one step.
using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ kPolynomial : crc >> 1;
    tables[0][byte] = crc;
  }
  for (uint32_t byte = 0; byte < 256; ++byte) {
    for (int k = 1; k < kSlices; ++k) {
      const uint32_t previous = tables[k - 1][byte];
      tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFFu];
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

// The register after kLaneBytes zero bytes, from any register: the map is linear, so four
// tables by the register's bytes give it. It joins a lane's sum to the lane before.
using ShiftTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr ShiftTables MakeShiftTables() {
  std::array<uint32_t, 32> of_bit{};
  for (int bit = 0; bit < 32; ++bit) {
    uint32_t crc = uint32_t{1} << bit;
    for (size_t i = 0; i < kLaneBytes; ++i) crc = (crc >> 8) ^ kTables[0][crc & 0xFFu];
    of_bit[bit] = crc;
  }
  ShiftTables tables{};
  for (int k = 0; k < 4; ++k) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t crc = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if ((byte >> bit & 1u) != 0) crc ^= of_bit[8 * k + bit];
      }
      tables[k][byte] = crc;
    }
  }
  return tables;
}

constexpr ShiftTables kShift = MakeShiftTables();

uint32_t ShiftOverLane(uint32_t crc) {
  return kShift[0][crc & 0xFFu] ^ kShift[1][(crc >> 8) & 0xFFu] ^
         kShift[2][(crc >> 16) & 0xFFu] ^ kShift[3][crc >> 24];
}

// One eight-byte step of the register (not inverted). The bytes are taken little-endian
// whatever the host, as the reflected CRC reads them.
uint32_t Step8(uint32_t crc, const uint8_t* p) {
  const uint32_t low = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
  return kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
         kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][p[4]] ^
         kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
}

// The register after a block: the first lane from it, the others from zero, each joined to
// the ones before by shifting those over its length (the register's step is linear).
uint32_t Block(uint32_t crc, const uint8_t* p) {
  uint32_t lane[kLanes] = {crc, 0, 0, 0};
  for (size_t at = 0; at < kLaneBytes; at += kSlices) {
    for (size_t k = 0; k < kLanes; ++k) lane[k] = Step8(lane[k], p + k * kLaneBytes + at);
  }
  crc = lane[0];
  for (size_t k = 1; k < kLanes; ++k) crc = ShiftOverLane(crc) ^ lane[k];
  return crc;
}

#if defined(__x86_64__)
// Where the processor multiplies without carries, four 16-byte lanes of the message are folded
// forward by 64 bytes at a time (multiplied by x^(512+-64) mod the polynomial), then into one
// lane, then reduced to 32 bits by Barrett's method: a page is summed several times faster
// than by tables, and every page read back from the swap file is. The constants are those
// powers of x, bit-reflected as the register is.
constexpr size_t kFoldBytes = 64;

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

__m128i Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// x's low half times k's low half plus the high halves' product plus next: one lane moved
// on over the span k is for.
__attribute__((target("pclmul"))) __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The register after the n bytes at p. REQUIRES: n >= kFoldBytes, n a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t Folded(uint32_t crc, const uint8_t* p,
                                                          size_t n) {
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += kFoldBytes;
  n -= kFoldBytes;
  const __m128i over64 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  for (; n >= kFoldBytes; n -= kFoldBytes, p += kFoldBytes) {
    x1 = Fold(x1, over64, Load(p));
    x2 = Fold(x2, over64, Load(p + 16));
    x3 = Fold(x3, over64, Load(p + 32));
    x4 = Fold(x4, over64, Load(p + 48));
  }
  const __m128i over16 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  x1 = Fold(x1, over16, x2);
  x1 = Fold(x1, over16, x3);
  x1 = Fold(x1, over16, x4);
  for (; n >= 16; n -= 16, p += 16) x1 = Fold(x1, over16, Load(p));

  // 128 bits to 64, then to 32 by Barrett's reduction.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, over16, 0x10));
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00),
                     _mm_srli_si128(x1, 4));
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
#if defined(__x86_64__)
  if (n >= kFoldBytes && CanFold()) {
    const size_t folded = n & ~size_t{15};
    crc = Folded(crc, p, folded);
    p += folded;
    n -= folded;
  }
#endif
  for (; n >= kBlockBytes; n -= kBlockBytes, p += kBlockBytes) crc = Block(crc, p);
  for (; n >= kSlices; n -= kSlices, p += kSlices) crc = Step8(crc, p);
  for (; n > 0; --n, ++p) crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFFu];
  return ~crc;
}

}  // namespace morax

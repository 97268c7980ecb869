#include "store/crc32.h"

#include <array>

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

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (; n >= kBlockBytes; n -= kBlockBytes, p += kBlockBytes) crc = Block(crc, p);
  for (; n >= kSlices; n -= kSlices, p += kSlices) crc = Step8(crc, p);
  for (; n > 0; --n, ++p) crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFFu];
  return ~crc;
}

}  // namespace morax

// CRC-32 as zip and PNG compute it (reflected polynomial 0xEDB88320, initial and final value
// 0xFFFFFFFF), for the check kept with each page written to the swap file.
#ifndef MORAX_STORE_CRC32_H_
#define MORAX_STORE_CRC32_H_

#include <cstddef>
#include <cstdint>

namespace morax {

// The CRC of the bytes that follow those already summed into crc; Crc32(0, p, n) starts anew.
uint32_t Crc32(uint32_t crc, const void* data, size_t n);

}  // namespace morax

#endif  // MORAX_STORE_CRC32_H_

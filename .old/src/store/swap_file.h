// The swap file: fixed records of 2048 bytes, record b holding the image of the page whose
// block is b. Every operation goes through ProgramFile, so any failure (a short read or write
// included) is the run-time error stop. Record 0 and any gap below a newly written block are
// filled with copies of the image that extended the file.
#ifndef MORAX_STORE_SWAP_FILE_H_
#define MORAX_STORE_SWAP_FILE_H_

#include <cstdint>
#include <string>

namespace morax {

bool SwapFileIsOpen();
// Creates the file anew (an existing one is emptied) and keeps it open.
void OpenSwapFile(const std::string& name);
// REQUIRES: the file is open; image holds 2048 bytes.
void WriteSwapRecord(uint16_t block, const uint8_t* image);
void ReadSwapRecord(uint16_t block, uint8_t* image);
// Closes the file and deletes it, when it is open.
void CloseAndDeleteSwapFile();
// Closes the file without deleting it (a reset in the middle of a run).
void AbandonSwapFile();

// What the swap file has done since it was last reset, for the benchmarks and tests.
struct SwapFileCounts {
  int64_t pages_written = 0;    // page images written (one per swap-out of a changed page)
  int64_t records_written = 0;  // records written, gap copies included
  int64_t pages_read = 0;
};
const SwapFileCounts& SwapCounts();
void ResetSwapCounts();

}  // namespace morax

#endif  // MORAX_STORE_SWAP_FILE_H_

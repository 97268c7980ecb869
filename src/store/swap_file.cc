/*
 * Keeps page images in one process-wide file, as fixed-size records placed by block number. A
 * write notes in memory a checksum over the image, its block and its store identity. A read
 * recomputes it and answers whether the record matches the last one noted for that block.
 * OpenSwapFile comes before reads and writes; DeleteSwapFile or AbandonSwapFile ends the use.
 */
#include "store/swap_file.h"

#include <vector>

#include "platform/program_file.h"
#include "store/crc32.h"
#include "store/store_page.h"

namespace morax {

namespace {

struct SwapFile {
  ProgramFile file;
  bool open = false;
  std::string name;
  SwapFileCounts counts;
  std::vector<uint32_t> checks;  // indexed by block
  std::vector<bool> written;     // indexed by block
};

SwapFile& TheSwapFile() {
  static SwapFile swap;
  return swap;
}

int64_t RecordOffset(int64_t record) { return record * kPageBytes; }

// The block and identity, low byte first, continue the image's CRC, so an intact image read for
// another block or store also fails to match.
uint32_t RecordCheck(uint16_t block, const uint8_t* image, uint32_t store_identity) {
  const uint8_t whose[6] = {
      static_cast<uint8_t>(block),          static_cast<uint8_t>(block >> 8),
      static_cast<uint8_t>(store_identity), static_cast<uint8_t>(store_identity >> 8),
      static_cast<uint8_t>(store_identity >> 16), static_cast<uint8_t>(store_identity >> 24)};
  return Crc32(Crc32(0, image, kPageBytes), whose, sizeof whose);
}

}  // namespace

bool SwapFileIsOpen() { return TheSwapFile().open; }

void OpenSwapFile(const std::string& name) {
  SwapFile& swap = TheSwapFile();
  swap.file.CreateForUpdate(name);
  // Notes from an earlier file must not vouch for records of this one; the counts run on until
  // ResetSwapCounts.
  swap.checks.clear();
  swap.written.clear();
  swap.name = name;
  swap.open = true;
}

void WriteSwapRecord(uint16_t block, const uint8_t* image, uint32_t store_identity) {
  SwapFile& swap = TheSwapFile();
  if (block >= swap.checks.size()) {
    swap.checks.resize(size_t{block} + 1);
    swap.written.resize(size_t{block} + 1);
  }
  // Noted before the write: a write that fails ends the run, one that succeeds matches it.
  swap.checks[block] = RecordCheck(block, image, store_identity);
  swap.written[block] = true;
  const int64_t size = swap.file.Size() / kPageBytes;
  int64_t copies = 1;
  if (block < size) {
    swap.file.Seek(RecordOffset(block));
  } else {
    // Records are only ever addressed by block, so the gap may hold anything; copies of the
    // image keep the file a plain run of whole records.
    swap.file.Seek(RecordOffset(size));
    // With 3 records in the file, block 5 gives 3 copies, at records 3, 4 and 5; only 5 is marked
    // written, so 3 and 4 still read as false.
    copies = block - size + 1;
  }
  for (int64_t i = 0; i < copies; ++i) swap.file.Write(image, kPageBytes);
  ++swap.counts.pages_written;
  swap.counts.records_written += copies;
}

// The image buffer is overwritten even when the answer is false.
bool PeekSwapRecord(uint16_t block, uint8_t* image, uint32_t store_identity) {
  SwapFile& swap = TheSwapFile();
  swap.file.Seek(RecordOffset(block));
  swap.file.ReadExactly(image, kPageBytes);
  return block < swap.written.size() && swap.written[block] &&
         swap.checks[block] == RecordCheck(block, image, store_identity);
}

bool ReadSwapRecord(uint16_t block, uint8_t* image, uint32_t store_identity) {
  ++TheSwapFile().counts.pages_read;
  return PeekSwapRecord(block, image, store_identity);
}

void DeleteSwapFile() {
  SwapFile& swap = TheSwapFile();
  if (!swap.open) return;
  swap.file.Close();
  swap.open = false;
  ProgramFile::Delete(swap.name);
}

// Leaves the file on disk, unlike DeleteSwapFile; once either has run, both do nothing until the
// next open.
void AbandonSwapFile() {
  SwapFile& swap = TheSwapFile();
  if (!swap.open) return;
  swap.file.Close();
  swap.open = false;
}

const SwapFileCounts& SwapCounts() { return TheSwapFile().counts; }

void ResetSwapCounts() { TheSwapFile().counts = SwapFileCounts{}; }

}  // namespace morax

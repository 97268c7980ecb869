/*
 * Keeps page images in one file, addressed by block number, with the file, its name and the counts
 * in a single static object. OpenSwapFile must come before any read or write, and a block must be
 * written before its image can be read back.
 */
#include "store/swap_file.h"

#include "screen/program_file.h"
#include "store/store_page.h"

namespace morax {

namespace {

struct SwapFile {
  ProgramFile file;
  bool open = false;
  std::string name;
  SwapFileCounts counts;
};

SwapFile& TheSwapFile() {
  static SwapFile swap;
  return swap;
}

int64_t RecordOffset(int64_t record) { return record * kPageBytes; }

}  // namespace

bool SwapFileIsOpen() { return TheSwapFile().open; }

void OpenSwapFile(const std::string& name) {
  SwapFile& swap = TheSwapFile();
  swap.file.CreateForUpdate(name);
  swap.name = name;
  swap.open = true;
}

// A block inside the file is overwritten in place; one beyond the end extends it. Writing block 1
// to an empty file gives size 0 and 2 copies, filling records 0 and 1, and counts one page but two
// records.
void WriteSwapRecord(uint16_t block, const uint8_t* image) {
  SwapFile& swap = TheSwapFile();
  const int64_t size = swap.file.Size() / kPageBytes;
  int64_t copies = 1;
  if (block < size) {
    swap.file.Seek(RecordOffset(block));
  } else {
    // Records are only ever addressed by block, so the gap may hold anything; copies of the
    // image keep the file a plain run of whole records.
    swap.file.Seek(RecordOffset(size));
    copies = block - size + 1;
  }
  for (int64_t i = 0; i < copies; ++i) swap.file.Write(image, kPageBytes);
  ++swap.counts.pages_written;
  swap.counts.records_written += copies;
}

void ReadSwapRecord(uint16_t block, uint8_t* image) {
  SwapFile& swap = TheSwapFile();
  swap.file.Seek(RecordOffset(block));
  swap.file.ReadExactly(image, kPageBytes);
  ++swap.counts.pages_read;
}

void CloseAndDeleteSwapFile() {
  SwapFile& swap = TheSwapFile();
  if (!swap.open) return;
  swap.file.Close();
  swap.open = false;
  ProgramFile::Delete(swap.name);
}

// The counts survive closing; only ResetSwapCounts clears them.
void AbandonSwapFile() {
  SwapFile& swap = TheSwapFile();
  if (!swap.open) return;
  swap.file.Close();
  swap.open = false;
}

const SwapFileCounts& SwapCounts() { return TheSwapFile().counts; }

void ResetSwapCounts() { TheSwapFile().counts = SwapFileCounts{}; }

}  // namespace morax

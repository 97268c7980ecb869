// The input file read in large system reads, handed out in the small pieces the reader asks
// for. The reader's buffer in the heap is 6,400 bytes, and a system read costs about as much
// as copying a few kilobytes: reading the file 64 KiB at a time and copying out of that makes
// the reads of a run ten times fewer. The 64 KiB lie outside the program's heap, which they
// would otherwise crowd; without them (the allocation failed) every piece is a read of its own.
//
// Promises: the bytes come in the file's order, none lost or doubled; a piece is as long as
// asked for unless the file ends (or a pipe has not more yet); a failed read is the file's
// failed operation, reported by ProgramFile as any read is.
#ifndef MORAX_CONVERSION_READ_AHEAD_H_
#define MORAX_CONVERSION_READ_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/program_file.h"

namespace morax {

class ReadAhead {
 public:
  static constexpr size_t kBytes = size_t{1} << 16;

  ReadAhead() = default;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Forgets what was read ahead: for a file opened anew or closed.
  void Reset() { begin_ = end_ = 0; }

  // Up to n of the file's next bytes into out; answers how many (0 at the end of the file).
  // REQUIRES: every read of the file since the last Reset came through here.
  size_t ReadSome(ProgramFile& file, uint8_t* out, size_t n);

 private:
  size_t TakeBuffered(uint8_t* out, size_t n);

  std::unique_ptr<uint8_t[]> bytes_;
  bool tried_allocation_ = false;
  size_t begin_ = 0;  // bytes_[begin_, end_) are read and not yet handed out
  size_t end_ = 0;
};

}  // namespace morax

#endif  // MORAX_CONVERSION_READ_AHEAD_H_

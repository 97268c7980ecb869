// The input file read in large pieces, handed out in the small ones the reader asks for. The
// reader's buffer in the heap is 6,400 bytes, and a system read costs about as much as copying
// a few kilobytes: taking the file 64 KiB at a time (platform/piece_reader.h, which reads them
// ahead of the program where it can) and copying out of that makes the reads of a run ten
// times fewer. Without the pieces' memory every small piece is a read of its own.
//
// Promises: the bytes come in the file's order, none lost or doubled; a piece is as long as
// asked for unless the file ends (or a pipe has not more yet); a failed read is the file's
// failed operation, reported by ProgramFile as any read is.
#ifndef MORAX_CONVERSION_READ_AHEAD_H_
#define MORAX_CONVERSION_READ_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/piece_reader.h"
#include "platform/program_file.h"

namespace morax {

class ReadAhead {
 public:
  static constexpr size_t kBytes = PieceReader::kPieceBytes;

  ReadAhead() = default;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Forgets what was read ahead, and stops reading ahead: before the file is closed or
  // opened anew.
  void Reset() {
    pieces_.Stop();
    piece_ = {};
  }

  // Up to n of the file's next bytes into out; answers how many (0 at the end of the file).
  // REQUIRES: every read of the file since the last Reset came through here, and the file
  // was neither closed nor opened anew since.
  size_t ReadSome(ProgramFile& file, uint8_t* out, size_t n);

 private:
  size_t TakeBuffered(uint8_t* out, size_t n);

  PieceReader pieces_;
  std::span<const uint8_t> piece_;  // what is left of the last piece taken
};

}  // namespace morax

#endif  // MORAX_CONVERSION_READ_AHEAD_H_

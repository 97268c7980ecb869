// The input file in pieces of 64 KiB, read ahead where the system allows it: on POSIX a thread
// of its own reads the next pieces of a regular file while the program works on the last one,
// so that the system's copying of the file overlaps the program's work; a pipe or a terminal,
// where a read may wait for ever, and a Windows file are read on the caller's thread when a
// piece is taken. The pieces lie outside the program's heap, which they would otherwise crowd.
//
// Promises: the pieces come in the file's order, none lost or doubled, each as a read of the
// file at that point would have answered it. Each piece taken is one read of the file for the
// fault injection, counted when it is taken, and a read that failed is reported then, with its
// own error number, as ProgramFile::ReadSome reports one. After the piece that answered the
// file's end, every piece taken is a read of its own on the caller's thread, as before. No
// read of the file is under way once Stop returns.
#ifndef MORAX_PLATFORM_PIECE_READER_H_
#define MORAX_PLATFORM_PIECE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/program_file.h"

namespace morax {

class PieceReader {
 public:
  static constexpr size_t kPieceBytes = size_t{1} << 16;

  PieceReader();
  ~PieceReader();  // stops
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Begins handing out the file's pieces from its present position; false where the memory
  // for them cannot be had (the caller then reads the file itself).
  // REQUIRES: the file is open and not started; until Stop nothing but Take reads it, and
  // it is neither closed nor opened anew.
  bool Start(ProgramFile& file);

  // The next piece: empty at the end of the file, shorter than kPieceBytes at its last bytes
  // or where a pipe had not more yet. Valid until the next Take or Stop.
  // REQUIRES: started.
  std::span<const uint8_t> Take();

  // Stops reading ahead, and answers once no read of the file is under way: the file may
  // then be closed. Nothing read ahead and not taken is kept.
  void Stop();

  bool started() const { return file_ != nullptr; }

 private:
  struct State;  // the pieces' memory, and the reading thread's side where there is one

  std::unique_ptr<State> state_;  // kept from one file to the next
  bool tried_allocation_ = false;
  ProgramFile* file_ = nullptr;
};

}  // namespace morax

#endif  // MORAX_PLATFORM_PIECE_READER_H_

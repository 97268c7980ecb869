#include "conversion/read_ahead.h"

#include <cstring>

namespace morax {

size_t ReadAhead::TakeBuffered(uint8_t* out, size_t n) {
  const size_t take = n < piece_.size() ? n : piece_.size();
  if (take == 0) return 0;  // an empty piece may have no bytes to point at
  std::memcpy(out, piece_.data(), take);
  piece_ = piece_.subspan(take);
  return take;
}

size_t ReadAhead::ReadSome(ProgramFile& file, uint8_t* out, size_t n) {
  if (!pieces_.started() && !pieces_.Start(file)) return file.ReadSome(out, n);
  size_t done = TakeBuffered(out, n);
  // No piece past one that came short: a file that has ended is asked once a call, and a
  // pipe is not waited on for more than it had.
  while (done < n) {
    piece_ = pieces_.Take();
    const bool whole = piece_.size() == kBytes;
    done += TakeBuffered(out + done, n - done);
    if (!whole) break;
  }
  return done;
}

}  // namespace morax

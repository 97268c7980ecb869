#include "conversion/read_ahead.h"

#include <cstring>
#include <new>

namespace morax {

size_t ReadAhead::TakeBuffered(uint8_t* out, size_t n) {
  const size_t take = n < end_ - begin_ ? n : end_ - begin_;
  std::memcpy(out, bytes_.get() + begin_, take);
  begin_ += take;
  return take;
}

size_t ReadAhead::ReadSome(ProgramFile& file, uint8_t* out, size_t n) {
  if (!tried_allocation_) {
    tried_allocation_ = true;
    bytes_.reset(new (std::nothrow) uint8_t[kBytes]);
  }
  const size_t done = TakeBuffered(out, n);
  if (done == n) return done;
  // A piece as large as the read-ahead gains nothing from the copy.
  if (bytes_ == nullptr || n - done >= kBytes) return done + file.ReadSome(out + done, n - done);
  // One system read at most, so that a file that has ended is asked only once a piece.
  begin_ = 0;
  end_ = file.ReadSome(bytes_.get(), kBytes);
  return done + TakeBuffered(out + done, n - done);
}

}  // namespace morax

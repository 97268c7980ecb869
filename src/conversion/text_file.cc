#include "conversion/text_file.h"

#include <cstring>

namespace morax {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

bool StopsLine(uint8_t c) { return c == kCr || c == kLf || c == TextFile::kCtrlZ; }

// True when one of the eight bytes of the word is below 0x1B (so possibly CR, LF or Ctrl-Z).
// Lines are mostly printable text, so most words are passed over whole.
bool MayHoldStop(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  return ((word - kOnes * 0x1B) & ~word & kHighBits) != 0;
}

// The first CR, LF or Ctrl-Z in [p, end), or end.
const uint8_t* FindStop(const uint8_t* p, const uint8_t* end) {
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (MayHoldStop(word)) break;
    p += 8;
  }
  while (p < end && !StopsLine(*p)) ++p;
  return p;
}

}  // namespace

void TextFile::SetBuffer(uint8_t* buffer, size_t size) {
  if (buffer == nullptr || size == 0) {
    buffer_ = standard_buffer_;
    capacity_ = kStandardBufferBytes;
  } else {
    buffer_ = buffer;
    capacity_ = size;
  }
}

void TextFile::Open(const std::string& path) {
  if (file_.is_open()) file_.Close();
  file_.OpenForReading(path);
  position_ = 0;
  filled_ = 0;
  physical_end_ = false;
}

void TextFile::Close() {
  file_.Close();
  position_ = 0;
  filled_ = 0;
}

bool TextFile::Available() {
  if (position_ < filled_) return true;
  if (physical_end_) return false;
  position_ = 0;
  filled_ = file_.ReadSome(buffer_, capacity_);
  if (filled_ == 0) physical_end_ = true;
  return filled_ != 0;
}

bool TextFile::AtEnd() { return !Available() || buffer_[position_] == kCtrlZ; }

void TextFile::SkipPartner(uint8_t line_end) {
  uint8_t partner = line_end == kCr ? kLf : kCr;
  if (Available() && buffer_[position_] == partner) ++position_;
}

void TextFile::ReadLine(std::string& line) {
  line.clear();
  while (Available()) {
    const uint8_t* start = buffer_ + position_;
    const uint8_t* stop = FindStop(start, buffer_ + filled_);
    size_t run = static_cast<size_t>(stop - start);
    size_t room = kMaxLineBytes - line.size();
    line.append(reinterpret_cast<const char*>(start), run < room ? run : room);
    position_ += run;
    if (position_ == filled_) continue;  // the line goes on in the next buffer
    uint8_t c = buffer_[position_];
    if (c == kCtrlZ) return;  // the Ctrl-Z stays: the input ends there
    ++position_;
    SkipPartner(c);
    return;
  }
}

}  // namespace morax

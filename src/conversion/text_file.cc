#include "conversion/text_file.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morax {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One bit for each byte that stops a line, tested without a branch: the test runs for
// every line.
constexpr uint32_t kStopBits = uint32_t{1} << TextFile::kCr | uint32_t{1} << TextFile::kLf |
                               uint32_t{1} << TextFile::kCtrlZ;

bool StopsLine(uint8_t c) { return (c < 32) & ((kStopBits >> (c & 31)) & 1); }

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

#if defined(__SSE2__)
using Lanes = __m128i;

Lanes Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

uint32_t Bits(Lanes low, Lanes high) {
  return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
         static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
}

// For each of the 32 bytes at p, a bit: the bytes outside the printable range in odd, the
// control bytes (below 0x20, where the line stops are) in controls.
void Classify32(const uint8_t* p, uint32_t& odd, uint32_t& controls) {
  // Adding 0x60 moves 0x20..0x7E, and only those, to the signed bytes below -33, and
  // 0x00..0x1F, and only those, to the signed bytes above 95.
  const auto shift = [](Lanes bytes) { return _mm_add_epi8(bytes, _mm_set1_epi8(0x60)); };
  const auto printable = [](Lanes shifted) {
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(-33));
  };
  const auto control = [](Lanes shifted) { return _mm_cmpgt_epi8(shifted, _mm_set1_epi8(95)); };
  const Lanes low = shift(Load(p));
  const Lanes high = shift(Load(p + 16));
  odd = ~Bits(printable(low), printable(high));
  controls = Bits(control(low), control(high));
}

// For each of the 32 bytes at p, a bit where the byte stops a line.
uint32_t StopBytes32(const uint8_t* p) {
  const auto stops = [](Lanes bytes) {
    const auto is = [&](uint8_t c) {
      return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
    };
    return _mm_or_si128(_mm_or_si128(is(TextFile::kCr), is(TextFile::kLf)),
                        is(TextFile::kCtrlZ));
  };
  return Bits(stops(Load(p)), stops(Load(p + 16)));
}
#endif

// FindStop a byte at a time.
const uint8_t* FindStopBytewise(const uint8_t* p, const uint8_t* end, bool odd_before,
                                bool& plain) {
  while (p < end && !StopsLine(*p)) {
    odd_before |= !IsPrintable(*p);
    ++p;
  }
  plain = !odd_before;
  return p;
}

#if defined(__SSE2__)
// FindStop from a block of 32 bytes at p whose first control byte does not stop the line:
// apart, so that the search of every other line keeps to a few registers.
[[gnu::noinline]] const uint8_t* FindStopPastControl(const uint8_t* p, const uint8_t* end,
                                                     bool& plain) {
  for (; end - p >= 32; p += 32) {
    if (const uint32_t stops = StopBytes32(p); stops != 0) {
      plain = false;
      return p + std::countr_zero(stops);
    }
  }
  return FindStopBytewise(p, end, true, plain);
}
#endif

// The first CR, LF or Ctrl-Z in [p, end), or end; plain tells whether every byte before it is
// printable ASCII. Lines are mostly printable text shorter than 32 bytes, so the search goes
// 32 bytes at a time where it can: one step finds most line ends. The first control byte is
// nearly always the line end (a tab or another control byte is rare), so only a line that
// holds one needs the stops told apart.
[[gnu::always_inline]] inline const uint8_t* FindStop(const uint8_t* p, const uint8_t* end,
                                                      bool& plain) {
  bool odd_before = false;
#if defined(__SSE2__)
  for (; end - p >= 32; p += 32) {
    uint32_t odd, controls;
    Classify32(p, odd, controls);
    if (controls != 0) {
      const int at = std::countr_zero(controls);
      if (!StopsLine(p[at])) return FindStopPastControl(p, end, plain);
      // The line end is itself an odd byte: the line is plain when it is the first.
      plain = !odd_before && std::countr_zero(odd) == at;
      return p + at;
    }
    odd_before |= odd != 0;
  }
#endif
  return FindStopBytewise(p, end, odd_before, plain);
}

}  // namespace

void TextFile::SetBuffer(uint8_t* buffer, size_t size) {
  if (buffer == nullptr || size == 0) {
    read_buffer_ = standard_buffer_;
    read_capacity_ = kStandardBufferBytes;
  } else {
    read_buffer_ = buffer;
    read_capacity_ = size;
  }
  buffer_ = read_buffer_;
  capacity_ = read_capacity_;
}

void TextFile::Open(const std::string& path) {
  // The read-ahead first: a read under way would otherwise go to the closed descriptor, or
  // to whatever file the next open gives its number.
  ahead_.Reset();
  if (file_.is_open()) file_.Close();
  file_.OpenForReading(path);
  buffer_ = read_buffer_;
  capacity_ = read_capacity_;
  position_ = 0;
  filled_ = 0;
  buffer_offset_ = 0;
  physical_end_ = false;
  byte_order_mark_ = false;
  last_line_cut_ = false;
  decoded_.clear();
  ReadStartOfInput();
}

void TextFile::ReadStartOfInput() {
  // The first bytes are read on their own, so that a read buffer of any size can tell them.
  filled_ = 0;
  while (filled_ < sizeof start_bytes_) {
    const size_t got =
        ahead_.ReadSome(file_, start_bytes_ + filled_, sizeof start_bytes_ - filled_);
    if (got == 0) break;
    filled_ += got;
  }
  buffer_ = start_bytes_;
  const std::string_view start(reinterpret_cast<const char*>(start_bytes_), filled_);
  const Utf16Order order = DetectUtf16(start);
  if (order != Utf16Order::kNotUtf16) {
    DecodeUtf16File(start, order);
    position_ = kUtf8ByteOrderMark.size();
    byte_order_mark_ = true;
  } else if (start == kUtf8ByteOrderMark) {
    position_ = filled_;
    byte_order_mark_ = true;
  }
}

void TextFile::DecodeUtf16File(std::string_view start, Utf16Order order) {
  std::string file(start);
  uint8_t chunk[1 << 16];
  while (size_t got = ahead_.ReadSome(file_, chunk, sizeof chunk)) {
    file.append(reinterpret_cast<const char*>(chunk), got);
  }
  // Detection has seen the first two bytes: one of FF and FE there is the mark.
  const bool file_has_mark = file[0] == '\xFF' || file[0] == '\xFE';
  decoded_ = DecodeUtf16(file, order);
  decoded_places_.Start(decoded_, static_cast<int64_t>(file.size()), file_has_mark);
  buffer_ = reinterpret_cast<uint8_t*>(decoded_.data());
  capacity_ = decoded_.size();
  filled_ = decoded_.size();
  buffer_offset_ = kDecodedOffset;
  physical_end_ = true;
}

int64_t TextFile::DecodedBytesConsumed() const { return decoded_places_.FileOffset(position_); }

void TextFile::Close() {
  ahead_.Reset();  // before the descriptor goes, as in Open
  file_.Close();
  position_ = 0;
  filled_ = 0;
  buffer_offset_ = 0;
  decoded_ = std::string();
}

bool TextFile::Available() {
  if (position_ < filled_) return true;
  if (physical_end_) return false;
  buffer_offset_ += static_cast<int64_t>(filled_);
  buffer_ = read_buffer_;  // after the first bytes, which were read on their own
  capacity_ = read_capacity_;
  position_ = 0;
  filled_ = ahead_.ReadSome(file_, buffer_, capacity_);
  if (filled_ == 0) physical_end_ = true;
  return filled_ != 0;
}

bool TextFile::TopUpBuffer() {
  const size_t left = filled_ - position_;
  // A buffer no larger than what is left would gain nothing.
  if (physical_end_ || left >= read_capacity_) return false;
  std::memmove(read_buffer_, buffer_ + position_, left);
  buffer_offset_ += static_cast<int64_t>(position_);
  buffer_ = read_buffer_;  // after the first bytes, which were read on their own
  capacity_ = read_capacity_;
  position_ = 0;
  const size_t got = ahead_.ReadSome(file_, buffer_ + left, capacity_ - left);
  filled_ = left + got;
  if (got == 0) physical_end_ = true;
  return got != 0;
}

bool TextFile::AtEndOfBuffer() { return !Available() || buffer_[position_] == kCtrlZ; }

void TextFile::SkipPartner(uint8_t line_end) {
  uint8_t partner = line_end == kCr ? kLf : kCr;
  if (Available() && buffer_[position_] == partner) ++position_;
}

void TextFile::ReadLine(std::string& line) {
  std::string_view text = NextLine();
  line.assign(text.data(), text.size());
}

std::string_view TextFile::NextLineOutsideBlock() {
  // Nearly every line lies whole in the buffer, its line end and a partner byte with it.
  const uint8_t* start = buffer_ + position_;
  const uint8_t* end = buffer_ + filled_;
  const uint8_t* stop = FindStop(start, end, last_line_plain_);
  size_t run = static_cast<size_t>(stop - start);
  if (end - stop >= 2 && run <= kMaxLineBytes && *stop != kCtrlZ) {
    const uint8_t partner = *stop == kCr ? kLf : kCr;
    const size_t taken = run + (stop[1] == partner ? 2 : 1);
    // A byte stays unread in the buffer, so that AtEnd after this line reads nothing over it.
    if (position_ + taken < filled_) {
      last_line_room_ = filled_ - position_;
      position_ += taken;
      last_line_cut_ = false;
      return {reinterpret_cast<const char*>(start), run};
    }
  }
  return ReadLineAcrossBuffers();
}

std::string_view TextFile::ReadLineAcrossBuffers() {
  std::string& line = crossing_line_;
  line.clear();
  bool plain = true;
  last_line_cut_ = false;
  while (Available()) {
    const uint8_t* start = buffer_ + position_;
    bool run_plain;
    const uint8_t* stop = FindStop(start, buffer_ + filled_, run_plain);
    plain &= run_plain;
    size_t run = static_cast<size_t>(stop - start);
    size_t room = kMaxLineBytes - line.size();
    line.append(reinterpret_cast<const char*>(start), run < room ? run : room);
    position_ += run;
    if (run > room) last_line_cut_ = true;
    if (position_ == filled_) continue;  // the line goes on in the next buffer
    uint8_t c = buffer_[position_];
    if (c == kCtrlZ) break;  // the Ctrl-Z stays: the input ends there
    ++position_;
    SkipPartner(c);
    break;
  }
  last_line_plain_ = plain;
  // Zeros after the line give a scan of it room to read ahead, as a line in the buffer has.
  const size_t size = line.size();
  line.append(kLineRoom, '\0');
  last_line_room_ = line.size();
  return {line.data(), size};
}

}  // namespace morax

#include "conversion/text_file.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morax {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

bool StopsLine(uint8_t c) { return c == kCr || c == kLf || c == TextFile::kCtrlZ; }

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// A high bit for each byte of the word that is zero. Bits above the lowest one may be false,
// but the lowest is exact, and only the lowest is used.
uint64_t ZeroBytes(uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// The first CR, LF or Ctrl-Z in [p, end), or end. Lines are mostly printable text, so the
// search goes sixteen or eight bytes at a time.
[[gnu::always_inline]] inline const uint8_t* FindStop(const uint8_t* p,
                                                      const uint8_t* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(TextFile::kCtrlZ));
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                 _mm_cmpeq_epi8(bytes, ctrl_z));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      uint64_t stops = ZeroBytes(word ^ (kOnes * kCr)) | ZeroBytes(word ^ (kOnes * kLf)) |
                       ZeroBytes(word ^ (kOnes * TextFile::kCtrlZ));
      if (stops != 0) return p + std::countr_zero(stops) / 8;
      p += 8;
    }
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
  std::string_view text = NextLine();
  line.assign(text.data(), text.size());
}

std::string_view TextFile::NextLine() {
  // Nearly every line lies whole in the buffer, its line end and a partner byte with it.
  const uint8_t* start = buffer_ + position_;
  const uint8_t* end = buffer_ + filled_;
  const uint8_t* stop = FindStop(start, end);
  size_t run = static_cast<size_t>(stop - start);
  if (end - stop >= 2 && run <= kMaxLineBytes && *stop != kCtrlZ) {
    uint8_t partner = *stop == kCr ? kLf : kCr;
    position_ += run + (stop[1] == partner ? 2 : 1);
    return {reinterpret_cast<const char*>(start), run};
  }
  return ReadLineAcrossBuffers();
}

std::string_view TextFile::ReadLineAcrossBuffers() {
  std::string& line = crossing_line_;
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
    if (c == kCtrlZ) break;  // the Ctrl-Z stays: the input ends there
    ++position_;
    SkipPartner(c);
    break;
  }
  return line;
}

}  // namespace morax

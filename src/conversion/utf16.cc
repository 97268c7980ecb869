#include "conversion/utf16.h"

namespace morax {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

Utf16Order DetectUtf16(std::string_view first_bytes) {
  if (first_bytes.size() < 2) return Utf16Order::kNotUtf16;
  const char a = first_bytes[0];
  const char b = first_bytes[1];
  if ((a == '\xFF' && b == '\xFE') || (a == '0' && b == '\0')) return Utf16Order::kLittleEndian;
  if ((a == '\xFE' && b == '\xFF') || (a == '\0' && b == '0')) return Utf16Order::kBigEndian;
  return Utf16Order::kNotUtf16;
}

std::string DecodeUtf16(std::string_view file, Utf16Order order) {
  const bool little = order == Utf16Order::kLittleEndian;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  auto unit_at = [&](size_t i) -> char32_t {
    return little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1];
  };
  // A unit gives at most three bytes, a pair of them four; written straight into room sized
  // for the worst case, then cut to what was written.
  std::string out(kUtf8Mark.size() + file.size() / 2 * 3 + 3, '\0');
  char* const begin = out.data();
  char* p = begin;
  for (char c : kUtf8Mark) *p++ = c;
  auto put = [&p](char32_t c) {
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (c >> 18));
      *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  size_t i = 0;
  if (file.size() >= 2 && unit_at(0) == 0xFEFF) i = 2;
  for (; i + 1 < file.size(); i += 2) {
    const char32_t unit = unit_at(i);
    if (unit < 0x80) {
      *p++ = static_cast<char>(unit);
    } else if (IsHighSurrogate(unit) && i + 3 < file.size() && IsLowSurrogate(unit_at(i + 2))) {
      put(0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00));
      i += 2;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      put(kReplacement);
    } else {
      put(unit);
    }
  }
  if (i < file.size()) put(kReplacement);  // an odd last byte
  out.resize(static_cast<size_t>(p - begin));
  return out;
}

void Utf16Places::Start(std::string_view decoded, int64_t file_bytes, bool file_has_mark) {
  decoded_ = decoded;
  file_bytes_ = file_bytes;
  // The decoded text's mark stands for the file's mark, or for nothing.
  decoded_done_ = kUtf8Mark.size();
  file_done_ = file_has_mark ? 2 : 0;
}

int64_t Utf16Places::FileOffset(size_t decoded_offset) {
  // At the end: an odd last byte decoded to three bytes, so the end is taken as it is.
  if (decoded_offset >= decoded_.size()) return file_bytes_;
  if (decoded_offset == 0) return 0;
  while (decoded_done_ < decoded_offset) {
    // Each character came from one unit, except those past U+FFFF: from a pair of them.
    const auto lead = static_cast<uint8_t>(decoded_[decoded_done_]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    decoded_done_ += length;
    file_done_ += length == 4 ? 4 : 2;
  }
  return file_done_;
}

}  // namespace morax

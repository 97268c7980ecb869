// UTF-16 input: recognised by its first two bytes (a byte-order mark, or the digit 0 of the
// first level beside a zero byte) and decoded whole to UTF-8, so that the line reader meets
// it as a UTF-8 file with a byte-order mark. Places in the decoded text map back to the
// file's own bytes, which the progress figure measures.
#ifndef MORAX_CONVERSION_UTF16_H_
#define MORAX_CONVERSION_UTF16_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morax {

enum class Utf16Order : uint8_t { kNotUtf16, kLittleEndian, kBigEndian };

// FF FE or "0" 00 give little-endian, FE FF or 00 "0" big-endian.
Utf16Order DetectUtf16(std::string_view first_bytes);

// The whole file decoded to UTF-8 behind a UTF-8 byte-order mark (the file's own mark is not
// repeated). A lone surrogate or an odd last byte becomes U+FFFD.
std::string DecodeUtf16(std::string_view file, Utf16Order order);

// Where a place of the decoded text lies in the file. Places are asked for in rising order,
// so each question costs only the text since the one before.
class Utf16Places {
 public:
  // REQUIRES: decoded is DecodeUtf16's result for a file of file_bytes bytes and outlives
  // the questions.
  void Start(std::string_view decoded, int64_t file_bytes, bool file_has_mark);
  int64_t FileOffset(size_t decoded_offset);

 private:
  std::string_view decoded_;
  int64_t file_bytes_ = 0;
  size_t decoded_done_ = 0;
  int64_t file_done_ = 0;
};

}  // namespace morax

#endif  // MORAX_CONVERSION_UTF16_H_

// The GEDCOM input as a text file: bytes come through a read buffer (a granted one, or the
// file's own small standard buffer), lines end at CR, CR LF, LF or LF CR, at most 255 bytes of
// a line are kept, and the input ends at the physical end of the file or at a Ctrl-Z byte.
// Reading at the end of the input yields an empty line and no error. Every file operation is
// tested at once (a failure ends the program through ProgramFile).
#ifndef MORAX_CONVERSION_TEXT_FILE_H_
#define MORAX_CONVERSION_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/program_file.h"

namespace morax {

class TextFile {
 public:
  static constexpr size_t kStandardBufferBytes = 128;
  static constexpr size_t kMaxLineBytes = 255;
  static constexpr uint8_t kCtrlZ = 0x1A;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reads through the given bytes from the next Open on; nullptr gives the standard buffer.
  // REQUIRES: the file is closed; the buffer outlives every use of the file.
  void SetBuffer(uint8_t* buffer, size_t size);

  // Opens the file for reading from its first byte (closing it first when it is open).
  void Open(const std::string& path);
  void Close();
  bool is_open() const { return file_.is_open(); }

  // Replaces line with the next line, without its line end; at the end of the input line is
  // left empty. A longer line keeps its first 255 bytes and the rest, up to and including its
  // line end, is skipped.
  void ReadLine(std::string& line);

  // The same line without a copy where it can be had: a view into the buffer, or into the
  // file's own copy of a line that crossed buffers. Valid until the next ReadLine, NextLine,
  // AtEnd, Open or Close.
  std::string_view NextLine();

  // True when nothing, or a Ctrl-Z, follows the read position.
  bool AtEnd();

 private:
  // Refills the buffer when it is used up; false at the physical end of the file.
  bool Available();
  // The general case of ReadLine: a line that goes on in the next buffer, an overlong line,
  // a Ctrl-Z, the end of the input.
  std::string_view ReadLineAcrossBuffers();
  // After a line end: a partner byte directly after it belongs to it (CR LF, LF CR).
  void SkipPartner(uint8_t line_end);

  ProgramFile file_;
  uint8_t standard_buffer_[kStandardBufferBytes] = {};
  uint8_t* buffer_ = standard_buffer_;
  size_t capacity_ = kStandardBufferBytes;
  size_t position_ = 0;
  size_t filled_ = 0;
  bool physical_end_ = false;
  std::string crossing_line_;  // a line that went on from one buffer into the next
};

}  // namespace morax

#endif  // MORAX_CONVERSION_TEXT_FILE_H_

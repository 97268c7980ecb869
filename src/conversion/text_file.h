// The GEDCOM input as a text file: bytes come through a read buffer (a granted one, or the
// file's own small standard buffer), lines end at CR, CR LF, LF or LF CR, at most 255 bytes of
// a line are kept, and the input ends at the physical end of the file or at a Ctrl-Z byte.
// Reading at the end of the input yields an empty line and no error. A UTF-8 byte-order mark
// at the first byte is not part of the first line; a UTF-16 file is decoded whole to UTF-8
// when opened and then reads as one with such a mark. Every file operation is tested at once
// (a failure ends the program through ProgramFile).
#ifndef MORAX_CONVERSION_TEXT_FILE_H_
#define MORAX_CONVERSION_TEXT_FILE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/line_block.h"
#include "conversion/read_ahead.h"
#include "conversion/utf16.h"
#include "platform/program_file.h"

namespace morax {

class TextFile {
 public:
  static constexpr size_t kStandardBufferBytes = 128;
  static constexpr size_t kMaxLineBytes = 255;
  static constexpr uint8_t kCtrlZ = 0x1A;
  // The line ends; either one right after the other belongs to it as its partner.
  static constexpr uint8_t kCr = 0x0D;
  static constexpr uint8_t kLf = 0x0A;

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
  // file's own copy of a line that crossed buffers or ended the buffer. Valid until the next
  // ReadLine, NextLine, Open or Close (AtEnd reads nothing over it).
  std::string_view NextLine() {
    std::string_view line;
    LineBlock block;
    return NextLineInBlock(line, block) ? line : NextLineOutsideBlock();
  }
  // NextLine where the line ends within the block of 32 bytes from the read position, or is
  // printable and ends within the two blocks from there: true, with the line and the classes
  // of those blocks' bytes (their bits past the line are of the bytes after it), which lie in
  // the buffer. For any other line false, and nothing is read. Lanes: as line_block.h.
  template <typename Lanes = LineLanes16>
  bool NextLineInBlock(std::string_view& line, LineBlock& block) {
    // Most lines are short printable text that ends within the first block of bytes, which
    // one classification both finds the end of and judges; every other line goes the long way.
    if (filled_ - position_ < kLineBlockBytes + 2) return false;
    const uint8_t* start = buffer_ + position_;
    block = Lanes::Classify(start);
    if (block.odd == 0) {
      // A longer printable line, a place or a note: a second block spares it the long way.
      if (filled_ - position_ < 2 * kLineBlockBytes + 2) return false;
      block = ClassifyTwoLineBlocks<Lanes>(start, block);
      if (block.odd == 0) return false;
    }
    size_t run = FirstBit(block.odd);
    // The first odd byte of a printable line is its end.
    const bool plain = IsLineEnd(start[run]);
    if (!plain) {
      // After a printable first block this is 32: such a line goes the long way.
      run = FirstControl<Lanes>(start);
      if (run == kLineBlockBytes || !IsLineEnd(start[run])) return false;
    }
    // A byte stays unread: the block leaves at least two after the line's end.
    const uint8_t partner = start[run] ^ (kCr ^ kLf);
    last_line_room_ = filled_ - position_;
    position_ += run + (start[run + 1] == partner ? 2 : 1);
    last_line_plain_ = plain;
    last_line_cut_ = false;
    line = {reinterpret_cast<const char*>(start), run};
    return true;
  }
  // NextLine where NextLineInBlock has just read nothing, which spares the block its second
  // classification. REQUIRES: NextLineInBlock's last answer was false, and nothing was read
  // since.
  std::string_view NextLineApart() { return NextLineOutsideBlock(); }
  // True when every byte of the line that NextLine or ReadLine gave last is printable ASCII
  // (0x20 to 0x7E), which every character set keeps as it is. False says nothing.
  bool last_line_plain() const { return last_line_plain_; }
  // How many bytes from the start of the line that NextLine gave last may be read: to the end
  // of what the buffer holds where the line lies there, else kLineRoom more than its size.
  size_t last_line_room() const { return last_line_room_; }
  static constexpr size_t kLineRoom = 32;

  // True when nothing, or a Ctrl-Z, follows the read position.
  bool AtEnd() {
    if (position_ < filled_) return buffer_[position_] == kCtrlZ;
    return AtEndOfBuffer();
  }

  // The bytes from the read position to the end of what the buffer holds now (no read is
  // made): a caller may take whole lines from there without NextLine. Valid as NextLine's
  // answer is.
  std::string_view Buffered() const {
    return {reinterpret_cast<const char*>(buffer_ + position_), filled_ - position_};
  }
  // Moves the read position over the first bytes of Buffered().
  // REQUIRES: bytes <= Buffered().size(), and they are whole lines, each with its line end
  // and the partner byte that belongs to it. A caller still using the line NextLine gave
  // must pass fewer than all: with nothing left, AtEnd refills the buffer under that line.
  void Pass(size_t bytes) { position_ += bytes; }
  // Where few bytes are left from the read position to the end of what the buffer holds (the
  // start of a line that goes on past it, mostly), moves them to the buffer's start and fills
  // the rest from the file, so that a caller taking whole lines from Buffered() finds that line
  // whole there: true where Buffered() then holds more. Every line NextLine gave before may
  // be overwritten: a caller must be done with them. The lines read after it, and their
  // places in the file, are those a read without it gives.
  bool TopUp() {
    if (filled_ - position_ > kTopUpMost) return false;
    return TopUpBuffer();
  }
  // The input is a UTF-16 file read as its decoded text, where BytesConsumed does not move
  // with the read position.
  bool decoded() const { return !decoded_.empty(); }

  // How many of the file's own bytes the lines read so far took: each whole line with its
  // line end (the skipped rest of an overlong line included), and whatever came before line 1
  // (a byte-order mark). It equals the file's size once the last line is read, whatever the
  // line ends are, also for a decoded UTF-16 file.
  int64_t BytesConsumed() const {
    if (!decoded_.empty()) return DecodedBytesConsumed();
    return PlainBytesConsumed();
  }

  // BytesConsumed() where the read position alone tells it, as in every file but a decoded
  // one; in a decoded file a place past the size of any file. Compared with the place the
  // progress is to be shown at, it tells the lines that need neither, without a test for the
  // kind of file.
  int64_t PlainBytesConsumed() const { return buffer_offset_ + static_cast<int64_t>(position_); }

  // The input began with a UTF-8 byte-order mark (a decoded UTF-16 file always does).
  bool has_byte_order_mark() const { return byte_order_mark_; }
  // The last line read was longer than 255 bytes and was cut.
  bool last_line_cut() const { return last_line_cut_; }

 private:
  // The most bytes TopUp moves: a line the reader keeps whole, with its line end.
  static constexpr size_t kTopUpMost = kMaxLineBytes + 1;
  // Past any file's size, and far from overflowing when the read position is added.
  static constexpr int64_t kDecodedOffset = int64_t{1} << 62;

  // Refills the buffer when it is used up; false at the physical end of the file.
  bool Available();
  // TopUp where few bytes are left.
  bool TopUpBuffer();
  // AtEnd where the buffer is used up.
  bool AtEndOfBuffer();
  static bool IsLineEnd(uint8_t c) { return c == kCr || c == kLf; }
  // The place of the first control byte among the 32 at p, or 32 for none.
  template <typename Lanes>
  static size_t FirstControl(const uint8_t* p) {
    return FirstBit(Lanes::Controls(p) | uint64_t{1} << kLineBlockBytes);
  }
  // NextLine where NextLineInBlock reads nothing.
  std::string_view NextLineOutsideBlock();
  // The general case of ReadLine: a line that goes on in the next buffer, an overlong line,
  // a Ctrl-Z, the end of the input.
  std::string_view ReadLineAcrossBuffers();
  // After a line end: a partner byte directly after it belongs to it (CR LF, LF CR).
  void SkipPartner(uint8_t line_end);
  // BytesConsumed of a decoded UTF-16 file: the place in the file itself.
  int64_t DecodedBytesConsumed() const;
  // At the first byte: a UTF-16 file is decoded, a byte-order mark passed over.
  void ReadStartOfInput();
  void DecodeUtf16File(std::string_view start, Utf16Order order);

  ProgramFile file_;
  // Every read of file_ goes through it; declared after file_, so that it stops reading
  // before file_ is closed when both are destroyed.
  ReadAhead ahead_;
  uint8_t standard_buffer_[kStandardBufferBytes] = {};
  uint8_t start_bytes_[3] = {};  // enough to tell a UTF-8 byte-order mark
  uint8_t* read_buffer_ = standard_buffer_;
  size_t read_capacity_ = kStandardBufferBytes;
  uint8_t* buffer_ = standard_buffer_;  // the read buffer, or the decoded text of a UTF-16 file
  size_t capacity_ = kStandardBufferBytes;
  size_t position_ = 0;
  size_t filled_ = 0;
  // Where in the file buffer_[0] stands; in a decoded file, whose buffer holds it whole,
  // kDecodedOffset.
  int64_t buffer_offset_ = 0;
  bool physical_end_ = false;
  bool byte_order_mark_ = false;
  // Side by side, so that a line's read sets both in one store.
  bool last_line_plain_ = false;
  bool last_line_cut_ = false;
  size_t last_line_room_ = 0;
  std::string crossing_line_;  // a line that went on from one buffer into the next
  std::string decoded_;        // a UTF-16 file as UTF-8
  mutable Utf16Places decoded_places_;  // only a cursor over the decoded text moves
};

}  // namespace morax

#endif  // MORAX_CONVERSION_TEXT_FILE_H_

// A text that stands as one field of an extract line (a surname, a place, the member number):
// at most 80 characters, kept in a room of its own that is always whole, so that a line is
// built of its fields by copies of one fixed size, without a call or a test of their lengths.
#ifndef MORAX_CONVERSION_EXTRACT_FIELD_H_
#define MORAX_CONVERSION_EXTRACT_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morax {

constexpr size_t kMaxFieldTextBytes = 80;
// The byte between the fields of an extract line.
constexpr char kFieldSeparator = '\x04';

class ExtractField {
 public:
  // The most CopyTo writes, whatever the text's size.
  static constexpr size_t kRoomBytes = kMaxFieldTextBytes;
  static constexpr size_t kShortBytes = 32;

  // Blanks where no text has stood yet: no copy reads a byte never written, and the mend of a
  // text's last bytes does not stop at them.
  ExtractField() { std::memset(room_, ' ', kRoomBytes); }

  // Keeps the first kMaxFieldTextBytes characters of text. REQUIRES: text does not lie in
  // this room.
  void assign(std::string_view text) {
    const size_t size = text.size() < kMaxFieldTextBytes ? text.size() : kMaxFieldTextBytes;
    std::memcpy(room_, text.data(), size);
    size_ = static_cast<uint8_t>(size);
  }
  void clear() { size_ = 0; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(room_, size_); }

  // Copies the text to out with the room behind it, the first kShortBytes of the room for a
  // text as short as most are, else all of it, and answers where the text ends there: what
  // stands behind it is for the next part of the line to overwrite. REQUIRES: kRoomBytes bytes
  // of room at out.
  char* CopyTo(char* out) const {
    if (size_ <= kShortBytes) {
      std::memcpy(out, room_, kShortBytes);
    } else {
      std::memcpy(out, room_, kRoomBytes);
    }
    return out + size_;
  }

  // The room itself, for KeepToField: the text, then bytes that stand for nothing.
  char* room() { return room_; }

 private:
  char room_[kRoomBytes];
  uint8_t size_ = 0;
};

// Each 0x04, CR and LF of the text becomes "*", so that the line it goes into keeps exactly its
// four fields and one line end.
void KeepToField(ExtractField& text);

}  // namespace morax

#endif  // MORAX_CONVERSION_EXTRACT_FIELD_H_

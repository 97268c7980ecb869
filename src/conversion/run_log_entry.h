// The run log's entries as they are built in its buffer, apart from the log itself so that a
// loop that logs an entry for nearly every record it passes can make each one where it stands
// (see run_log.h for what the entries are). For run_log.cc and such loops only.
#ifndef MORAX_CONVERSION_RUN_LOG_ENTRY_H_
#define MORAX_CONVERSION_RUN_LOG_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/output_file.h"
#include "text/int_to_str.h"

namespace morax {

namespace run_log_internal {

constexpr size_t kMaxLogText = 80;
constexpr size_t kMaxLogRawText = 255;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNumberEnd = " ";
// The message's line end and the lead of the line as read.
constexpr std::string_view kMessageEnd = "\r\n --- ";

// GED.LOG, at namespace scope, so that reaching it costs no test of its construction per entry.
extern OutputFile log_file;
// The entries' line numbers, which rise through a pass.
extern DecimalsOfRisingNumbers line_numbers;

inline std::string_view Cut(std::string_view text, size_t most) { return text.substr(0, most); }

// Each entry is built in place in the log's buffer and joins it whole at the end, so that
// whatever ends the program finds whole entries there, never half of one. The room asked for
// is the entry's exact size: the log is written out where a write of the whole entry would
// have written it.
class EntryWriter {
 public:
  // REQUIRES: room is the log's, reserved for size bytes.
  EntryWriter(char* room, size_t size) : size_(size), at_(room) {}
  explicit EntryWriter(size_t size) : EntryWriter(log_file.Reserve(size), size) {}
  EntryWriter(const EntryWriter&) = delete;
  EntryWriter& operator=(const EntryWriter&) = delete;
  ~EntryWriter() { log_file.Commit(size_); }

  // Without the library's call, which costs more than the copy for the short texts an
  // entry is made of: moves of 16, 8, 4 bytes that overlap at the end, and never reach
  // outside the text or the entry.
  void Append(std::string_view text) {
    const char* from = text.data();
    const size_t n = text.size();
    if (n >= 16) {
      for (size_t at = 0; at + 16 < n; at += 16) Move<16>(from + at, at_ + at);
      Move<16>(from + n - 16, at_ + n - 16);
    } else if (n >= 8) {
      Move<8>(from, at_);
      Move<8>(from + n - 8, at_ + n - 8);
    } else if (n >= 4) {
      Move<4>(from, at_);
      Move<4>(from + n - 4, at_ + n - 4);
    } else if (n != 0) {
      at_[0] = from[0];
      at_[n / 2] = from[n / 2];
      at_[n - 1] = from[n - 1];
    }
    at_ += n;
  }
  // Its room is written over past the text, up to what follows it.
  // REQUIRES: the entry has room for kDecimalCapacity bytes from here.
  void Append(const DecimalText& number) {
    number.WriteTo(at_);
    at_ += number.size();
  }

 private:
  template <size_t kBytes>
  static void Move(const char* from, char* to) {
    char bytes[kBytes];
    std::memcpy(bytes, from, kBytes);
    std::memcpy(to, bytes, kBytes);
  }

  const size_t size_;
  char* at_;
};

inline size_t LineEntrySize(const DecimalText& number, std::string_view message,
                            std::string_view raw_text) {
  return number.size() + kNumberEnd.size() + message.size() + kMessageEnd.size() +
         raw_text.size() + kLineEnd.size();
}

// A line entry, at room. REQUIRES: room is reserved for LineEntrySize's bytes; the texts are
// cut to the log's widths.
[[gnu::always_inline]] inline void WriteLineEntry(char* room, const DecimalText& number,
                                                  std::string_view message,
                                                  std::string_view raw_text, size_t size) {
  EntryWriter entry(room, size);
  entry.Append(number);
  entry.Append(kNumberEnd);
  entry.Append(message);
  entry.Append(kMessageEnd);
  entry.Append(raw_text);
  entry.Append(kLineEnd);
}

// A line entry that the buffer has no room for as it is: written out first. Apart from the
// entries that fit, which then save no registers for a call they never make.
void LogLineEntryAfterWrite(int32_t line_no, std::string_view message, std::string_view raw_text);

}  // namespace run_log_internal

// LogLineEntry, made where it is called, with no call for an entry that the log's buffer has
// room for.
[[gnu::always_inline]] inline void LogLineEntryInPlace(int32_t line_no, std::string_view message,
                                                       std::string_view raw_text) {
  using namespace run_log_internal;
  // The number is worked out before the entry's room is asked for, and written in it whole:
  // every entry is at least as long as the room of a number, so it stays inside the entry.
  static_assert(kNumberEnd.size() + kMessageEnd.size() + kLineEnd.size() >= kDecimalCapacity - 1);
  message = Cut(message, kMaxLogText);
  raw_text = Cut(raw_text, kMaxLogRawText);
  const DecimalText number = line_numbers.Text(line_no);
  const size_t size = LineEntrySize(number, message, raw_text);
  char* const room = log_file.ReserveInBuffer(size);
  if (room == nullptr) [[unlikely]] {
    LogLineEntryAfterWrite(line_no, message, raw_text);
    return;
  }
  WriteLineEntry(room, number, message, raw_text, size);
}

}  // namespace morax

#endif  // MORAX_CONVERSION_RUN_LOG_ENTRY_H_

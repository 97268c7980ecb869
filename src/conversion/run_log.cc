#include "conversion/run_log.h"

#include <cstring>
#include <string>

#include "platform/output_file.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

constexpr size_t kMaxLogText = 80;
constexpr size_t kMaxLogRawText = 255;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNumberEnd = " ";
// The message's line end and the lead of the line as read.
constexpr std::string_view kMessageEnd = "\r\n --- ";
constexpr std::string_view kStoppedBecause = "K\x94rningen avbr\x94ts: ";
constexpr std::string_view kStoppedByBreak = "K\x94rningen avbr\x94ts med Ctrl-Break";

// At namespace scope, so that reaching it costs no test of its construction per entry.
OutputFile log_file;

OutputFile& LogFile() { return log_file; }

std::string_view Cut(std::string_view text, size_t most) { return text.substr(0, most); }

// Each entry is built in place in the log's buffer and joins it whole at the end, so that
// whatever ends the program finds whole entries there, never half of one. The room asked for
// is the entry's exact size: the log is written out where a write of the whole entry would
// have written it.
class EntryWriter {
 public:
  explicit EntryWriter(size_t size) : size_(size), at_(LogFile().Reserve(size)) {}
  EntryWriter(const EntryWriter&) = delete;
  EntryWriter& operator=(const EntryWriter&) = delete;
  ~EntryWriter() { LogFile().Commit(size_); }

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
  // The first size of the bytes, all of which are copied: the rest is written over by what
  // follows. REQUIRES: the entry has room for all of them from here.
  template <size_t kBytes>
  void AppendWhole(const char (&bytes)[kBytes], size_t size) {
    std::memcpy(at_, bytes, kBytes);
    at_ += size;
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

}  // namespace

void CreateRunLog() { LogFile().Create(kRunLogName); }

void CloseRunLog() { LogFile().Close(); }

bool RunLogOpen() { return LogFile().is_open(); }

void LogText(std::string_view text) {
  text = Cut(text, kMaxLogText);
  EntryWriter entry(text.size() + kLineEnd.size());
  entry.Append(text);
  entry.Append(kLineEnd);
}

void LogLineEntry(int32_t line_no, std::string_view message, std::string_view raw_text) {
  // The number is written once, where its length is learnt, and copied whole: every entry is
  // at least as long as the room of a number, so the copy stays inside the entry.
  static_assert(kNumberEnd.size() + kMessageEnd.size() + kLineEnd.size() >= kDecimalCapacity - 1);
  char number[kDecimalCapacity];
  const size_t digits = WriteDecimal(line_no, number);
  message = Cut(message, kMaxLogText);
  raw_text = Cut(raw_text, kMaxLogRawText);
  EntryWriter entry(digits + kNumberEnd.size() + message.size() + kMessageEnd.size() +
                    raw_text.size() + kLineEnd.size());
  entry.AppendWhole(number, digits);
  entry.Append(kNumberEnd);
  entry.Append(message);
  entry.Append(kMessageEnd);
  entry.Append(raw_text);
  entry.Append(kLineEnd);
}

void LogStopReason(StopCause cause, std::string_view text, std::string_view file) {
  if (!RunLogOpen()) return;
  if (cause == StopCause::kRunTimeError && file == LogFile().path()) return;
  if (cause == StopCause::kCtrlBreak) {
    LogText(kStoppedByBreak);
    return;
  }
  std::string entry(kStoppedBecause);
  entry += text;
  LogText(entry);
}

}  // namespace morax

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

OutputFile& LogFile() {
  static OutputFile file;
  return file;
}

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

  void Append(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  // The first size of the bytes, all of which are copied: the rest is written over by what
  // follows. REQUIRES: the entry has room for all of them from here.
  template <size_t kBytes>
  void AppendWhole(const char (&bytes)[kBytes], size_t size) {
    std::memcpy(at_, bytes, kBytes);
    at_ += size;
  }

 private:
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

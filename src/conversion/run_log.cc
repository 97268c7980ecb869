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
constexpr std::string_view kRawTextLead = " --- ";
constexpr std::string_view kStoppedBecause = "K\x94rningen avbr\x94ts: ";
constexpr std::string_view kStoppedByBreak = "K\x94rningen avbr\x94ts med Ctrl-Break";

OutputFile& LogFile() {
  static OutputFile file;
  return file;
}

std::string_view Cut(std::string_view text, size_t most) { return text.substr(0, most); }

// An entry is composed whole and handed to the log with one call, so that whatever ends the
// program finds whole entries in the log's buffer, never half of one.
class EntryBuilder {
 public:
  void Append(std::string_view text) {
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  std::string_view View() const { return {bytes_, size_}; }

 private:
  // Line number, blank, message, line end, lead, raw text, line end.
  char bytes_[11 + 1 + kMaxLogText + 2 + 5 + kMaxLogRawText + 2];
  size_t size_ = 0;
};

}  // namespace

void CreateRunLog() { LogFile().Create(kRunLogName); }

void CloseRunLog() { LogFile().Close(); }

bool RunLogOpen() { return LogFile().is_open(); }

void LogText(std::string_view text) {
  EntryBuilder entry;
  entry.Append(Cut(text, kMaxLogText));
  entry.Append(kLineEnd);
  LogFile().Write(entry.View());
}

void LogLineEntry(int32_t line_no, std::string_view message, std::string_view raw_text) {
  EntryBuilder entry;
  char number[kDecimalCapacity];
  entry.Append({number, WriteDecimal(line_no, number)});
  entry.Append(" ");
  entry.Append(Cut(message, kMaxLogText));
  entry.Append(kLineEnd);
  entry.Append(kRawTextLead);
  entry.Append(Cut(raw_text, kMaxLogRawText));
  entry.Append(kLineEnd);
  LogFile().Write(entry.View());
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

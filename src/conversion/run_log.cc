/*
 * Keeps the run log's single output file and turns texts, numbered line entries and stop reasons
 * into entries in its buffer. An entry's exact size is reserved first, and its EntryWriter commits
 * that size on leaving scope.
 */
#include "conversion/run_log.h"

#include <string>

#include "conversion/run_log_entry.h"
#include "platform/output_file.h"
#include "text/int_to_str.h"

namespace morax {

namespace run_log_internal {

OutputFile log_file;
DecimalsOfRisingNumbers line_numbers;

// REQUIRES: both texts are already cut, as LogLineEntryInPlace does; nothing here shortens them.
[[gnu::noinline]] void LogLineEntryAfterWrite(int32_t line_no, std::string_view message,
                                              std::string_view raw_text) {
  const DecimalText number(line_no);
  const size_t size = LineEntrySize(number, message, raw_text);
  WriteLineEntry(log_file.Reserve(size), number, message, raw_text, size);
}

}  // namespace run_log_internal

namespace {

using run_log_internal::Cut;
using run_log_internal::EntryWriter;
using run_log_internal::kLineEnd;
using run_log_internal::kMaxLogText;
using run_log_internal::log_file;

constexpr std::string_view kStoppedBecause = "K\x94rningen avbr\x94ts: ";
constexpr std::string_view kStoppedByBreak = "K\x94rningen avbr\x94ts med Ctrl-Break";

}  // namespace

void CreateRunLog() { log_file.Create(kRunLogName); }

void CloseRunLog() { log_file.Close(); }

bool RunLogOpen() { return log_file.is_open(); }

void LogText(std::string_view text) {
  // Cut before the size is taken, since the entry commits exactly that size; an empty text still
  // gives a bare line end.
  text = Cut(text, kMaxLogText);
  EntryWriter entry(text.size() + kLineEnd.size());
  entry.Append(text);
  entry.Append(kLineEnd);
}

void LogLineEntry(int32_t line_no, std::string_view message, std::string_view raw_text) {
  LogLineEntryInPlace(line_no, message, raw_text);
}

void LogStopReason(StopCause cause, std::string_view text, std::string_view file) {
  if (!RunLogOpen()) return;
  // A failure on the log itself can't be noted in the log.
  if (cause == StopCause::kRunTimeError && file == log_file.path()) return;
  if (cause == StopCause::kCtrlBreak) {
    LogText(kStoppedByBreak);
    return;
  }
  // The lead takes 19 of LogText's 80 bytes, so at most 61 of text remain.
  std::string entry(kStoppedBecause);
  entry += text;
  LogText(entry);
}

}  // namespace morax

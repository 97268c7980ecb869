// GED.LOG: the run log. Two kinds of entry: a line entry (line number, message, then " --- "
// and the line as read) and a text entry (one line). Messages and texts are cut to 80
// characters; lines end with CR LF; every write is tested at once.
#ifndef MORAX_CONVERSION_RUN_LOG_H_
#define MORAX_CONVERSION_RUN_LOG_H_

#include <cstdint>
#include <string_view>

namespace morax {

constexpr const char* kRunLogName = "GED.LOG";

void CreateRunLog();
void CloseRunLog();
bool RunLogOpen();

void LogText(std::string_view text);
void LogLineEntry(int32_t line_no, std::string_view message, std::string_view raw_text);

}  // namespace morax

#endif  // MORAX_CONVERSION_RUN_LOG_H_

#include "platform/program_file.h"

#include <string>

#include "platform/file_operation.h"
#include "platform/program_exit.h"
#include "text/cp437.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

long operations_done = 0;
long failing_operation = 0;  // 0: none

}  // namespace

bool FileOperationFailsForTest() {
  ++operations_done;
  if (failing_operation != 0 && operations_done == failing_operation) {
    failing_operation = 0;
    return true;
  }
  return false;
}

void RunTimeError(int error_number, std::string_view operation, std::string_view path) {
  // An exit status is one byte on a POSIX system, and Wine hands a Windows program's status
  // on as one: the number is kept within it (and never 0, which would read as success).
  const int n = error_number < 1 ? 1 : error_number > 255 ? 255 : error_number;
  std::string report = "K\x94rfel ";
  report += IntToStr(n);
  report += " vid ";
  report += operation;
  report += " av ";
  report += Utf8ToCp437(path);
  NoteStop(StopCause::kRunTimeError, report, path);
  StopWithReport(report, ReportPlace::kOwnLine, n);
}

void FailFileOperationForTest(long n) {
  failing_operation = n > 0 ? operations_done + n : 0;
}

long FileOperationCountForTest() { return operations_done; }

}  // namespace morax

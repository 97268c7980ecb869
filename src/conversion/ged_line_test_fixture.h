// The fixture of the line reader's tests that read an input of their own through GED.LOG,
// shared by the tests of reading lines (ged_line_test.cc) and of skipping records
// (record_skip_test.cc), and the log entry those tests expect.
#ifndef MORAX_CONVERSION_GED_LINE_TEST_FIXTURE_H_
#define MORAX_CONVERSION_GED_LINE_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/reader_test_support.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/console_output.h"
#include "screen/screen_start.h"

namespace morax {

// An entry of GED.LOG for a line: its number and message, then the line as logged.
inline std::string Entry(int line_no, const std::string& message, const std::string& raw) {
  return std::to_string(line_no) + " " + message + "\r\n --- " + raw + "\r\n";
}

// Each test runs in its own directory with GED.LOG open and the reader at the program's start.
class GedLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenStartDetached();
    GedLineReset();
    CharSetReset();
    CreateRunLog();
  }
  void TearDown() override {
    if (input_.is_open()) input_.Close();
    SetInputFile(nullptr);
    if (RunLogOpen()) CloseRunLog();
    CharSetReset();
  }
  std::string Log() {
    CloseRunLog();
    return ReadWholeFile(kRunLogName);
  }
  void OpenInput(const std::string& bytes) {
    WriteWholeFile("in.ged", bytes);
    input_.Open("in.ged");
    SetInputFile(&input_);
    SetInputSize(static_cast<int32_t>(bytes.size()));
    StartPass("Pass1");
  }
  std::string ProgressRow() {
    uint8_t cells[kScreenColumns];
    ReadCharacters(10, 1, kScreenColumns, cells);
    std::string row(reinterpret_cast<char*>(cells), kScreenColumns);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  ScratchDirectory scratch_;
  TextFile input_;
};

}  // namespace morax

#endif  // MORAX_CONVERSION_GED_LINE_TEST_FIXTURE_H_

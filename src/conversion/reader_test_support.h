// Helpers for the line reader's tests: the scratch directory (GED.LOG and input files go
// there), whole-file reading, the forms of the line classes, and a first pass set up over a
// file of the test's own.
#ifndef MORAX_CONVERSION_READER_TEST_SUPPORT_H_
#define MORAX_CONVERSION_READER_TEST_SUPPORT_H_

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/line_block.h"
#include "conversion/quiet_lines.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "platform/scratch_directory_test_support.h"

namespace morax {

// The faults a line's split logs, as the log shows them.
inline const std::string kNotNumeric = "\"Level number\" \x84r ej numeriskt";
inline const std::string kNoClosingDefinition =
    "Avslutande @ saknas i definition av \"Cross Reference Identifier\"";
inline const std::string kNoClosingReference =
    "Avslutande @ saknas i referens till \"Cross Reference Identifier\"";

inline void WriteWholeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls test with each form of the line classes that the processor has (a LineLanes16 or a
// LineLanes32) and its name, so that a test holds every form to one answer.
template <typename Test>
void ForEachLineLanes(Test test) {
  test(LineLanes16{}, "16-byte lanes");
  if (ProcessorHasLanes(WindowLanes::k32)) test(LineLanes32{}, "32-byte lanes");
}

// A first pass over the file name as a run begins it, with GED.LOG open, read through an
// input buffer of buffer_size bytes: a buffer of a few bytes makes the reader take every line
// one at a time, so a test can compare that with what a full-size buffer does.
class FirstPassReading {
 public:
  FirstPassReading(const std::string& name, size_t buffer_size, CharSet char_set)
      : buffer_(buffer_size) {
    input_.SetBuffer(buffer_.data(), buffer_.size());
    input_.Open(name);
    GedLineReset();
    SetCharSet(char_set);
    SetInputFile(&input_);
    SetInputSize(static_cast<int64_t>(std::filesystem::file_size(name)));
    CreateRunLog();
    StartPass("Pass1");
  }
  FirstPassReading(const FirstPassReading&) = delete;
  FirstPassReading& operator=(const FirstPassReading&) = delete;
  ~FirstPassReading() { Finish(); }

  // Closes the log and lets go of the input; returns what the log holds.
  std::string Finish() {
    if (!finished_) {
      finished_ = true;
      CloseRunLog();
      SetInputFile(nullptr);
    }
    return ReadWholeFile(kRunLogName);
  }

 private:
  std::vector<uint8_t> buffer_;
  TextFile input_;
  bool finished_ = false;
};

}  // namespace morax

#endif  // MORAX_CONVERSION_READER_TEST_SUPPORT_H_

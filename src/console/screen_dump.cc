/*
 * Writes the text screen to a file as decimal numbers, each screen row giving its character codes
 * and then its attributes, with blank rows at the end.
 */
#include "console/screen_dump.h"

#include "platform/program_file.h"
#include "screen/console_output.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

constexpr int kRowBytes = 80;
constexpr int kFieldWidth = 4;
constexpr int kFieldsPerLine = 40;
constexpr int kDumpedRows = 24;
// Screen row 25 is not read; blank rows stand in its place so the file keeps its length.
constexpr int kBlankRows = 3;

}  // namespace

std::string DumpRow(const uint8_t* bytes) {
  std::string lines;
  // Two lines of 40 fields of 4 characters plus CR LF: 2 * (160 + 2) = 324 bytes.
  lines.reserve(2 * (kFieldsPerLine * kFieldWidth + 2));
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < kFieldsPerLine; ++i) {
      lines += IntToStr(bytes[half * kFieldsPerLine + i], kFieldWidth);
    }
    lines += "\r\n";
  }
  return lines;
}

void ScreenDump() {
  ProgramFile file;
  file.Create(std::string(kScreenDumpName));
  uint8_t row_bytes[kRowBytes];
  for (int row = 1; row <= kDumpedRows; ++row) {
    ReadCharacters(row, 1, kRowBytes, row_bytes);
    file.Write(DumpRow(row_bytes));
    // Overwrites the character codes in the shared buffer, so they must already be written.
    ReadAttributes(row, 1, kRowBytes, row_bytes);
    file.Write(DumpRow(row_bytes));
  }
  uint8_t blanks[kRowBytes];
  // DumpRow prints numbers, so a blank cell appears in the file as 32, not as empty space.
  for (uint8_t& b : blanks) b = ' ';
  const std::string blank_lines = DumpRow(blanks);
  for (int i = 0; i < kBlankRows; ++i) file.Write(blank_lines);
  file.Close();
}

}  // namespace morax

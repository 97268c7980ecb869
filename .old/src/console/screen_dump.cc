/*
 * Writes the screen to a file as text, each byte a decimal number right-aligned in four
 * characters. ScreenDump reads a row twice, characters then attributes, and passes both through
 * DumpRow, which splits 80 bytes into two lines of 40 fields. The 24 rows give 96 lines.
 */
#include "console/screen_dump.h"

#include "screen/console_output.h"
#include "screen/program_file.h"

namespace morax {

namespace {

constexpr int kRowBytes = 80;
constexpr int kFieldsPerLine = 40;
constexpr int kDumpedRows = 24;
// Screen row 25 is not read; blank rows stand in its place so the file keeps its length.
constexpr int kBlankRows = 3;
constexpr char kDumpFile[] = "SCREEN.SCR";

// Digits are filled in from the right, so 32 becomes two blanks and "32". A byte has at most three
// digits, which leaves a blank between fields; the do loop gives zero its one digit.
void AppendField(std::string& line, uint8_t byte) {
  char field[4] = {' ', ' ', ' ', ' '};
  int value = byte;
  int i = 3;
  do {
    field[i--] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  line.append(field, 4);
}

}  // namespace

std::string DumpRow(const uint8_t* bytes) {
  std::string lines;
  lines.reserve(2 * (kFieldsPerLine * 4 + 2));
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < kFieldsPerLine; ++i) AppendField(lines, bytes[half * kFieldsPerLine + i]);
    lines += "\r\n";
  }
  return lines;
}

void ScreenDump() {
  ProgramFile file;
  file.Create(kDumpFile);
  uint8_t row_bytes[kRowBytes];
  for (int row = 1; row <= kDumpedRows; ++row) {
    ReadCharacters(row, 1, kRowBytes, row_bytes);
    file.Write(DumpRow(row_bytes));
    ReadAttributes(row, 1, kRowBytes, row_bytes);
    file.Write(DumpRow(row_bytes));
  }
  uint8_t blanks[kRowBytes];
  for (uint8_t& b : blanks) b = ' ';
  const std::string blank_lines = DumpRow(blanks);
  // A blank row is two lines, not four, so three of them bring the 96 lines to 102.
  for (int i = 0; i < kBlankRows; ++i) file.Write(blank_lines);
  file.Close();
}

}  // namespace morax

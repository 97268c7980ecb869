// Shows the console's boxes on demand, for the terminal tests:
//   box_driver [--colour|--mono] [--fill] COMMAND...
// with the commands
//   message TEXT   a message box, until Esc
//   fatal TEXT     the fatal-error box (ends the program)
//   internal CODE  the internal-error report (ends the program)
//   pause          waits for one key, read directly, before going on
// --fill first covers the screen with a pattern that the tests can compute: in the cell at
// row r, column c (1-based) the letter 'A' + (7r + c) mod 26 in the attribute
// 16 * (r mod 8) + 1 + c mod 15.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/attributes.h"
#include "console/boxes.h"
#include "screen/console_output.h"
#include "screen/keyboard.h"
#include "screen/program_exit.h"
#include "screen/screen_start.h"
#include "store/heap.h"
#include "store/memory_reserve.h"

namespace {

[[noreturn]] void Usage() {
  std::fputs("usage: box_driver [--colour|--mono] [--fill] "
             "{message TEXT | fatal TEXT | internal CODE | pause}...\n",
             stderr);
  std::exit(2);
}

void FillScreen() {
  for (int row = 1; row <= morax::kScreenRows; ++row) {
    for (int column = 1; column <= morax::kScreenColumns; ++column) {
      const char letter = static_cast<char>('A' + (7 * row + column) % 26);
      const uint8_t attribute = static_cast<uint8_t>(16 * (row % 8) + 1 + column % 15);
      morax::WriteDirect(std::string_view(&letter, 1), row, column, attribute);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool colour = false;
  bool fill = false;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--colour") == 0) {
      colour = true;
    } else if (std::strcmp(argv[i], "--mono") == 0) {
      colour = false;
    } else if (std::strcmp(argv[i], "--fill") == 0) {
      fill = true;
    } else {
      Usage();
    }
  }
  if (i >= argc) Usage();

  morax::HeapStart(morax::kDefaultHeapBytes);
  morax::MemoryReserveStart();
  morax::ScreenStart();
  morax::HideCursor();
  morax::ConsoleStart();
  morax::ActiveAttributes() = colour ? morax::ColourAttributes : morax::MonoAttributes;
  morax::ClearWindow();
  if (fill) FillScreen();

  while (i < argc) {
    const std::string command = argv[i++];
    if (command == "pause") {
      morax::RefreshScreen();
      morax::ReadKeyWord();
      continue;
    }
    if (i >= argc) Usage();
    const char* argument = argv[i++];
    if (command == "message") {
      morax::MessageBox(argument);
    } else if (command == "fatal") {
      morax::FatalError(argument);
    } else if (command == "internal") {
      morax::InternalError(static_cast<int16_t>(std::atoi(argument)));
    } else {
      Usage();
    }
  }
  morax::RefreshScreen();
  morax::EndProgram(0);
}

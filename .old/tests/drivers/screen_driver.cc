// Drives the screen layer from its command line, for the terminal tests: each argument is one
// step, run in order. Texts may hold \xHH, \r and \n. Steps:
//   start                     ScreenStart (always first)
//   write TEXT / line TEXT    ConsoleWrite / ConsoleWriteLine
//   clear                     ClearWindow
//   eol                       ClearToEndOfLine
//   attr HH                   SetTextAttribute
//   goto COLUMN ROW           GoToXY
//   direct ROW COLUMN HH TEXT WriteDirect
//   window L T R B TITLE      a framed window displayed (double frame, 1E 70 1F)
//   remove                    the last window removed
//   hide / show               HideCursor / RestoreNormalCursor
//   refresh                   RefreshScreen
//   keys N                    reads N keys and writes each as "[XXXX]"
//   buttons N                 the same through ReadKeyOrButton
//   pressed                   writes "[pressed]" or "[none]" for KeyPressed
//   mouse                     mouse events on, pointer FFFF/7700, shown
//   adapter                   writes the adapter and the video mode
//   sleep MS
//   progress LABEL            the progress figure LABEL 0% to 100% at row 10, over and over
//   figures LABEL N           the same for N figures, then on
//   table                     the 256 characters in rows 3 to 10 (32 a row), attribute 07
//   colours                   attributes 00 to FF as "X" in rows 12 to 19 (32 a row)
//   restore                   RestoreTerminal
//   end N                     EndProgram(N)
//   exit N                    std::exit(N), past the screen layer
//   signal N                  raises signal N
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "screen/console_output.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/program_exit.h"
#include "screen/screen_start.h"
#include "screen/windows.h"
#include "store/heap.h"
#include "store/memory_reserve.h"

namespace {

using namespace morax;

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
    } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (text[i + 1] == 'r') {
      out += '\r';
      ++i;
    } else if (text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[++i];
    }
  }
  return out;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

uint8_t Byte(const std::string& hex) { return static_cast<uint8_t>(std::stoi(hex, nullptr, 16)); }

void Progress(const std::string& label, long figures) {
  for (long n = 0; figures < 0 || n < figures; ++n) {
    GoToXY(1, 10);
    ClearToEndOfLine();
    ConsoleWrite(label + " " + std::to_string(n % 101) + "%");
    usleep(2000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  HeapStart(kDefaultHeapBytes);
  MemoryReserveStart();
  std::vector<std::unique_ptr<FramedWindow>> windows;
  int i = 1;
  const auto next = [&]() -> std::string {
    if (i >= argc) {
      std::fprintf(stderr, "screen_driver: a step lacks its argument\n");
      std::exit(2);
    }
    return argv[i++];
  };
  while (i < argc) {
    const std::string step = next();
    if (step == "start") {
      ScreenStart();
    } else if (step == "write") {
      ConsoleWrite(Unescape(next()));
    } else if (step == "line") {
      ConsoleWriteLine(Unescape(next()));
    } else if (step == "clear") {
      ClearWindow();
    } else if (step == "eol") {
      ClearToEndOfLine();
    } else if (step == "attr") {
      SetTextAttribute(Byte(next()));
    } else if (step == "goto") {
      const int column = std::stoi(next());
      GoToXY(column, std::stoi(next()));
    } else if (step == "direct") {
      const int row = std::stoi(next());
      const int column = std::stoi(next());
      const uint8_t attribute = Byte(next());
      WriteDirect(Unescape(next()), row, column, attribute);
    } else if (step == "window") {
      const int left = std::stoi(next());
      const int top = std::stoi(next());
      const int right = std::stoi(next());
      const int bottom = std::stoi(next());
      windows.push_back(std::make_unique<FramedWindow>(left, top, right, bottom, true, 0x1E,
                                                       0x70, 0x1F, kDoubleFrame,
                                                       Unescape(next())));
      windows.back()->Display();
    } else if (step == "remove") {
      windows.back()->Remove();
      windows.pop_back();
    } else if (step == "hide") {
      HideCursor();
    } else if (step == "show") {
      RestoreNormalCursor();
    } else if (step == "refresh") {
      RefreshScreen();
    } else if (step == "keys" || step == "buttons") {
      const int n = std::stoi(next());
      for (int k = 0; k < n; ++k) {
        const KeyCode code = step == "keys" ? ReadKeyWord() : ReadKeyOrButton();
        ConsoleWrite("[" + Hex(code, 4) + "]");
      }
    } else if (step == "pressed") {
      ConsoleWrite(KeyPressed() ? "[pressed]" : "[none]");
    } else if (step == "mouse") {
      EnableMouseEvents();
      SoftMouseCursor(0xFFFF, 0x7700);
      ShowMouse();
      ConsoleWrite(MouseInstalled() ? "[mouse]" : "[no mouse]");
    } else if (step == "adapter") {
      ConsoleWrite("[adapter " + std::to_string(static_cast<int>(CurrentDisplayAdapter())) +
                   " mode " + std::to_string(CurrentVideoMode()) + "]");
    } else if (step == "sleep") {
      usleep(static_cast<useconds_t>(std::stoi(next())) * 1000);
    } else if (step == "progress") {
      Progress(next(), -1);
    } else if (step == "figures") {
      const std::string label = next();
      Progress(label, std::stol(next()));
    } else if (step == "table") {
      for (int c = 0; c < 256; ++c) {
        WriteDirect(std::string(1, static_cast<char>(c)), 3 + c / 32, 1 + c % 32, 0x07);
      }
    } else if (step == "colours") {
      for (int a = 0; a < 256; ++a) {
        WriteDirect("X", 12 + a / 32, 1 + a % 32, static_cast<uint8_t>(a));
      }
    } else if (step == "restore") {
      RestoreTerminal();
    } else if (step == "end") {
      EndProgram(std::stoi(next()));
    } else if (step == "exit") {
      std::exit(std::stoi(next()));
    } else if (step == "signal") {
      raise(std::stoi(next()));
    } else {
      std::fprintf(stderr, "screen_driver: unknown step %s\n", step.c_str());
      return 2;
    }
  }
  RestoreTerminal();
  return 0;
}

#include "console/boxes.h"

#include <cstdio>
#include <string>

#include "console/key_reader.h"
#include "console/mouse_pointer.h"
#include "screen/console_output.h"
#include "screen/cp437.h"
#include "screen/program_exit.h"
#include "screen/screen_start.h"
#include "screen/windows.h"

namespace morax {

namespace {

constexpr size_t kMaxText = 80;
constexpr int kBoxRows = 3;
constexpr std::string_view kMessageTitle = " Tryck ESC ";
constexpr std::string_view kFatalTitle =
    " Fatalt fel, k\x94rningen avbryts. Notera status och tryck ESC ";
constexpr BoxPosition kFatalPosition = {18, 4};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A batch run sees no screen, so the box's words go where they can still be read, in the
// UTF-8 that the rest of the program's plain output uses.
void ReportWithoutTerminal(std::string_view text, std::string_view title) {
  std::string line(Trimmed(title));
  line += ": ";
  line += text;
  line = Cp437ToUtf8(line);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ShowBox(std::string_view text, std::string_view title, const BoxColours& colours) {
  text = text.substr(0, kMaxText);
  title = title.substr(0, kMaxText);
  int width = title.size() > text.size() ? static_cast<int>(title.size()) + 6
                                         : static_cast<int>(text.size()) + 2;
  // Wider than the screen only for texts no caller passes: the box then fills the width.
  if (width > kScreenColumns) width = kScreenColumns;
  const BoxPosition place = PlaceBox(kBoxRows, width);

  if (!DrawsOnTerminal()) ReportWithoutTerminal(text, title);
  // Shown again afterwards only if it was up before: a box raised while another one is being
  // put up (by the low-memory report) must not bring the pointer back over the outer one.
  const bool pointer_was_visible = PointerVisible();
  HidePointer();
  FramedWindow box(place.column, place.row, place.column + width - 1, place.row + kBoxRows - 1,
                   true, colours.window, colours.frame, colours.title, kDoubleFrame, title);
  box.Display();
  WriteDirect(text.substr(0, width - 2), place.row + 1, place.column + 1, colours.window);
  WaitForEsc();
  box.Remove();
  if (pointer_was_visible) ShowPointer();
}

void WaitForEsc() {
  while (GetKey() != kKeyEsc) {
  }
}

void MessageBox(std::string_view text) {
  ShowBox(text, kMessageTitle, ActiveAttributes().message_colours);
}

void FatalError(std::string_view text) {
  SetNextBoxPosition(kFatalPosition);
  ShowBox(text, kFatalTitle, ActiveAttributes().fatal_colours);
  ExitScreen();
  EndProgram(kExitFatal);
}

void InternalError(int16_t code) { FatalError("Internt fel " + IntToStr(code)); }

}  // namespace morax

// The bytes the program sends a terminal: every escape sequence named once, and the two
// builders of output text, one growing (for a refresh) and one of fixed size that allocates
// nothing (for the signal handlers).
#ifndef MORAX_SCREEN_TERMINAL_TEXT_H_
#define MORAX_SCREEN_TERMINAL_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/cp437.h"

namespace morax {

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kCursorHide = "\x1b[?25l";
constexpr std::string_view kCursorShow = "\x1b[?25h";
constexpr std::string_view kAttributesReset = "\x1b[0m";
// Reporting of every motion, in the SGR form (no limit at column 223, release told apart).
constexpr std::string_view kMouseReportingOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1003l";
constexpr std::string_view kControlSequenceIntroducer = "\x1b[";
constexpr std::string_view kCursorPositionFinal = "H";
constexpr std::string_view kGraphicRenditionFinal = "m";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kBellByte = '\a';

class GrowingText {
 public:
  void Add(std::string_view text) { data_.append(text); }
  void AddNumber(int n) { data_.append(std::to_string(n)); }
  void AddCharacter(char32_t c) { AppendUtf8(c, &data_); }
  void AddRepeated(char c, int n) { data_.append(static_cast<size_t>(n), c); }
  const char* data() const { return data_.data(); }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// Async-signal-safe; what does not fit is dropped.
class FixedText {
 public:
  void Add(std::string_view text);
  void AddNumber(int n);
  void AddCharacter(char32_t c);
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char data_[512];
  size_t size_ = 0;
};

template <typename Text>
void AddCursorPosition(int row, int column, Text* out) {
  out->Add(kControlSequenceIntroducer);
  out->AddNumber(row);
  out->Add(";");
  out->AddNumber(column);
  out->Add(kCursorPositionFinal);
}

// A PC attribute byte as explicit colours: never the terminal's default ones.
template <typename Text>
void AddAttribute(uint8_t attribute, Text* out) {
  // PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order
  // (black, red, green, yellow, blue, magenta, cyan, white).
  constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  constexpr int kForegroundBase = 30;
  constexpr int kBrightForegroundBase = 90;
  constexpr int kBackgroundBase = 40;
  constexpr int kBlinkOn = 5;
  const int foreground = attribute & 0x0F;
  const int background = attribute >> 4 & 0x07;
  out->Add(kControlSequenceIntroducer);
  out->Add("0;");
  if (attribute & 0x80) {
    out->AddNumber(kBlinkOn);
    out->Add(";");
  }
  out->AddNumber((foreground & 8 ? kBrightForegroundBase : kForegroundBase) +
                 kAnsiColour[foreground & 7]);
  out->Add(";");
  out->AddNumber(kBackgroundBase + kAnsiColour[background]);
  out->Add(kGraphicRenditionFinal);
}

// Writes all of it, going on after interruptions. A closed or broken output is given up on
// quietly: the run goes on without it. Async-signal-safe.
void WriteAll(int fd, const char* data, size_t size);

template <typename Text>
void WriteText(int fd, const Text& text) {
  WriteAll(fd, text.data(), text.size());
}

}  // namespace morax

#endif  // MORAX_SCREEN_TERMINAL_TEXT_H_

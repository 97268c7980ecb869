#include "screen/plain_lines.h"

namespace morax {

namespace {

std::string_view FirstWord(std::string_view text) {
  const size_t blank = text.find(' ');
  return blank == std::string_view::npos ? text : text.substr(0, blank);
}

}  // namespace

void PlainLines::Emit(std::string_view text) {
  std::string line(text);
  line += '\n';
  sink_(line);
}

void PlainLines::ResolveHeld() {
  if (!held_.empty() && FirstWord(held_) != FirstWord(line_)) Emit(held_);
  held_.clear();
}

void PlainLines::Text(std::string_view text, int row) {
  if (text.empty()) return;
  if (returned_ && !line_.empty()) {
    ResolveHeld();
    held_ = std::move(line_);
    line_.clear();
  }
  returned_ = false;
  row_ = row;  // a text that wrapped onto the next row is still one line of output
  line_ += text;
}

void PlainLines::LineEnd() {
  ResolveHeld();
  Emit(line_);
  line_.clear();
  returned_ = false;
  row_ = 0;  // the next row is not known here; the next text or move tells it
}

void PlainLines::MovedTo(int row) {
  if (row == row_) {
    returned_ = true;
    return;
  }
  Flush();
  row_ = row;
}

void PlainLines::Flush() {
  ResolveHeld();
  if (!line_.empty()) Emit(line_);
  line_.clear();
  returned_ = false;
}

void PlainLines::Discard() {
  held_.clear();
  line_.clear();
  returned_ = false;
  row_ = 0;
}

}  // namespace morax

// The part of a terminal that the screen layer's output needs, kept as cells: for a console
// that is not drawn through its own virtual-terminal processing, the same bytes are read here
// and the console gets the cells (WriteConsoleOutputW). It reads UTF-8 text, CR, LF, BEL and
// the sequences the presenter writes: cursor position (CSI r;c H), erase display (CSI 2 J)
// and line (CSI K), graphic rendition (CSI ... m, as PC attributes), cursor shown or hidden
// (CSI ? 25 h/l); other sequences are passed over.
#ifndef MORAX_PLATFORM_WIN32_CELL_TERMINAL_H_
#define MORAX_PLATFORM_WIN32_CELL_TERMINAL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morax {

struct TerminalCell {
  char16_t character = u' ';
  // A PC attribute byte, which is also the Windows console's: bits 0-3 foreground, 4-6
  // background, and bit 7, blink on the PC, a bright background in the console.
  uint8_t attribute = 0x07;
};

class CellTerminal {
 public:
  // REQUIRES: rows > 0, columns > 0.
  CellTerminal(int rows, int columns);

  CellTerminal(const CellTerminal&) = delete;
  CellTerminal& operator=(const CellTerminal&) = delete;

  void Feed(std::string_view bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const TerminalCell& cell(int row, int column) const {  // 0-based
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  TerminalCell& cell(int row, int column) {
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  int cursor_row() const { return row_; }  // 0-based
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  void MoveCursor(int row, int column);
  // Bells rung since the last call.
  int TakeBells();

  // The rows changed since the last call, first and last (0-based); false when none.
  bool TakeChangedRows(int* first, int* last);

 private:
  void Put(char32_t character);
  void LineFeed();
  void Sequence(char final_byte);
  void GraphicRendition();
  void Touch(int row);

  int rows_;
  int columns_;
  std::vector<TerminalCell> cells_;
  int row_ = 0;
  int column_ = 0;
  uint8_t attribute_ = 0x07;
  bool cursor_visible_ = true;
  int bells_ = 0;
  int changed_first_ = -1;
  int changed_last_ = -1;

  // What is read of a sequence or a character so far.
  enum class State { kText, kEscape, kControlSequence } state_ = State::kText;
  std::string parameters_;
  char32_t partial_ = 0;
  int partial_left_ = 0;
};

}  // namespace morax

#endif  // MORAX_PLATFORM_WIN32_CELL_TERMINAL_H_

/*
 * Keeps a grid of character cells up to date from a stream of UTF-8 text and escape sequences.
 * Feed sorts the bytes: text goes through Put to the cursor's cell, and a finished control
 * sequence goes to Sequence, which moves the cursor, clears cells or changes the attribute for
 * what follows. Changes to cells are gathered as one range of rows and bells as a count, both held
 * until the caller takes them.
 */
#include "platform/win32/cell_terminal.h"

namespace morax {

namespace {

constexpr uint8_t kDefaultAttribute = 0x07;
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to the PC's
// (black, blue, green, cyan, red, magenta, brown, grey).
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Splits at the semicolons, with 0 for a field left empty: "1;31" gives 1 and 31, an empty string
// a single 0. The result thus has at least one element, which Sequence relies on when it reads
// numbers[0].
std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  numbers.push_back(any ? value : 0);
  return numbers;
}

}  // namespace

CellTerminal::CellTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

// A first row of -1 stands for no change. The range only widens until it is taken, so touching
// rows 2 and 9 also reports those between.
void CellTerminal::Touch(int row) {
  if (changed_first_ < 0 || row < changed_first_) changed_first_ = row;
  if (row > changed_last_) changed_last_ = row;
}

bool CellTerminal::TakeChangedRows(int* first, int* last) {
  if (changed_first_ < 0) return false;
  *first = changed_first_;
  *last = changed_last_;
  changed_first_ = changed_last_ = -1;
  return true;
}

int CellTerminal::TakeBells() {
  const int bells = bells_;
  bells_ = 0;
  return bells;
}

void CellTerminal::MoveCursor(int row, int column) {
  row_ = row < 0 ? 0 : row >= rows_ ? rows_ - 1 : row;
  column_ = column < 0 ? 0 : column >= columns_ ? columns_ - 1 : column;
}

void CellTerminal::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // At the bottom the screen moves up one row.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(static_cast<size_t>(rows_ * columns_), TerminalCell{u' ', attribute_});
  // Every row has moved, and touching the first and the last stretches the range over all of them.
  Touch(0);
  Touch(rows_ - 1);
}

void CellTerminal::Put(char32_t character) {
  // The console holds one UTF-16 unit per cell; the screen layer writes code page 437's
  // letters and box lines, all of them in the basic plane.
  TerminalCell& at = cell(row_, column_);
  at.character = character > 0xFFFF ? u'?' : static_cast<char16_t>(character);
  at.attribute = attribute_;
  Touch(row_);
  // Without wrapping the last column takes every further character.
  if (column_ + 1 < columns_) ++column_;
}

void CellTerminal::GraphicRendition() {
  for (int n : Numbers(parameters_)) {
    if (n == 0) {
      attribute_ = kDefaultAttribute;
    } else if (n == 1) {
      attribute_ |= kBrightBit;
    } else if (n == 5) {
      attribute_ |= kBlinkBit;
    } else if (n == 25) {
      attribute_ &= static_cast<uint8_t>(~kBlinkBit);
    } else if (n >= 30 && n <= 37) {
      // The high four bits stay and the bright bit is cleared: from 0x07, code 31 gives 0x04,
      // while code 91 in the next branch gives 0x0C.
      attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | kPcColour[n - 30]);
    } else if (n >= 90 && n <= 97) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | kBrightBit | kPcColour[n - 90]);
    } else if (n >= 40 && n <= 47) {
      // Keeps the blink bit and the foreground: from 0x07, code 44 gives 0x17.
      attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | kPcColour[n - 40] << 4);
    }
  }
}

void CellTerminal::Sequence(char final_byte) {
  const bool private_mode = !parameters_.empty() && parameters_[0] == '?';
  if (private_mode) {
    if (parameters_ == "?25" && (final_byte == 'h' || final_byte == 'l')) {
      cursor_visible_ = final_byte == 'h';
    }
    return;
  }
  const std::vector<int> numbers = Numbers(parameters_);
  switch (final_byte) {
    case 'H':
    case 'f': {
      // Positions count from 1, and 0 or none means 1: "5;10" moves to row 4, column 9 of the
      // grid.
      const int row = numbers[0] == 0 ? 1 : numbers[0];
      const int column = numbers.size() < 2 || numbers[1] == 0 ? 1 : numbers[1];
      MoveCursor(row - 1, column - 1);
      break;
    }
    case 'J':
      if (numbers[0] == 2) {
        for (TerminalCell& each : cells_) each = TerminalCell{u' ', attribute_};
        Touch(0);
        Touch(rows_ - 1);
      }
      break;
    case 'K':
      for (int column = column_; column < columns_; ++column) {
        cell(row_, column) = TerminalCell{u' ', attribute_};
      }
      Touch(row_);
      break;
    case 'm':
      GraphicRendition();
      break;
    default:
      break;
  }
}

// The state, the parameters and the partial character outlive the call, so a sequence or a
// character may be split between two calls.
void CellTerminal::Feed(std::string_view bytes) {
  for (char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::kEscape:
        state_ = c == '[' ? State::kControlSequence : State::kText;
        parameters_.clear();
        continue;
      case State::kControlSequence:
        if (c >= 0x40 && c <= 0x7E) {
          Sequence(static_cast<char>(c));
          state_ = State::kText;
        } else {
          parameters_.push_back(static_cast<char>(c));
        }
        continue;
      case State::kText:
        break;
    }
    if (partial_left_ > 0 && (c & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: 0xC3 leaves 3, then 0xB6 makes 3 << 6 | 0x36, which
      // is 0xF6.
      partial_ = partial_ << 6 | (c & 0x3F);
      if (--partial_left_ == 0) Put(partial_);
      continue;
    }
    // A byte of another kind abandons an unfinished character and is then handled for itself.
    partial_left_ = 0;
    if (c == 0x1B) {
      state_ = State::kEscape;
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\a') {
      ++bells_;
    } else if (c >= 0xF0) {
      partial_ = c & 0x07;
      partial_left_ = 3;
    } else if (c >= 0xE0) {
      partial_ = c & 0x0F;
      partial_left_ = 2;
    } else if (c >= 0xC0) {
      partial_ = c & 0x1F;
      partial_left_ = 1;
    } else if (c >= 0x20 && c != 0x7F && c < 0x80) {
      Put(c);
    }
  }
}

}  // namespace morax

/*
 * Draws a window straight into the cell model and puts back what it covered. Display copies the
 * covered cells to the heap, notes the text window, cursor and attribute, then draws and
 * refreshes; Remove undoes this from the same record. The saved pointer doubles as the mark of
 * being displayed. Windows that overlap must be removed in reverse order, since each one restores
 * the cells as they were when it was displayed.
 */
#include "screen/windows.h"

#include <cstring>

#include "screen/cells.h"
#include "screen/display.h"
#include "store/memory_reserve.h"

namespace morax {

namespace {

int Width(int left, int right) { return right - left + 1; }

int Clamped(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// At most 80 x 25 cells of two bytes, 4000 in all, so the 16-bit result cannot overflow once the
// coordinates are clamped.
uint16_t SavedBytes(int left, int top, int right, int bottom) {
  return static_cast<uint16_t>(Width(left, right) * Width(top, bottom) * sizeof(Cell));
}

}  // namespace

// Right and bottom are clamped from the already clamped left and top, so the window is at least
// one cell each way. Columns 70 to 90 become 70 to 80.
FramedWindow::FramedWindow(int left, int top, int right, int bottom, bool framed,
                           uint8_t window_attr, uint8_t frame_attr, uint8_t title_attr,
                           const FrameChars& frame, std::string_view title)
    // A window reaching past the screen is cut to it: the saved cells are the screen's.
    : left_(Clamped(left, 1, kScreenColumns)),
      top_(Clamped(top, 1, kScreenRows)),
      right_(Clamped(right, left_, kScreenColumns)),
      bottom_(Clamped(bottom, top_, kScreenRows)),
      framed_(framed),
      window_attr_(window_attr),
      frame_attr_(frame_attr),
      title_attr_(title_attr),
      frame_(frame),
      title_(title) {}

FramedWindow::~FramedWindow() {
  // A window that goes out of scope while shown still restores the screen and releases its cells.
  if (displayed()) Remove();
}

void FramedWindow::Display() {
  if (displayed()) return;
  DisplayTakeScreen();  // a window is drawn on the screen, never as plain lines
  AllocateOrStop(saved_, SavedBytes(left_, top_, right_, bottom_));
  Cell* saved = static_cast<Cell*>(saved_);
  for (int row = top_; row <= bottom_; ++row) {
    std::memcpy(saved, &CellAt(row, left_), Width(left_, right_) * sizeof(Cell));
    saved += Width(left_, right_);
  }
  // Must be read before SetTextWindow and SetTextAttribute below change it.
  const CellModel& model = Screen();
  previous_window_ = model.window;
  previous_column_ = model.cursor_column;
  previous_row_ = model.cursor_row;
  previous_attribute_ = model.text_attribute;

  TextWindow interior{left_, top_, right_, bottom_};
  if (framed_) {
    DrawFrame();
    interior = {left_ + 1, top_ + 1, right_ - 1, bottom_ - 1};
  }
  // A frame two columns wide or two rows high has no inside. The text window then stays as it was.
  if (interior.left <= interior.right && interior.top <= interior.bottom) {
    FillCells(interior.left, interior.top, interior.right, interior.bottom, window_attr_);
    SetTextWindow(interior);
  }
  SetTextAttribute(window_attr_);
  DisplayRefresh();
}

void FramedWindow::DrawFrame() {
  const auto put = [](int row, int column, uint8_t character, uint8_t attribute) {
    CellAt(row, column) = {character, attribute};
  };
  for (int column = left_ + 1; column < right_; ++column) {
    put(top_, column, frame_.horizontal, frame_attr_);
    put(bottom_, column, frame_.horizontal, frame_attr_);
  }
  for (int row = top_ + 1; row < bottom_; ++row) {
    put(row, left_, frame_.vertical, frame_attr_);
    put(row, right_, frame_.vertical, frame_attr_);
  }
  put(top_, left_, frame_.top_left, frame_attr_);
  put(top_, right_, frame_.top_right, frame_attr_);
  put(bottom_, left_, frame_.bottom_left, frame_attr_);
  put(bottom_, right_, frame_.bottom_right, frame_attr_);

  const int room = Width(left_, right_) - 2;
  if (title_.empty() || room <= 0) return;
  const std::string_view title = std::string_view(title_).substr(0, room);
  // An odd blank goes to the right: for columns 10 to 19 and a title of three, room is 8 and the
  // start is 11 + 5 / 2 = 13.
  const int start = left_ + 1 + (room - static_cast<int>(title.size())) / 2;
  for (size_t i = 0; i < title.size(); ++i) {
    put(top_, start + static_cast<int>(i), static_cast<uint8_t>(title[i]), title_attr_);
  }
}

void FramedWindow::Remove() {
  if (!displayed()) return;
  const Cell* saved = static_cast<const Cell*>(saved_);
  for (int row = top_; row <= bottom_; ++row) {
    std::memcpy(&CellAt(row, left_), saved, Width(left_, right_) * sizeof(Cell));
    saved += Width(left_, right_);
  }
  // The size is worked out again from the coordinates, which do not change after construction, so
  // it equals the size allocated.
  FreeAndClear(saved_, SavedBytes(left_, top_, right_, bottom_));
  saved_ = nullptr;
  // The window goes back before the cursor, because setting a text window moves the cursor to its
  // first cell.
  SetTextWindow(previous_window_);
  CellModel& model = Screen();
  model.cursor_column = previous_column_;
  model.cursor_row = previous_row_;
  SetTextAttribute(previous_attribute_);
  DisplayRefresh();
}

}  // namespace morax

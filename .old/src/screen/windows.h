// Framed windows that save and restore the screen beneath them. A displayed window's interior
// becomes the current text window; removing it restores the cells beneath and the previous
// text window. The saved cells are allocated through AllocateOrStop.
#ifndef MORAX_SCREEN_WINDOWS_H_
#define MORAX_SCREEN_WINDOWS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console_output.h"

namespace morax {

// Frame characters in code page 437, in the order top left, top right, bottom left,
// bottom right, horizontal, vertical.
struct FrameChars {
  uint8_t top_left;
  uint8_t top_right;
  uint8_t bottom_left;
  uint8_t bottom_right;
  uint8_t horizontal;
  uint8_t vertical;
};
constexpr FrameChars kDoubleFrame = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

class FramedWindow {
 public:
  // Absolute 1-based screen coordinates, frame included. The title is centred in the top
  // border and cut to fit.
  FramedWindow(int left, int top, int right, int bottom, bool framed, uint8_t window_attr,
               uint8_t frame_attr, uint8_t title_attr, const FrameChars& frame,
               std::string_view title);
  ~FramedWindow();

  FramedWindow(const FramedWindow&) = delete;
  FramedWindow& operator=(const FramedWindow&) = delete;

  // Saves the screen beneath, draws the frame and title, clears the interior in the window
  // attribute and makes the interior the current text window.
  // REQUIRES: not displayed.
  void Display();
  // Restores the screen beneath and the previous text window and cursor, and releases the
  // saved cells. REQUIRES: displayed, and the top window.
  void Remove();

  bool displayed() const { return saved_ != nullptr; }

 private:
  int left_, top_, right_, bottom_;
  bool framed_;
  uint8_t window_attr_, frame_attr_, title_attr_;
  FrameChars frame_;
  std::string title_;
  void* saved_ = nullptr;  // the cells beneath, row by row
  TextWindow previous_window_{};
  int previous_column_ = 1;
  int previous_row_ = 1;
  uint8_t previous_attribute_ = 0x07;

  void DrawFrame();
};

}  // namespace morax

#endif  // MORAX_SCREEN_WINDOWS_H_

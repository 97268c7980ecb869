// The size of the PC text screen and the text window on it, 1-based absolute coordinates.
#ifndef MORAX_SCREEN_GEOMETRY_H_
#define MORAX_SCREEN_GEOMETRY_H_

namespace morax {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct TextWindow {
  int left;
  int top;
  int right;
  int bottom;
};

}  // namespace morax

#endif  // MORAX_SCREEN_GEOMETRY_H_

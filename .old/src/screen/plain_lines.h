// Console output as plain lines, for a pipe or a file and for a terminal before the program
// takes its screen. Text that stays on its row without a line end (a progress figure rewritten
// in place) is held back; when the row is written over, the held text is dropped unless the
// new text begins with another first word, in which case it is printed first. Whatever is held
// at a line end, at a move to another row, at a clear or at the end is printed. So a run's
// progress leaves one line per pass ("Pass1 100%", "Pass2 99%") instead of a flood.
#ifndef MORAX_SCREEN_PLAIN_LINES_H_
#define MORAX_SCREEN_PLAIN_LINES_H_

#include <string>
#include <string_view>

namespace morax {

class PlainLines {
 public:
  // Receives finished lines in code page 437, each with its "\n".
  using Sink = void (*)(std::string_view line);

  explicit PlainLines(Sink sink) : sink_(sink) {}

  PlainLines(const PlainLines&) = delete;
  PlainLines& operator=(const PlainLines&) = delete;

  // Characters written on the given absolute screen row.
  void Text(std::string_view text, int row);
  void LineEnd();
  // The cursor went to the given row: back onto the row of the text (CR, or a move within
  // the row), or to another row.
  void MovedTo(int row);
  // Prints whatever is held: before a clear, at the end of the program.
  void Flush();
  // Forgets what is held without printing it.
  void Discard();

 private:
  void Emit(std::string_view text);
  // Prints the held text when the text that replaced it begins with another word.
  void ResolveHeld();

  Sink sink_;
  std::string held_;      // earlier text of the row, written over
  std::string line_;      // the row's text since it was last begun or written over
  int row_ = 0;           // the row line_ is on
  bool returned_ = false; // the cursor went back onto the row since line_ was written
};

}  // namespace morax

#endif  // MORAX_SCREEN_PLAIN_LINES_H_

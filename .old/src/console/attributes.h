// The console's attribute sets: the two built-in ones and the active one that every console
// operation reads, and ConsoleStart, which sets up the mouse pointer and the work window.
#ifndef MORAX_CONSOLE_ATTRIBUTES_H_
#define MORAX_CONSOLE_ATTRIBUTES_H_

#include <cstdint>

namespace morax {

// Window (interior and its text), frame and title attributes of a box.
struct BoxColours {
  uint8_t window;
  uint8_t frame;
  uint8_t title;
};

struct AttributeSet {
  uint8_t memory_attr;
  uint8_t status_attr;
  BoxColours message_colours;
  BoxColours fatal_colours;
  BoxColours work_colours;
};

extern const AttributeSet MonoAttributes;
extern const AttributeSet ColourAttributes;

// Starts out as MonoAttributes (ConsoleReset puts it back).
AttributeSet& ActiveAttributes();

void ConsoleStart();
// Back to the program's start, for tests that run many times in one process.
void ConsoleReset();

}  // namespace morax

#endif  // MORAX_CONSOLE_ATTRIBUTES_H_

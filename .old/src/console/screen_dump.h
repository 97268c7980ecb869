// The screen dump: SCREEN.SCR in the current directory, rows 1 to 24 as decimal character and
// attribute codes, 102 lines of 160 characters with CR LF.
#ifndef MORAX_CONSOLE_SCREEN_DUMP_H_
#define MORAX_CONSOLE_SCREEN_DUMP_H_

#include <cstdint>
#include <string>

namespace morax {

void ScreenDump();
// The two lines for 80 bytes, each 160 characters and ending with CR LF.
std::string DumpRow(const uint8_t* bytes);

}  // namespace morax

#endif  // MORAX_CONSOLE_SCREEN_DUMP_H_

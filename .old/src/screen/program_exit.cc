#include "screen/program_exit.h"

#include <unistd.h>

#include "screen/cp437.h"
#include "screen/display.h"

namespace morax {

void EndProgram(int status) {
  DisplayRestore();
  if (CurrentDisplayKind() == DisplayKind::kDetached) {
    // A test's child process: what it would have shown goes where a death test reads it.
    const std::string text = Cp437LinesToUtf8(DetachedOutputForTest());
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
      if (written <= 0) break;
      done += static_cast<size_t>(written);
    }
  }
  _exit(status);
}

void RestoreTerminal() { DisplayRestore(); }

}  // namespace morax

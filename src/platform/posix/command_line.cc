#include "platform/command_line.h"

namespace morax {

char** Utf8Arguments(int /*argc*/, char** argv) { return argv; }

}  // namespace morax

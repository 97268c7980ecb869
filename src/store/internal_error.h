// The stores' report of a broken promise inside them (a count that does not add up, a page
// beyond the last one): the program installs how it is shown; it always ends the program.
#ifndef MORAX_STORE_INTERNAL_ERROR_H_
#define MORAX_STORE_INTERNAL_ERROR_H_

#include <cstdint>

namespace morax {

// Shows "Internt fel <code>" and ends the program; it does not return.
using InternalErrorReport = void (*)(int16_t code);

// Without a report installed, the line goes through the program exit's report hook and the
// program ends with kExitFatal.
void InstallInternalErrorReport(InternalErrorReport report);

[[noreturn]] void InternalError(int16_t code);

}  // namespace morax

#endif  // MORAX_STORE_INTERNAL_ERROR_H_

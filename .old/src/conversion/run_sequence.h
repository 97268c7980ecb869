// The program's main sequence: the command line, the start of every module in order, the two
// passes over the input, the summary and the closing banner.
#ifndef MORAX_CONVERSION_RUN_SEQUENCE_H_
#define MORAX_CONVERSION_RUN_SEQUENCE_H_

#include <cstdint>

namespace morax {

// Runs the program in a heap of the given size; answers the exit status of a normal end.
int RunMorax(int argc, char** argv, uint32_t heap_bytes);

}  // namespace morax

#endif  // MORAX_CONVERSION_RUN_SEQUENCE_H_

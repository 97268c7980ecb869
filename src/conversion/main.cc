// The entry point of morax.
#include "conversion/run_sequence.h"
#include "memory/heap.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  return morax::RunMorax(argc, morax::Utf8Arguments(argc, argv), morax::kDefaultHeapBytes);
}

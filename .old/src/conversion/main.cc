// The entry point of morax.
#include "conversion/run_sequence.h"
#include "store/heap.h"

int main(int argc, char** argv) { return morax::RunMorax(argc, argv, morax::kDefaultHeapBytes); }

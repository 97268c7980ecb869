// morax for the fault-injection tests: the program as shipped, but in a heap small enough that
// a file of a few hundred persons swaps (64 KiB), and with one file operation made to fail.
//
// The environment of this test build (never read by the shipped program):
//   MORAX_FAIL_OPERATION=N  the N-th file operation of the run (1-based: open, create, read,
//                           write, seek, size, close or delete of any of the program's files)
//                           fails as if the device had reported EIO;
//   MORAX_FAULTS_HEAP=B     the heap in bytes instead of 64 KiB.
// A run that reaches its end writes "file operations: N swapped out: W read back: R" to
// standard error, so that a test learns how many operations there are to fail in turn and
// that the run did swap.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "conversion/run_sequence.h"
#include "screen/program_file.h"
#include "store/swap_file.h"

namespace {

constexpr uint32_t kSwappingHeapBytes = 64 * 1024;

// The variable's value as a positive number, or fallback when it is unset; anything else ends
// the test build at once, so that a mistyped test never runs without its fault.
long PositiveFromEnvironment(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) {
    std::fprintf(stderr, "morax_faults: %s=%s is not a positive number\n", name, text);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const long failing = PositiveFromEnvironment("MORAX_FAIL_OPERATION", 0);
  const long heap = PositiveFromEnvironment("MORAX_FAULTS_HEAP", kSwappingHeapBytes);
  if (failing > 0) morax::FailFileOperationForTest(failing);
  const int status = morax::RunMorax(argc, argv, static_cast<uint32_t>(heap));
  const morax::SwapFileCounts& swaps = morax::SwapCounts();
  std::fprintf(stderr, "file operations: %ld swapped out: %lld read back: %lld\n",
               morax::FileOperationCountForTest(),
               static_cast<long long>(swaps.pages_written),
               static_cast<long long>(swaps.pages_read));
  return status;
}

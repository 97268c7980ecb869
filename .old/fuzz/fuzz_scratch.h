// Where the fuzz targets run: a scratch directory made the current one at start, because the
// program writes GED.LOG and KVSWAP.TMP into the current directory, and removed at exit (it
// is made inside $MORAX_FUZZ_SCRATCH when that is set, else in /dev/shm or /tmp);
// standard input and output on /dev/null, so the screen layer draws on nothing and a box
// that waits reads the end of input as Esc.
#ifndef MORAX_FUZZ_FUZZ_SCRATCH_H_
#define MORAX_FUZZ_FUZZ_SCRATCH_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morax::fuzz {

// The first call makes the directory and moves into it; later calls do nothing.
void EnterScratchDirectory();

// Replaces the named file of the current directory with the bytes.
void WriteWholeFile(const char* name, std::string_view bytes);
// The bytes of the named file; empty when it is missing.
std::string ReadWholeFile(const char* name);
bool FileExists(const char* name);

// Ends the process with a message on standard error in a way the fuzzer reports as a
// finding (abort, so the input is saved).
[[noreturn]] void Fail(std::string_view what);

// While one lives, the program's own way out (EndProgram, which ends the process with _exit
// and so past the fuzzer) is a finding too: the fuzz build links _exit to a check that
// aborts then, so that the input is saved.
class InputScope {
 public:
  InputScope();
  ~InputScope();
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;
};

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace morax::fuzz

#endif  // MORAX_FUZZ_FUZZ_SCRATCH_H_

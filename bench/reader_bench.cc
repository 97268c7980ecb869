// The line reader's layers alone, over a file given on the command line, each read twice as a
// run reads its input: the bare reads into the 6,400-byte buffer, the lines split by
// TextFile, and the whole of ReadGedLine with SkipRecord as a pass over records of no
// interest does them. Prints the processor time of each, so that the cost of a line can be
// told apart from the cost of the bytes.
//
// Usage: reader_bench FILE
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "platform/program_file.h"
#include "screen/screen_start.h"

namespace {

constexpr size_t kInputBufferBytes = 6400;
constexpr int kRepeats = 5;

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// The best of a few rounds of two passes.
double Best(const std::function<void()>& two_passes) {
  double best = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    const double start = ProcessorSeconds();
    two_passes();
    const double spent = ProcessorSeconds() - start;
    if (spent < best) best = spent;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const std::string path = std::filesystem::absolute(argv[1]).string();
  // GED.LOG, for the entries the lines may call for, goes to a directory of its own.
  std::string scratch = (std::filesystem::temp_directory_path() / "reader_bench.XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) return 2;
  std::filesystem::current_path(scratch);
  std::vector<uint8_t> buffer(kInputBufferBytes);
  int64_t lines = 0;

  const double reads = Best([&] {
    for (int pass = 0; pass < 2; ++pass) {
      morax::ProgramFile file;
      file.OpenForReading(path);
      while (file.ReadSome(buffer.data(), buffer.size()) != 0) {
      }
      file.Close();
    }
  });

  morax::TextFile input;
  input.SetBuffer(buffer.data(), buffer.size());
  const double split = Best([&] {
    lines = 0;
    for (int pass = 0; pass < 2; ++pass) {
      input.Open(path);
      while (!input.AtEnd()) {
        input.NextLine();
        ++lines;
      }
      input.Close();
    }
  });

  morax::ScreenStartDetached();
  morax::CreateRunLog();
  morax::SetCharSet(morax::CharSet::kIbmPc);
  morax::SetInputFile(&input);
  const double parsed = Best([&] {
    for (int pass = 0; pass < 2; ++pass) {
      input.Open(path);
      morax::StartPass("Pass1");
      morax::ReadGedLine();
      while (!morax::AtEndOfInput()) morax::SkipRecord();
      input.Close();
    }
  });
  morax::SetInputFile(nullptr);
  morax::CloseRunLog();
  std::filesystem::remove_all(scratch);

  std::printf("%lld lines read twice\n", static_cast<long long>(lines));
  std::printf("reads into the 6,400-byte buffer  %7.1f ms\n", reads * 1000);
  std::printf("lines split (TextFile)            %7.1f ms  %5.1f ns a line\n", split * 1000,
              (split - reads) * 1e9 / lines);
  std::printf("lines read, parsed and skipped    %7.1f ms  %5.1f ns a line\n", parsed * 1000,
              (parsed - reads) * 1e9 / lines);
  return 0;
}

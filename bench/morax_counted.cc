// morax with a heap of the size given first on the command line ("default": the shipped
// 320 KiB), for the speed benchmark: a run that ends by returning writes what the swap file
// did to the file named second, as "status S pages_written W records_written R pages_read P".
// A run that stops (a fatal error, a run-time error) writes nothing.
//
// Usage: morax_counted HEAP_BYTES|default REPORT infil utfil medlemsnummer
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "conversion/run_sequence.h"
#include "memory/heap.h"
#include "store/swap_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s HEAP_BYTES REPORT infil utfil medlemsnummer\n", argv[0]);
    return 2;
  }
  const uint32_t heap_bytes = std::string_view(argv[1]) == "default"
                                  ? morax::kDefaultHeapBytes
                                  : static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const char* report_path = argv[2];
  argv[2] = argv[0];  // the run sees its own name and the three arguments after it
  const int status = morax::RunMorax(argc - 2, argv + 2, heap_bytes);
  std::FILE* report = std::fopen(report_path, "w");
  if (report == nullptr) {
    std::perror(report_path);
    return 2;
  }
  const morax::SwapFileCounts& counts = morax::SwapCounts();
  std::fprintf(report, "status %d pages_written %lld records_written %lld pages_read %lld\n",
               status, static_cast<long long>(counts.pages_written),
               static_cast<long long>(counts.records_written),
               static_cast<long long>(counts.pages_read));
  std::fclose(report);
  return status;
}

// morax with a 64 MiB heap: some 32,000 pages of 2048 bytes fit (about 950,000 persons), so
// nothing is swapped for the inputs of the tests and for benchmark files below that size. The
// benchmarks and capacity tests compare its results and its speed with the shipped program's.
//
// When the environment names a file in MORAX_PAGE_REPORT, a run that reaches its normal end
// writes the number of pages it made there, as "persons P families F total T" (T counted from
// the block bitmap, which gives every page one block for the run).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "conversion/indexes.h"
#include "conversion/run_sequence.h"
#include "platform/command_line.h"
#include "store/block_bitmap.h"
#include "store/directory_node.h"
#include "store/keyed_store.h"

namespace {

constexpr uint32_t kBigHeapBytes = 64u * 1024 * 1024;

int PagesOf(const morax::KeyedStore& store) {
  int pages = 0;
  for (const morax::DirectoryNode* node = store.first_node(); node != nullptr;
       node = node->next_node) {
    pages += node->count;
  }
  return pages;
}

void ReportPages(const char* path) {
  std::FILE* report = std::fopen(path, "w");
  if (report == nullptr) {
    std::perror(path);
    std::exit(2);
  }
  std::fprintf(report, "persons %d families %d total %d\n", PagesOf(morax::PersonIndex()),
               PagesOf(morax::FamilyIndex()), morax::ProgramBlockBitmap().BlocksTaken());
  std::fclose(report);
}

}  // namespace

int main(int argc, char** argv) {
  const int status = morax::RunMorax(argc, morax::Utf8Arguments(argc, argv), kBigHeapBytes);
  const char* report_path = std::getenv("MORAX_PAGE_REPORT");
  if (status == 0 && argc >= 4 && report_path != nullptr) ReportPages(report_path);
  return status;
}

// morax with a heap so large that no input it can take ever runs it short: 3200 pages of
// 2048 bytes and their nodes fit many times over, so nothing is ever swapped. The benchmarks
// and capacity tests compare its results and its speed with the shipped program's.
//
// When the environment names a file in MORAX_PAGE_REPORT, a run that reaches its normal end
// writes the number of pages it made there, as "persons P families F total T" (T counted from
// the block bitmap, which gives every page one block for the run).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "conversion/indexes.h"
#include "conversion/run_sequence.h"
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

int BlocksTaken() {
  uint16_t first_free = 0;
  if (!morax::ProgramBlockBitmap().FindFirstClear(first_free)) return 16 * morax::kBlockBitmapWords;
  return first_free - 1;
}

void ReportPages(const char* path) {
  std::FILE* report = std::fopen(path, "w");
  if (report == nullptr) {
    std::perror(path);
    std::exit(2);
  }
  std::fprintf(report, "persons %d families %d total %d\n", PagesOf(morax::PersonIndex()),
               PagesOf(morax::FamilyIndex()), BlocksTaken());
  std::fclose(report);
}

}  // namespace

int main(int argc, char** argv) {
  const int status = morax::RunMorax(argc, argv, kBigHeapBytes);
  const char* report_path = std::getenv("MORAX_PAGE_REPORT");
  if (status == 0 && argc >= 4 && report_path != nullptr) ReportPages(report_path);
  return status;
}

/*
 * Chooses which page leaves memory by asking every registered store for its oldest stamp, and
 * hands the eviction to the store with the smallest. The swap path must be set before the first
 * shortage, since the file name is built when the file is opened.
 */
#include "store/page_cache.h"

#include <limits>

#include "store/keyed_store.h"
#include "store/page_ref.h"
#include "store/swap_file.h"

namespace morax {

namespace {

constexpr int32_t kNoStamp = std::numeric_limits<int32_t>::max();
constexpr const char* kInitialSwapPath = "A:\\";
constexpr const char* kSwapFileBaseName = "KVSWAP.TMP";

std::string& SwapPathValue() {
  static std::string path = kInitialSwapPath;
  return path;
}

}  // namespace

void SetSwapPath(const std::string& path) { SwapPathValue() = path; }

const std::string& SwapPath() { return SwapPathValue(); }

std::string SwapFileName() { return SwapPath() + kSwapFileBaseName; }

bool SwapOutOnePage() {
  if (!SwapFileIsOpen()) OpenSwapFile(SwapFileName());
  int32_t best = kNoStamp;
  KeyedStore* victim = nullptr;
  for (KeyedStore* store = StoreRegistry(); store != nullptr; store = store->registry_next()) {
    const int32_t stamp = store->OldestStamp();
    // The strict comparison keeps the earlier store on a tie and passes over a store that answers
    // kNoStamp.
    if (stamp < best) {
      best = stamp;
      victim = store;
    }
  }
  if (victim == nullptr) return false;
  return victim->SwapOutStamp(best);
}

void LoadPage(PageRef& ref, KeyedStore& store) { MakePagePresent(ref, store.page_factory()); }

void CloseSwapFile() { CloseAndDeleteSwapFile(); }

void PageCacheReset() {
  // Closes the file but leaves it on disk, unlike CloseSwapFile.
  AbandonSwapFile();
  ResetSwapCounts();
  SwapPathValue() = kInitialSwapPath;
}

}  // namespace morax

/*
 * Moves pages out to a swap file one at a time: the swap order picks the victim and its directory
 * node does the work.
 */
#include "store/page_cache.h"

#include "store/directory_node.h"
#include "store/swap_file.h"
#include "store/swap_order.h"

namespace morax {

namespace {

constexpr const char* kInitialSwapPath = "A:\\";
constexpr const char* kSwapFileBaseName = "KVSWAP.TMP";

std::string& SwapPathValue() {
  static std::string path = kInitialSwapPath;
  return path;
}

}  // namespace

void SetSwapPath(const std::string& path) { SwapPathValue() = path; }

const std::string& SwapPath() { return SwapPathValue(); }

// No separator is added, so a directory path must end in one.
std::string SwapFileName() { return SwapPath() + kSwapFileBaseName; }

bool SwapOutOnePage() {
  // Opened before a victim is sought, so the file appears even when no page can go.
  if (!SwapFileIsOpen()) OpenSwapFile(SwapFileName());
  DirectoryNode* node;
  int slot;
  if (!TakeSwapVictim(node, slot)) return false;
  node->SwapOut(slot);
  return true;
}

void PageCacheReset() {
  AbandonSwapFile();
  ResetSwapCounts();
  SwapOrderReset();
  SwapPathValue() = kInitialSwapPath;
}

}  // namespace morax

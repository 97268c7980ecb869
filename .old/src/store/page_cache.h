// The page cache: when memory runs short the least recently used unpinned page of all stores
// goes to KVSWAP.TMP (written only when it changed since it was read) and is destroyed;
// LoadPage brings it back. The file is made at the first shortage and deleted at the normal end.
#ifndef MORAX_STORE_PAGE_CACHE_H_
#define MORAX_STORE_PAGE_CACHE_H_

#include <string>

namespace morax {

struct PageRef;
class KeyedStore;

void SetSwapPath(const std::string& path);
const std::string& SwapPath();
// The file name the swap file has (SwapPath followed by KVSWAP.TMP).
std::string SwapFileName();

// Creates the swap file at its first call. The victim is the present, unpinned page with the
// smallest stamp; among equal stamps (only 0, a page never read, can repeat) the first in
// registry order, then chain order, then reference order. True when a page went.
bool SwapOutOnePage();
void LoadPage(PageRef& ref, KeyedStore& store);
void CloseSwapFile();
// Back to the program's start (no file open, SwapPath "A:\"), for tests.
void PageCacheReset();

}  // namespace morax

#endif  // MORAX_STORE_PAGE_CACHE_H_

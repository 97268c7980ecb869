// The order in which present store pages leave memory when it runs short: the page with the
// least recent stamp first; among equal stamps (only 0, a page never read, repeats) the first
// in registry order, then chain order, then reference order.
//
// It is a heap of (stamp, block) outside the program's heap, one entry for each present page,
// keyed by the stamp the page had when the entry was made. A page's stamp only grows while it
// is present, so no key is above its page's stamp: an entry that reaches the top with an
// out-of-date key goes back in with the page's stamp, and the first entry met whose key is its
// page's stamp is the least recent page. Touching a page costs nothing; a choice costs one
// logarithmic step for each page touched since the order last looked at it.
//
// The order finds a page by its block, which stays the page's for the whole run, in a table of
// where each block's reference stands; the directory nodes tell it when they move references.
#ifndef MORAX_STORE_SWAP_ORDER_H_
#define MORAX_STORE_SWAP_ORDER_H_

#include <cstdint>
#include <vector>

namespace morax {

class DirectoryNode;
class KeyedStore;

// Forgets every page and every place.
void SwapOrderReset();
// The page of reference `slot` of node has just become present: made, or read back.
void NotePagePresent(DirectoryNode& node, int slot);
// References first..last of node now stand in these slots (after references moved).
void NoteRefsPlaced(DirectoryNode& node, int first, int last);
// The store leaves the registry and its nodes are released: its pages are no candidates
// any more, and the order forgets where its references stand.
void ForgetStorePages(const KeyedStore& store);
// The page to swap out, taken out of the order: its node and reference. False when no page
// of a store in the registry is present and unpinned.
bool TakeSwapVictim(DirectoryNode*& node, int& slot);

// For the store checker: the entries as they stand (a heap, the smallest stamp on top, with
// entries of stores that left the registry among them), and where the order last saw a
// block's reference (node nullptr when nowhere).
struct SwapOrderEntry {
  int32_t stamp;  // the page's stamp when the entry was made; never above its stamp now
  uint16_t block;
};
const std::vector<SwapOrderEntry>& SwapOrderEntries();
const DirectoryNode* PlacedNode(uint16_t block, int& slot);

}  // namespace morax

#endif  // MORAX_STORE_SWAP_ORDER_H_

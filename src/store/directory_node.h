// A directory node: up to 49 page references of one store, in key order, with the sum of
// their entry counts, and the link to the store's next node. Nodes belong to their store and
// live as long as it does, outside the program's heap (see KeyedStore::MakeNode). A node
// never keeps a page pointer across a memory request: every use of a page goes through its
// reference.
#ifndef MORAX_STORE_DIRECTORY_NODE_H_
#define MORAX_STORE_DIRECTORY_NODE_H_

#include <cstdint>

#include "store/internal_error.h"
#include "store/page_ref.h"

namespace morax {

class KeyedStore;

constexpr int16_t kNodeRefs = 49;
// What a node creation asks the memory check for.
constexpr uint16_t kNodeCheckBytes = 512;

class DirectoryNode {
 public:
  DirectoryNode(PageFactory factory, KeyedStore* store);
  DirectoryNode(const DirectoryNode&) = delete;
  DirectoryNode& operator=(const DirectoryNode&) = delete;

  // A new reference with a fresh page and the lowest free swap block (internal error 9913
  // when there is none).
  PageRef AddPageRef();
  // Inserts right after the cursor, splitting the current page when it is full; false only
  // when the page is full and the node holds 49 references.
  bool InsertAtCurrent(const void* data, uint16_t len);
  // REQUIRES: new_node is empty and linked right behind this node. True when the cursor
  // stays in this node.
  bool SplitInto(DirectoryNode& new_node);
  // Places the cursor on ordinal n of this node, or reduces n by Total and answers false.
  bool GoToOrdinal(int32_t& n);
  // Places the cursor on entry n of reference i, as GoToOrdinal does once it has found the
  // reference (internal error 9908 when the page holds fewer than n entries).
  // Inline: every search ends with it.
  void GoToEntry(int i, int32_t n) {
    StorePage& page = LoadPage(i);
    if (n > page.Count()) InternalError(9908);
    page.SetCurrent(static_cast<int16_t>(n));
    current = static_cast<int16_t>(i);
  }
  void ToFirst();
  void ToLast();
  bool Next();

  // For the page cache: the page of reference i goes to the swap file (when it changed since
  // it was read) and leaves memory.
  // REQUIRES: the page is present and not pinned.
  void SwapOut(int i);

  // References are numbered from 1. A reference or page reached through Ref or LoadPage may
  // be changed (or its page read, which stamps it) until the next memory request; after one,
  // fetch it again.
  PageRef& Ref(int i) { return refs_[i - 1]; }
  const PageRef& Ref(int i) const { return refs_[i - 1]; }
  // Makes the page of reference i present (reading it back from the swap file if need be).
  // Inline: every search and insert asks it, mostly of a present page.
  StorePage& LoadPage(int i) {
    StorePage* page = refs_[i - 1].page;
    return page != nullptr ? *page : LoadAbsentPage(i);
  }

  DirectoryNode* next_node = nullptr;
  PageFactory factory;
  int16_t count = 0;
  int16_t current = 0;
  KeyedStore* store;
  uint16_t total = 0;

 private:
  StorePage& LoadAbsentPage(int i);
  // The page's Insert, sped by the places the store keeps of its entries.
  bool InsertIntoPage(StorePage& page, uint16_t block, const void* data, uint16_t len);

  PageRef refs_[kNodeRefs];
};

}  // namespace morax

#endif  // MORAX_STORE_DIRECTORY_NODE_H_

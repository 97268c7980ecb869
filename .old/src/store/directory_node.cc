/*
 * A node holds page references in entry order, with a cursor over them and a running total of
 * entries. LoadedPage brings a page back into memory before its contents are used and drops the
 * cached oldest stamp. An insert tries the page under the cursor, then splits that page into a new
 * neighbour, and answers false once the references are used up; KeyedStore then makes another node
 * and calls SplitInto. OldestStamp and SwapOutStamp work the other way, choosing a page to evict.
 */
#include "store/directory_node.h"

#include <limits>
#include <new>

#include "console/boxes.h"
#include "store/block_bitmap.h"
#include "store/heap.h"
#include "store/memory_reserve.h"

namespace morax {

namespace {

constexpr int32_t kNoStamp = std::numeric_limits<int32_t>::max();


}  // namespace

DirectoryNode::DirectoryNode(PageFactory page_factory, KeyedStore* owner)
    : factory(page_factory), store(owner) {}

DirectoryNode* DirectoryNode::Create(PageFactory factory, KeyedStore* store) {
  // The check asks for what a node took on the 16-bit machine the figures were made for;
  // the node itself is a little larger here and comes out of the reserve kept beyond it.
  static_assert(sizeof(DirectoryNode) <= kNodeCheckBytes + kMemoryReserveBytes);
  if (!CheckMemory(kNodeCheckBytes, true)) StoreMemoryRefused();
  void* memory = HeapAllocate(sizeof(DirectoryNode));
  if (memory == nullptr) StoreMemoryRefused();
  return new (memory) DirectoryNode(factory, store);
}

StorePage& DirectoryNode::LoadedPage(int i) {
  PageRef& ref = refs_[i - 1];
  MakePagePresent(ref, factory);
  // Present now, and about to be read by the caller.
  oldest_known_ = false;
  return *ref.page;
}

// The block number is taken for good, since the bitmap has no call that clears a bit.
PageRef DirectoryNode::AddPageRef() {
  PageRef ref;
  ref.page = factory();
  if (ref.page == nullptr) StoreMemoryRefused();
  if (!ProgramBlockBitmap().Allocate(ref.block)) InternalError(9913);
  return ref;
}

// Answers false when the page refuses the entry and no reference is left; the node's counts are
// unchanged then, so the caller can split the node and try again.
bool DirectoryNode::InsertAtCurrent(const void* data, uint16_t len) {
  if (count == 0) {
    Ref(1) = AddPageRef();
    count = 1;
    current = 1;
  }
  if (LoadedPage(current).Insert(data, len)) {
    PageRef& ref = Ref(current);
    ++ref.entry_count;
    ref.dirty = true;
    ++total;
    return true;
  }
  if (count >= kNodeRefs) return false;

  // The page under the cursor must survive the memory request for its new neighbour.
  LoadedPage(current);
  Ref(current).pinned = true;
  const PageRef added = AddPageRef();
  // Moves from the end down so that no reference is overwritten before it is copied: with count 5
  // and current 2, 5 goes to 6, 4 to 5 and 3 to 4, which frees 3 for the new page.
  for (int i = count; i > current; --i) Ref(i + 1) = Ref(i);
  Ref(current + 1) = added;
  ++count;

  PageRef& lower = Ref(current);
  PageRef& upper = Ref(current + 1);
  // Split only shares out existing entries, so both page counts are read anew while total waits
  // for the insert below. Its answer tells whether the cursor stayed in the lower page.
  const bool stay = lower.page->Split(*upper.page);
  lower.entry_count = static_cast<uint16_t>(lower.page->Count());
  upper.entry_count = static_cast<uint16_t>(upper.page->Count());
  lower.dirty = true;
  upper.dirty = true;
  lower.pinned = false;
  if (!stay) ++current;

  PageRef& target = Ref(current);
  ++target.entry_count;
  ++total;
  if (!target.page->Insert(data, len)) InternalError(9910);
  return true;
}

// Answers true when the cursor stays in this node, false when the caller must go on in new_node.
// The caller has to set new_node.next_node beforehand, since that is how the end of the chain is
// recognised.
bool DirectoryNode::SplitInto(DirectoryNode& new_node) {
  // With the cursor behind the very last entry nothing is moved and the new node starts empty, so
  // entries arriving in ascending order leave full nodes behind them.
  if (new_node.next_node == nullptr && current == count) {
    const StorePage& last = LoadedPage(count);
    if (last.Current() == last.Count()) {
      new_node.ToFirst();
      return false;
    }
  }
  // With 49 references, 24 stay and 25 move; a cursor on reference 30 becomes reference 6 of the
  // new node.
  const int16_t h = static_cast<int16_t>(count / 2);
  const int16_t r = static_cast<int16_t>(count - h);
  uint32_t kept = 0;
  for (int i = 1; i <= h; ++i) kept += refs_[i - 1].entry_count;
  for (int i = 1; i <= r; ++i) {
    new_node.Ref(i) = Ref(h + i);
    Ref(h + i) = PageRef{};
  }
  count = h;
  new_node.count = r;
  new_node.total = static_cast<uint16_t>(total - kept);
  total = static_cast<uint16_t>(kept);
  if (current <= h) return true;
  new_node.current = static_cast<int16_t>(current - h);
  return false;
}

bool DirectoryNode::GoToOrdinal(int32_t& n) {
  // n is reduced by what was passed over, so a caller can carry the rest on to the next node.
  // Within the node, pages of 10 and 12 entries turn n = 15 into entry 5 of page 2.
  if (total < n) {
    n -= total;
    current = count;
    return false;
  }
  for (int i = 1; i <= count; ++i) {
    const uint16_t entries = refs_[i - 1].entry_count;
    if (entries < n) {
      n -= entries;
      continue;
    }
    if (!LoadedPage(i).GoToOrdinal(n)) InternalError(9908);
    current = static_cast<int16_t>(i);
    return true;
  }
  InternalError(9909);
}

void DirectoryNode::GoToEntry(int i, int32_t n) {
  if (!LoadedPage(i).GoToOrdinal(n)) InternalError(9908);
  current = static_cast<int16_t>(i);
}

void DirectoryNode::ToFirst() {
  if (count <= 0) return;
  current = 1;
  LoadedPage(1).ToStart();
}

void DirectoryNode::ToLast() {
  if (count <= 0) return;
  current = count;
  LoadedPage(count).ToEnd();
}

bool DirectoryNode::Next() {
  if (count == 0) return false;
  for (;;) {
    if (current > 0 && LoadedPage(current).Next()) return true;
    if (current >= count) return false;
    // ToStart leaves the page's cursor before its first entry, so the next turn of the loop lands
    // on that entry, or passes on if the page has none.
    ++current;
    LoadedPage(current).ToStart();
  }
}

int16_t DirectoryNode::CompareCurrent(const void* key) {
  StorePage& page = LoadedPage(current);
  uint8_t* entry;
  uint16_t len;
  page.GetCurrent(entry, len);
  return page.Compare(entry, key);
}

// Swapped-out and pinned pages are passed over. Among equal stamps the lowest reference wins, and
// oldest_ref_ stays 0 when there is no candidate.
void DirectoryNode::FindOldest() const {
  oldest_stamp_ = kNoStamp;
  oldest_ref_ = 0;
  for (int i = 1; i <= count; ++i) {
    const PageRef& ref = refs_[i - 1];
    if (ref.page == nullptr || ref.pinned) continue;
    const int32_t stamp = ref.page->Stamp();
    if (stamp < oldest_stamp_) {
      oldest_stamp_ = stamp;
      oldest_ref_ = static_cast<int16_t>(i);
    }
  }
  oldest_known_ = true;
}

int32_t DirectoryNode::OldestStamp() const {
  if (!oldest_known_) FindOldest();
  return oldest_stamp_;
}

bool DirectoryNode::SwapOutStamp(int32_t stamp) {
  const int32_t oldest = OldestStamp();
  // If even the oldest candidate is newer than stamp, no page here can match and the scan is
  // spared. An older one does not settle it: with stamps 7, 4 and 9, asking for 9 still has to
  // scan to reference 3.
  if (oldest > stamp || oldest_ref_ == 0) return false;
  int found = oldest == stamp ? oldest_ref_ : 0;
  for (int i = 1; found == 0 && i <= count; ++i) {
    const PageRef& ref = refs_[i - 1];
    // A pinned page may share stamp 0 with the chosen one; it is never the one to go.
    if (ref.page != nullptr && !ref.pinned && ref.page->Stamp() == stamp) found = i;
  }
  if (found == 0) return false;
  EvictPage(refs_[found - 1]);
  oldest_known_ = false;
  return true;
}

}  // namespace morax

/*
 * Keeps an ordered run of page references and a cursor over the entries of those pages, loading
 * pages as moves and inserts need them. The cursor has two parts: current names the page, counted
 * from 1, and the page holds its own position. An insert that does not fit splits the page; when
 * no reference slot is left either, it answers false with nothing inserted, and SplitInto can move
 * the upper references to another node. total has to match the sum of the entry counts, because
 * GoToOrdinal skips by both.
 */
#include "store/directory_node.h"

#include <utility>

#include "memory/memory_reserve.h"
#include "store/block_bitmap.h"
#include "store/internal_error.h"
#include "store/keyed_store.h"
#include "store/swap_order.h"

namespace morax {

DirectoryNode::DirectoryNode(PageFactory page_factory, KeyedStore* owner)
    : factory(page_factory), store(owner) {}

StorePage& DirectoryNode::LoadAbsentPage(int i) {
  PageRef& ref = refs_[i - 1];
  morax::LoadPage(ref, factory, store->swap_identity());
  NotePagePresent(*this, i);
  return *ref.page;
}

void DirectoryNode::SwapOut(int i) {
  EvictPage(refs_[i - 1], store->swap_identity());
}

PageRef DirectoryNode::AddPageRef() {
  PageRef ref;
  ref.page = factory();
  if (ref.page == nullptr) StopForRefusedMemory();
  if (!ProgramBlockBitmap().Allocate(ref.block)) InternalError(9913);
  return ref;
}

bool DirectoryNode::InsertAtCurrent(const void* data, uint16_t len) {
  if (count == 0) {
    Ref(1) = AddPageRef();
    count = 1;
    current = 1;
    NotePagePresent(*this, 1);
  }
  StorePage& page = LoadPage(current);
  if (InsertIntoPage(page, Ref(current).block, data, len)) {
    PageRef& ref = Ref(current);
    ++ref.entry_count;
    ref.dirty = true;
    ++total;
    if (page.Current() == 1 || page.Current() == page.Count()) store->KeepBounds(page, ref.block);
    return true;
  }
  if (count >= kNodeRefs) return false;

  // The page under the cursor must survive the memory request for its new neighbour.
  LoadPage(current);
  Ref(current).pinned = true;
  PageRef added = AddPageRef();
  // Runs from the top down so that no reference is overwritten before it has moved: with count 5
  // and current 3, 5 goes to 6, then 4 to 5, which frees slot 4.
  for (int i = count; i > current; --i) Ref(i + 1) = std::move(Ref(i));
  Ref(current + 1) = std::move(added);
  ++count;
  NoteRefsPlaced(*this, current + 2, count);
  NotePagePresent(*this, current + 1);

  PageRef& lower = Ref(current);
  PageRef& upper = Ref(current + 1);
  const bool stay = lower.page->Split(*upper.page);
  lower.entry_count = static_cast<uint16_t>(lower.page->Count());
  upper.entry_count = static_cast<uint16_t>(upper.page->Count());
  lower.dirty = true;
  upper.dirty = true;
  lower.pinned = false;
  // The cursor went to the upper page in the split, so the insert follows it there.
  if (!stay) ++current;

  PageRef& target = Ref(current);
  ++target.entry_count;
  ++total;
  if (!target.page->Insert(data, len)) InternalError(9910);
  store->KeepBounds(*lower.page, lower.block);
  store->KeepBounds(*upper.page, upper.block);
  return true;
}

bool DirectoryNode::InsertIntoPage(StorePage& page, uint16_t block, const void* data,
                                   uint16_t len) {
  // Where the store keeps the places of a page's entries, the insert need not count them.
  const int16_t* offsets = store->KnownEntryOffsets(block);
  const int16_t cursor = page.Current();
  // The cast below relies on an entry size of 0, and the look-up on a cursor from 0 to Count();
  // other cases take the plain insert.
  if (offsets == nullptr || page.EntrySize() != 0 || cursor < 0 || cursor > page.Count()) {
    return page.Insert(data, len);
  }
  return static_cast<VariablePage&>(page).InsertKnowing(data, len, offsets[cursor]);
}

// Answers true if the cursor stays in this node, false if the caller goes on in new_node. With 7
// references, 3 stay and 4 move, and current 5 becomes 2 there. With the cursor at the very end
// and no node following, no reference moves, so appending leaves full nodes behind.
bool DirectoryNode::SplitInto(DirectoryNode& new_node) {
  if (new_node.next_node == nullptr && current == count) {
    const StorePage& last = LoadPage(count);
    if (last.Current() == last.Count()) {
      new_node.ToFirst();
      return false;
    }
  }
  const int16_t h = static_cast<int16_t>(count / 2);
  const int16_t r = static_cast<int16_t>(count - h);
  uint32_t kept = 0;
  for (int i = 1; i <= h; ++i) kept += refs_[i - 1].entry_count;
  for (int i = 1; i <= r; ++i) new_node.Ref(i) = std::move(Ref(h + i));
  count = h;
  new_node.count = r;
  NoteRefsPlaced(new_node, 1, r);
  new_node.total = static_cast<uint16_t>(total - kept);
  total = static_cast<uint16_t>(kept);
  if (current <= h) return true;
  new_node.current = static_cast<int16_t>(current - h);
  return false;
}

// Reduces n as it passes entries: with pages of 10 and 8, n = 13 becomes 3 in the second page,
// while n = 20 answers false and leaves 2 to count beyond this node.
bool DirectoryNode::GoToOrdinal(int32_t& n) {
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
    if (!LoadPage(i).GoToOrdinal(n)) InternalError(9908);
    current = static_cast<int16_t>(i);
    return true;
  }
  InternalError(9909);
}

void DirectoryNode::ToFirst() {
  if (count <= 0) return;
  current = 1;
  LoadPage(1).ToStart();
}

void DirectoryNode::ToLast() {
  if (count <= 0) return;
  current = count;
  LoadPage(count).ToEnd();
}

bool DirectoryNode::Next() {
  if (count == 0) return false;
  for (;;) {
    if (current > 0 && LoadPage(current).Next()) return true;
    if (current >= count) return false;
    ++current;
    // The loop then calls this page's Next, so a page without entries is passed over.
    LoadPage(current).ToStart();
  }
}

}  // namespace morax

// A keyed store: any number of entries in the order of the page kind's Compare, on pages
// referenced by a chain of directory nodes of 49 references each. Entries are addressed by
// ordinal, found where a binary search over ordinals finds them and inserted where the search
// leaves the cursor; a key inserted twice is held twice. The store keeps the first and last
// entry of every page outside the program's heap, always those of the page as it stands, so
// that a search reads only the pages its key falls in. Pages may be swapped out at any memory
// request, so every use of a page goes through LoadPage and no page pointer outlives a request.
#ifndef MORAX_STORE_KEYED_STORE_H_
#define MORAX_STORE_KEYED_STORE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "store/directory_node.h"
#include "store/order_code.h"
#include "store/store_page.h"

namespace morax {

// Makes one empty page of the store's kind, or answers nullptr when memory is refused.
using StorePageFactory = StorePage* (*)();

class DirectoryNode;

class KeyedStore {
 public:
  KeyedStore(const KeyedStore&) = delete;
  KeyedStore& operator=(const KeyedStore&) = delete;
  // Done: leaves the registry and releases its nodes; its pages stay in the heap and its
  // blocks in the bitmap.
  virtual ~KeyedStore();

  // Search for the key; when found, copies the entry's stored bytes into dest (at most
  // dest_size of them) and answers true; otherwise false and dest unchanged.
  bool StoreFind(const void* key, void* dest, size_t dest_size);
  // StoreFind without the copy: when found, entry and len are the entry's stored bytes where
  // they stand, valid until the next memory request (len 0 when the cursor is on none).
  bool FindEntry(const void* key, const uint8_t*& entry, uint16_t& len);

  // Copies the entry under the cursor into dest, at most dest_size bytes of it; nothing when
  // the cursor is on no entry (an empty store, or before the first entry).
  virtual void CopyCurrent(void* dest, size_t dest_size);
  // Leaves the cursor on an entry equal to the key (true) or on the last entry before it
  // (false; before the first entry when the key sorts before all). Among equal keys it is the
  // one a bisection over ordinals meets first (it probes the first entry, the last, then
  // (lo + hi) / 2), but no entry is probed to get there: the search counts the entries equal
  // to the key, and where there are more than one the entries before it, through the first
  // and last entries the store keeps of every page, reading only the page the key falls in
  // (and those of a run of equal keys), and the ordinal follows from the two counts.
  // REQUIRES: the entries are in Compare order, as StoreInsert keeps them.
  virtual bool Search(const void* key);
  virtual bool Next();

  void Seek(int32_t n);
  void SeekStart() { Seek(0); }
  // Inserts right after the cursor and leaves the cursor on the new entry. The page under
  // the cursor is pinned while a page or node split asks for memory. A refused memory check
  // (possible only without the program's low-memory handler) ends the program with
  // "Minnet fullt", since the store cannot go on half changed.
  bool InsertAtCursor(const void* data, uint16_t len);
  // The entry under the cursor (stamping its page); false when the cursor is on no entry.
  // With mark_dirty the caller may change the entry in place, the page then going back to the
  // swap file when it is swapped out. REQUIRES: such a change leaves the entry's first
  // bound_bytes() bytes (the key the searches order by) as they were: the store keeps those of
  // each page's first and last entry, and would search by stale copies.
  bool CurrentEntry(uint8_t*& p, uint16_t& len, bool mark_dirty);

  int32_t Count() const { return count_; }
  // The most place tables a store keeps (see place_tables_ below), public so that the tests
  // can reach the point where all are in use.
  static constexpr size_t kPlaceTables = 3072;

  KeyedStore* registry_next() const { return registry_next_; }
  // The number the store's pages are written to the swap file under, one for each store made.
  uint32_t swap_identity() const { return swap_identity_; }
  // For the directory nodes, whenever an insert changes a page's first or last entry: keeps
  // both for the searches. REQUIRES: the page belongs to this store.
  void KeepBounds(const StorePage& page, uint16_t block);
  // For the store checker: the kept first and last entry of a block's page, each
  // bound_bytes() long; false when none are kept (an entry was longer).
  // Inline: every probe of a search asks it.
  bool KeptBoundsOf(uint16_t block, const uint8_t*& first, const uint8_t*& last) const {
    if (block >= kept_bounds_.size() || !kept_bounds_[block].known) return false;
    first = bounds_.data() + size_t{kept_bounds_[block].slot} * 2 * bound_bytes();
    last = first + bound_bytes();
    return true;
  }
  // The bytes kept of each first and last entry: the key's when the store was told it,
  // otherwise the longest entry's. Only with the key's is a longer entry kept, cut to it.
  size_t bound_bytes() const { return key_bytes_ != 0 ? key_bytes_ : entry_length_; }
  bool cuts_bounds() const { return key_bytes_ != 0; }
  // The EntryOffsets of a block's page as the store keeps them, for its inserts and the store
  // checker; nullptr when it keeps none (a page of fixed entries, or one not searched since it
  // split).
  const int16_t* KnownEntryOffsets(uint16_t block) const {
    if (block >= table_of_block_.size() || table_of_block_[block] < 0) return nullptr;
    return place_tables_[static_cast<size_t>(table_of_block_[block])].offsets.data();
  }
  // For the store checker: true only while every page's first and last entry are kept.
  bool every_bound_kept() const { return every_bound_kept_; }
  // For the store checker: while the ordinal index is made, its list of the nodes' first
  // blocks is theirs.
  bool FirstBlocksAreCurrent() const;
  // For the store checker: while the ordinal index is made, the nodes' ends it counts as
  // known are their Totals' sums, the reference ends it holds as made are the references'
  // entry counts' sums, the finger codes, while known, are the kept first entries of the page
  // the finger stands on and of the page after it, and the list of every page's first code,
  // while current, is the kept first entries' in store order with where each page stands.
  bool SearchAidsAreCurrent() const;
  // The first node of the chain, for the page cache, the store checker and tests that look at
  // the shape of a store.
  const DirectoryNode* first_node() const { return first_node_; }

 protected:
  // coded: the page kind orders entries as their LengthPrefixedKeyCode, by which the searches
  // then compare.
  KeyedStore(uint16_t entry_length, StorePageFactory factory, uint16_t key_bytes, bool coded);

 private:
  friend class DirectoryNode;
  // Seek finds the node of an ordinal in a list of the nodes and the ordinal each one ends
  // with, and the reference within the node in a list of the ordinals each of its references
  // ends with, instead of walking the chain and the node: a search seeks many times between
  // two inserts. Both live outside the program's heap. An insert that adds no node leaves
  // the ends from its node on to be counted again when an ordinal is next asked for, and
  // drops the list of the node it went into; a new node drops all. A search asks for an
  // ordinal only among equal keys, so inserts between searches count no ends. A node whose
  // Total or Count is not what the lists were made from has them made again.
  struct NodeOrdinals {
    DirectoryNode* node;
    int32_t end;            // ordinal of the node's last entry
    int16_t refs_known;     // references the ends below were made for; -1 when not made
    int16_t last_ref;       // the reference the last seek into the node found, 0 when none
    int32_t ref_ends[kNodeRefs];  // ordinal within the node of each reference's last entry
  };
  // Where ordinal n >= 1 stands: the node's place in the index, the reference, and the entry
  // within the reference's page; reference 0 in the last node when n is beyond every entry.
  struct Place {
    size_t node;
    int ref;
    int32_t entry;
  };
  Place Locate(int32_t n);
  enum class PageEnd { kFirst, kLast };
  // The sign of comparing the first or last entry of reference i's page with the key, from
  // the kept entries when they are known, otherwise from the page.
  // Inline: a search asks it of every page it takes, mostly of a present one.
  int16_t CompareEnd(DirectoryNode& node, int i, PageEnd end, const void* key) {
    const PageRef& ref = node.Ref(i);
    if (coded_ && every_bound_kept_ && ref.page != nullptr) {
      // What ComparedByKept does with the page itself as the judge.
      judge_ = ref.page;
      return CompareCodes(KeptCode(ref.block, end), search_code_);
    }
    return CompareEndOtherwise(node, i, end, key);
  }
  // CompareEnd where it cannot go by the page's own kept codes.
  int16_t CompareEndOtherwise(DirectoryNode& node, int i, PageEnd end, const void* key);
  // True with c set when the kept entries of the block's page are known and a present page
  // (present, if not nullptr, is the block's own) can judge them.
  bool ComparedByKept(uint16_t block, StorePage* present, PageEnd end, const void* key,
                      int16_t& c);
  // Makes reference i's page present and stamps it, as reading an entry does.
  StorePage& ReadPage(DirectoryNode& node, int i);
  // REQUIRES: the index is made. Whether any entry is before the key, with last left on the
  // place of the last of them when there are any.
  bool EntriesBefore(const void* key, Place& last);
  // REQUIRES: the index is made. The ordinal of the entry at place (the entries before it
  // when its entry is 0).
  int32_t OrdinalOf(const Place& place);
  // Pass 2 looks persons and families up, and pass 1 inserts them, mostly in the order of
  // their ids, so a key mostly falls in the page the last search's key fell in or the one
  // after it. PageByFinger answers that page (node place k, reference i) when the kept first
  // entries show it is the last page whose first entry is before the key, which is the page
  // the bisection in EntriesBefore finds; false leaves the search to the bisection. It
  // answers only when that bisection would read no page either (every page's entries kept
  // and the cursor's page present to judge them), so the pages stamped stay the same.
  bool PageByFinger(const void* key, size_t& k, int& i);
  // PageByFinger's two longer ways, apart so that the common one stays short: with the finger
  // codes showing both the finger page's and the next page's first entry before the key, and
  // without the codes, from the kept entries. judge is the cursor's present page.
  bool PageAfterFingersNext(StorePage& judge, const void* key, size_t& k, int& i);
  bool PageByFingerWalk(StorePage& judge, const void* key, size_t& k, int& i);
  // The page after reference i of node place k: false when it is the store's last.
  bool PageAfter(size_t& k, int& i) const;
  // Whether the kept first entry of reference i of node place k is before the key, judged
  // by a present page; false when none is kept. Reads no page and leaves judge_ alone.
  bool KeptFirstBefore(StorePage& judge, size_t k, int i, const void* key, bool& before) const;
  // The bisection of EntriesBefore over the kept first entries: false when no page's first
  // entry is before the key.
  bool PageByBisection(const void* key, size_t& k, int& i);
  struct Finger {
    size_t node = 0;
    int ref = 0;  // 0 while no search has left a page
    uint16_t block = 0;
    // Where the next key's entry likely stands in that page, 0 when not known: after the
    // entries equal to the last key, or after the one inserted.
    int16_t next_entry = 0;
  };
  Finger finger_;
  // The codes of the finger page's kept first entry and of the next page's
  // (none on the store's last page), while `known`: each KeepBounds forgets them, since it
  // is called whenever a page's first or last entry changes, a split included, and so does
  // a new ordinal index, made whenever nodes are added; so while they are known the finger
  // stands where its page is. The searches in the order of the ids then compare these alone.
  struct FingerCodes {
    bool known = false;
    bool has_next = false;
    OrderCode first{0, 0};
    OrderCode next_first{0, 0};
  };
  FingerCodes finger_codes_;
  // The kept code of the block's page's first or last entry. REQUIRES: coded_ and the block's
  // entries kept.
  const OrderCode& KeptCode(uint16_t block, PageEnd end) const {
    return bound_codes_[size_t{block} * 2 + (end == PageEnd::kFirst ? 0 : 1)];
  }
  // The present page a bisection by the kept codes stands on, as ComparedByKept finds one,
  // or nullptr when it cannot go by the codes alone (no codes, a page whose entries are not
  // kept, or no present page: it then reads pages as ComparedByKept does).
  StorePage* KeptCodesJudge() const;
  // PageByBisection by the kept codes alone. REQUIRES: KeptCodesJudge() is not nullptr.
  bool PageByCodes(size_t& k, int& i);
  // PageByCodes through the nodes' lists, and through first_codes_. REQUIRES for the second:
  // first_codes_.current.
  bool PageByCodesOfNodes(size_t& k, int& i) const;
  bool PageByFirstCodes(size_t& k, int& i) const;
  // Every page's kept first code in store order, and where each page stands, while current:
  // the look-ups out of the order of the ids bisect the pages in one list, where through the
  // nodes they bisect twice, each probe going through a reference's block. A page's first
  // entry changed or a new page (whose block takes a new slot of the kept entries) leaves the
  // list stale, as does a new ordinal index (nodes added). It is made again only once as many
  // searches by the codes in a row as kQuietSearchesPerNode for each node have found it stale
  // with no change between: inserts out of the order of the ids change it every few searches,
  // and making it for each would cost more than the searches save.
  static constexpr uint32_t kQuietSearchesPerNode = 4;
  struct PagePlace {
    uint32_t node;  // place in ordinals_
    int32_t ref;
  };
  struct FirstCodes {
    bool current = false;
    uint32_t quiet_searches = 0;  // while stale, searches by the codes since the last change
    std::vector<OrderCode> codes;
    std::vector<PagePlace> places;
  };
  FirstCodes first_codes_;
  // REQUIRES: the index is made; coded_ and every page's entries kept.
  void MakeFirstCodes();
  // SearchAidsAreCurrent's part for first_codes_. REQUIRES: the index is made.
  bool FirstCodesAreCurrent() const;
  // Sets finger_codes_ for the page of reference i of node place k, when coded_ and every
  // page's entries are kept.
  void KeepFingerCodes(size_t k, int i);
  // The entry EntriesBefore's page bisection found right after the place it answered, and the
  // page it read, so that EqualFromProbe starts on it without finding it again; its entry is 0
  // when no page was read. Valid until the next memory request.
  Place probe_place_{0, 0, 0};
  StorePage::NotBefore probe_{0, nullptr, 0, StorePage::NotBefore::kOrderUnknown};
  StorePage* probe_page_ = nullptr;
  // False from the first page whose first and last entries could not be kept on; only
  // while it is true may a search go by the finger.
  bool every_bound_kept_ = true;
  // From the entry at place on; the first of them, when it is read from its page and no
  // other page is read after it, is left in found_.
  int32_t EqualFrom(const Place& place, const void* key);
  // EqualFrom the entry the page bisection found, going on from where it read it.
  // REQUIRES: probe_.entry != 0, and no memory was asked for since the bisection.
  int32_t EqualFromProbe(const void* key);
  // The entry a successful Search left the cursor on, where the search read it, so that
  // StoreFind copies it without finding its place in the page again; no page when the search
  // did not read it or read another page after it, so the page is the last one the search
  // stamped. Valid until the next memory request.
  struct FoundEntry {
    StorePage* page = nullptr;
    const uint8_t* entry = nullptr;
    uint16_t len = 0;
  };
  FoundEntry found_;
  // Moves place on to the next entry of the store; false when it is on the last. REQUIRES:
  // the index is made; place is on an entry of a reference, or on entry 0 of one.
  bool PlaceAfter(Place& place) const;
  // A present page of the store whose Compare judges the kept entries, nullptr while none is
  // known; set within one search only (each search starts without one, as any memory request
  // between two searches may have taken it away).
  StorePage* judge_ = nullptr;
  void MakeOrdinalIndex();
  // REQUIRES: the index is made. Counts the nodes' ends again from the first one an insert
  // left behind.
  void MakeOrdinalEnds();
  // REQUIRES: the index is made; k < its size. The node's reference ends, made if need be.
  NodeOrdinals& RefEndsOf(size_t k);
  size_t NodeOfOrdinal(int32_t n) const;

  std::vector<NodeOrdinals> ordinals_;
  // The block of each node's first reference, beside ordinals_ and made with it: a node's
  // first reference changes only when nodes are added, which has the index made again.
  std::vector<uint16_t> first_blocks_;
  bool ordinal_index_current_ = false;
  size_t ends_known_ = 0;  // the nodes from the first on whose ends are their Totals' sums
  int current_ordinal_ = -1;  // position of current_node_ in ordinals_, -1 when unknown

  // Inline: every search ends with it.
  void PlaceCursor(const Place& place) {
    current_ordinal_ = static_cast<int>(place.node);
    current_node_ = ordinals_[place.node].node;
    if (place.ref == 0) {
      current_node_->ToLast();
    } else {
      current_node_->GoToEntry(place.ref, place.entry);
    }
  }
  // Checks memory for 512 bytes with the stop flag (which may swap pages out, as any memory
  // request may) and makes an empty node. The node itself lives outside the program's heap:
  // the nodes of 65,535 pages take over a megabyte, and in the heap they would both fill it
  // and cut its free space into holes too small for a page, long before the bitmap is full.
  DirectoryNode* MakeNode();
  std::vector<std::unique_ptr<DirectoryNode>> nodes_;  // in the order made, not chain order

  // The first and last entry of each page of this store, present or out, each in
  // bound_bytes() bytes (cut to them when the store cuts), zero-padded, outside the program's
  // heap. A block keeps its slot of bounds_ once it has one; known is false when one of the
  // two entries is longer than bound_bytes() and the store does not cut.
  struct KeptBounds {
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
    uint32_t slot = kNoSlot;
    bool known = false;
  };
  std::vector<KeptBounds> kept_bounds_;  // indexed by block
  std::vector<uint8_t> bounds_;

  // Where the entries of a page of variable entries stand (its EntryOffsets), outside the
  // program's heap, so that a search counts no lengths: made when a search reads the page,
  // moved on by each insert into it, forgotten by every split (which moves entries between
  // pages). There are at most kPlaceTables, about 1 MB, enough for every person page of
  // 100,000 persons (some 2,300 pages, as a page split in halves stays about half full);
  // once all are made, one is made anew, in turn, only for a page searched twice in a row
  // (look-ups and inserts in the order of the ids stay on a page for many in a row,
  // scattered ones would make a table for one search).
  struct PlaceTable {
    std::vector<int16_t> offsets;  // Capacity + 1 of them
    int32_t block = -1;            // -1 while the table serves no page
  };
  std::vector<PlaceTable> place_tables_;
  std::vector<int16_t> free_place_tables_;  // those a split freed, taken first
  size_t next_place_table_ = 0;             // the one made anew next, in turn
  std::vector<int16_t> table_of_block_;  // by block: its place table, -1 when none
  // The page's offsets where a table holds them, made while tables are left or when
  // again_on_page (the search before read the same page); nullptr otherwise and on a page of
  // fixed entries.
  // Inline: every search asks it, mostly of a page that has a table.
  const int16_t* EntryOffsetsOf(const StorePage& page, uint16_t block, bool again_on_page) {
    if (page.EntrySize() != 0) return nullptr;
    if (const int16_t* known = KnownEntryOffsets(block); known != nullptr) return known;
    return MakeEntryOffsets(page, block, again_on_page);
  }
  // EntryOffsetsOf for a page of variable entries that has no table.
  const int16_t* MakeEntryOffsets(const StorePage& page, uint16_t block, bool again_on_page);
  void ForgetPlaces(uint16_t block);
  // After the page took an entry of len bytes at its cursor without a split.
  void MoveOffsetsOn(const StorePage& page, uint16_t block, uint16_t len);
  // After a split under the cursor: the split page and the new one are the cursor's and a
  // neighbour of it.
  void ForgetOffsetsAroundCursor();
  // While coded_: the codes of the kept entries, two for each block (the bisections over the
  // pages read one for each probe, so without going through the block's slot; blocks are
  // taken lowest first, so the list is about as long as the pages are many), and the code
  // of the key of the search under way.
  bool coded_;
  std::vector<OrderCode> bound_codes_;
  OrderCode search_code_{0, 0};
  // The sign of comparing the kept first or last entry of the block's page (first and last
  // from KeptBoundsOf) with the key, by codes where the store has them, otherwise by judge.
  int16_t CompareKept(StorePage& judge, uint16_t block, const uint8_t* first,
                      const uint8_t* last, PageEnd end, const void* key) const;

  KeyedStore* registry_next_ = nullptr;
  DirectoryNode* first_node_ = nullptr;
  DirectoryNode* current_node_ = nullptr;
  uint32_t swap_identity_;
  uint16_t entry_length_;
  uint16_t key_bytes_;
  int32_t count_ = 0;
  StorePageFactory factory_;

 protected:
  uint16_t entry_length() const { return entry_length_; }
};

// key_bytes, when not 0: the page kind's Compare reads no more than the first key_bytes bytes
// of an entry, nor past its end, so the store keeps only those of each page's first and last
// entry.
class FixedStore : public KeyedStore {
 public:
  FixedStore(uint16_t entry_length, StorePageFactory factory, uint16_t key_bytes = 0,
             bool coded = false);
  bool StoreInsert(const void* data);
};

class VariableStore : public KeyedStore {
 public:
  // entry_length: the longest entry the store is to hold.
  VariableStore(uint16_t entry_length, StorePageFactory factory, uint16_t key_bytes = 0,
                bool coded = false);
  bool StoreInsert(const void* data, uint16_t len);
};

// The front of the chain of all stores, newest first.
KeyedStore* StoreRegistry();
// Forgets every store and the swap order, for a run that starts over with a new heap while
// store objects of an earlier run still exist (their destruction then leaves the empty
// registry and the order alone).
void ResetStoreRegistry();

}  // namespace morax

#endif  // MORAX_STORE_KEYED_STORE_H_

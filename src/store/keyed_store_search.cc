// The searches of a keyed store: the bisection over its pages, taken page by page on the kept
// first and last keys where it can (no page is read for a probe whose side the kept keys
// tell), the walk on from the page the last search ended on, and the count of equal entries.
// What the store is and keeps is told in keyed_store.h.
#include "store/keyed_store.h"

#include <algorithm>
#include <cstring>

#include "store/directory_node.h"

namespace morax {

namespace {

// The ordinal where a bisection over ordinals 1..count meets an entry equal to the key, the
// entries being `below` before the key, `equal` equal to it and the rest after it: it probes
// the first entry, the last, then (lo + hi) / 2 until it meets one. REQUIRES: equal >= 1.
int32_t FirstEqualMet(int32_t count, int32_t below, int32_t equal) {
  if (equal == 1) return below + 1;  // the only one there is to meet
  const auto sign = [&](int32_t n) { return n <= below ? -1 : n <= below + equal ? 0 : 1; };
  if (sign(1) == 0) return 1;
  if (sign(count) == 0) return count;
  int32_t lo = 1;
  int32_t hi = count;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    const int c = sign(mid);
    if (c == 0) return mid;
    if (c > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;  // not reached: an equal entry stays strictly between lo and hi until met
}

// How many of the places 0..n - 1 are before the key, when before(j) is true for those up to
// some place and false after it. The look-ups that come here are out of the order of the ids,
// so each probe's side is as likely one as the other: the window only moves on, by a select
// the compiler makes without a branch, which would mispredict half the time.
template <class Before>
size_t CountBefore(size_t n, Before before) {
  if (n == 0) return 0;
  size_t base = 0;
  while (n > 1) {
    const size_t half = n / 2;
    base = before(base + half) ? base + half : base;
    n -= half;
  }
  return base + (before(base) ? 1 : 0);
}

}  // namespace

bool KeyedStore::Search(const void* key) {
  found_ = FoundEntry{};
  probe_.entry = 0;
  if (count_ == 0) return false;
  if (coded_) search_code_ = LengthPrefixedKeyCode(key);
  if (!ordinal_index_current_) MakeOrdinalIndex();
  judge_ = nullptr;
  Place last{0, 1, 0};  // before entry 1 of the first page while no entry is before the key
  const bool any_before = EntriesBefore(key, last);
  // A page bisection leaves the entry it found right after last.
  Place next = probe_.entry != 0 ? probe_place_ : last;
  const int32_t equal = probe_.entry != 0 ? EqualFromProbe(key)
                        : PlaceAfter(next)  ? EqualFrom(next, key)
                                            : 0;
  if (equal == 0) {
    // The bisection keeps an entry before the key at lo and one after it at hi, so it ends
    // with lo on the last entry before the key.
    if (!any_before) {
      Seek(0);
    } else {
      PlaceCursor(last);
    }
    return false;
  }
  // The next key mostly follows the run of entries equal to this one, or stands where this
  // one would have.
  if (probe_.entry != 0) {
    finger_.next_entry = static_cast<int16_t>(probe_.entry + std::min<int32_t>(equal, kPageBytes));
  }
  // Only among equal keys does the place met depend on the ordinals.
  const int32_t below = equal == 1 || !any_before ? 0 : OrdinalOf(last);
  const int32_t met = equal == 1 ? below + 1 : FirstEqualMet(count_, below, equal);
  if (met == below + 1) {
    PlaceCursor(next);
  } else {
    found_ = FoundEntry{};
    Seek(met);
  }
  return true;
}

bool KeyedStore::PlaceAfter(Place& place) const {
  const DirectoryNode& node = *ordinals_[place.node].node;
  if (place.entry < node.Ref(place.ref).entry_count) {
    ++place.entry;
  } else if (place.ref < node.count) {
    place = Place{place.node, place.ref + 1, 1};
  } else if (place.node + 1 < ordinals_.size()) {
    place = Place{place.node + 1, 1, 1};
  } else {
    return false;
  }
  return true;
}

StorePage& KeyedStore::ReadPage(DirectoryNode& node, int i) {
  StorePage& page = node.LoadPage(i);
  page.StampAccess();
  // A read may have swapped the judge out; the page read is present until the next one.
  judge_ = &page;
  return page;
}

bool KeyedStore::ComparedByKept(uint16_t block, StorePage* present, PageEnd end,
                                const void* key, int16_t& c) {
  const uint8_t* first;
  const uint8_t* last;
  if (!KeptBoundsOf(block, first, last)) return false;
  // Compare belongs to the page kind and reads only its two arguments, so any present page
  // of the store can judge: the page itself, one read in this search, or the cursor's.
  StorePage* judge = present != nullptr ? present : judge_;
  if (judge == nullptr && current_node_ != nullptr && current_node_->current >= 1 &&
      current_node_->current <= current_node_->count) {
    judge = current_node_->Ref(current_node_->current).page;
  }
  if (judge == nullptr) return false;
  judge_ = judge;
  c = CompareKept(*judge, block, first, last, end, key);
  return true;
}

int16_t KeyedStore::CompareKept(StorePage& judge, uint16_t block, const uint8_t* first,
                                const uint8_t* last, PageEnd end, const void* key) const {
  if (coded_) return CompareCodes(KeptCode(block, end), search_code_);
  return judge.Compare(end == PageEnd::kFirst ? first : last, key);
}

int16_t KeyedStore::CompareEndOtherwise(DirectoryNode& node, int i, PageEnd end,
                                        const void* key) {
  const PageRef& ref = node.Ref(i);
  int16_t c;
  if (ComparedByKept(ref.block, ref.page, end, key, c)) return c;
  StorePage& page = ReadPage(node, i);
  const uint8_t* entry;
  uint16_t len;
  page.EntryAt(end == PageEnd::kFirst ? 1 : page.Count(), entry, len);
  return page.Compare(entry, key);
}

bool KeyedStore::KeptFirstBefore(StorePage& judge, size_t k, int i, const void* key,
                                 bool& before) const {
  const uint8_t* first;
  const uint8_t* last;
  const uint16_t block = ordinals_[k].node->Ref(i).block;
  if (!KeptBoundsOf(block, first, last)) return false;
  before = CompareKept(judge, block, first, last, PageEnd::kFirst, key) < 0;
  return true;
}

bool KeyedStore::PageAfter(size_t& k, int& i) const {
  if (i < ordinals_[k].node->count) {
    ++i;
  } else if (k + 1 < ordinals_.size()) {
    ++k;
    i = 1;
  } else {
    return false;
  }
  return true;
}

// PageByFinger, EntriesBefore and EqualFromProbe are inline: each is called from one place on
// every search, and a call apart saves and restores the registers the search keeps (and would
// hand the place it found back through memory, which is why EntriesBefore, too long for the
// compiler to inline of itself, is told to).
inline bool KeyedStore::PageByFinger(const void* key, size_t& k, int& i) {
  if (finger_.ref == 0 || !every_bound_kept_ || current_node_ == nullptr) return false;
  const int current = current_node_->current;
  if (current < 1 || current > current_node_->count) return false;
  StorePage* judge = current_node_->Ref(current).page;
  if (judge == nullptr) return false;
  k = finger_.node;
  i = finger_.ref;
  if (!finger_codes_.known) return PageByFingerWalk(*judge, key, k, i);
  // The finger page's first entry and the next page's, as KeptFirstBefore reads them; the
  // finger stands on its page while they are known.
  if (!CodeBefore(finger_codes_.first, search_code_)) return false;
  if (!finger_codes_.has_next || !CodeBefore(finger_codes_.next_first, search_code_)) {
    return true;
  }
  return PageAfterFingersNext(*judge, key, k, i);
}

bool KeyedStore::PageAfterFingersNext(StorePage& judge, const void* key, size_t& k, int& i) {
  // The walk would find both first entries before the key again and step onto the next page,
  // so it starts there, with the page after it left to tell.
  PageAfter(k, i);
  size_t next_k = k;
  int next_i = i;
  if (!PageAfter(next_k, next_i)) return true;
  bool before = false;
  if (!KeptFirstBefore(judge, next_k, next_i, key, before)) return false;
  return !before;
}

bool KeyedStore::PageByFingerWalk(StorePage& judge, const void* key, size_t& k, int& i) {
  if (k >= ordinals_.size() || i > ordinals_[k].node->count ||
      ordinals_[k].node->Ref(i).block != finger_.block) {
    return false;
  }
  bool before = false;
  if (!KeptFirstBefore(judge, k, i, key, before) || !before) return false;
  // The finger's page, or the one after it: the page whose first entry is before the key
  // while the next page's is not, or which is the store's last.
  for (int step = 0; step < 2; ++step) {
    size_t next_k = k;
    int next_i = i;
    if (!PageAfter(next_k, next_i)) return true;
    if (!KeptFirstBefore(judge, next_k, next_i, key, before)) return false;
    if (!before) return true;
    k = next_k;
    i = next_i;
  }
  return false;
}

bool KeyedStore::PageByBisection(const void* key, size_t& k, int& i) {
  if (StorePage* judge = KeptCodesJudge(); judge != nullptr) {
    judge_ = judge;
    return PageByCodes(k, i);
  }
  // Entries are in key order, so are the nodes' first entries and a node's pages' first
  // entries: the key falls in the last page whose first entry is before it.
  size_t lo = 0;
  size_t hi = ordinals_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    // The node's first block, from a list of its own: the nodes themselves lie far apart.
    int16_t c;
    if (!ComparedByKept(first_blocks_[mid], nullptr, PageEnd::kFirst, key, c)) {
      c = CompareEnd(*ordinals_[mid].node, 1, PageEnd::kFirst, key);
    }
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return false;
  k = lo - 1;
  DirectoryNode& node = *ordinals_[k].node;
  int first = 2;
  int past = node.count + 1;
  while (first < past) {
    const int mid = (first + past) / 2;
    if (CompareEnd(node, mid, PageEnd::kFirst, key) < 0) {
      first = mid + 1;
    } else {
      past = mid;
    }
  }
  i = first - 1;
  return true;
}

[[gnu::always_inline]] inline bool KeyedStore::EntriesBefore(const void* key, Place& last) {
  size_t k = 0;
  int i = 0;
  if (!PageByFinger(key, k, i) && !PageByBisection(key, k, i)) return false;
  DirectoryNode& node = *ordinals_[k].node;
  const uint16_t block = node.Ref(i).block;
  const bool again_on_page = finger_.block == block && finger_.ref != 0;
  const bool same_page = finger_.block == block && finger_codes_.known;
  const int16_t guess = finger_.block == block ? finger_.next_entry : int16_t{0};
  finger_ = Finger{k, i, block, 0};
  if (!same_page) KeepFingerCodes(k, i);
  if (CompareEnd(node, i, PageEnd::kLast, key) < 0) {
    last = Place{k, i, node.Ref(i).entry_count};
    return true;
  }
  // Entry 1 is before the key and the last entry is not.
  StorePage& page = ReadPage(node, i);
  const int16_t count = page.Count();
  if (count < 2) {
    last = Place{k, i, 0};
    return OrdinalOf(last) > 0;
  }
  const int16_t* offsets = EntryOffsetsOf(page, block, again_on_page);
  probe_ = coded_ ? page.FindNotBeforeByCode(search_code_, 2, count, guess, offsets)
                  : page.FindNotBefore(key, 2, count, guess, offsets);
  probe_place_ = Place{k, i, probe_.entry};
  probe_page_ = &page;
  last = Place{k, i, probe_.entry - 1};
  // Search and InsertAtCursor tell where the next key likely falls.
  finger_.next_entry = probe_.entry;
  return true;
}

StorePage* KeyedStore::KeptCodesJudge() const {
  if (!coded_ || !every_bound_kept_) return nullptr;
  if (judge_ != nullptr) return judge_;
  if (current_node_ == nullptr || current_node_->current < 1 ||
      current_node_->current > current_node_->count) {
    return nullptr;
  }
  return current_node_->Ref(current_node_->current).page;
}

bool KeyedStore::PageByCodes(size_t& k, int& i) {
  if (!first_codes_.current &&
      ++first_codes_.quiet_searches >= kQuietSearchesPerNode * ordinals_.size()) {
    MakeFirstCodes();
  }
  return first_codes_.current ? PageByFirstCodes(k, i) : PageByCodesOfNodes(k, i);
}

bool KeyedStore::PageByFirstCodes(size_t& k, int& i) const {
  const OrderCode key = search_code_;
  const OrderCode* const codes = first_codes_.codes.data();
  const size_t pages_before = CountBefore(first_codes_.codes.size(),
                                          [&](size_t j) { return CodeBefore(codes[j], key); });
  if (pages_before == 0) return false;
  const PagePlace& place = first_codes_.places[pages_before - 1];
  k = place.node;
  i = place.ref;
  return true;
}

void KeyedStore::MakeFirstCodes() {
  first_codes_.codes.clear();
  first_codes_.places.clear();
  for (size_t k = 0; k < ordinals_.size(); ++k) {
    const DirectoryNode& node = *ordinals_[k].node;
    for (int i = 1; i <= node.count; ++i) {
      first_codes_.codes.push_back(KeptCode(node.Ref(i).block, PageEnd::kFirst));
      first_codes_.places.push_back(PagePlace{static_cast<uint32_t>(k), i});
    }
  }
  first_codes_.current = true;
}

bool KeyedStore::PageByCodesOfNodes(size_t& k, int& i) const {
  // The lists' places held where the loops can keep them, not read again for every probe.
  const OrderCode key = search_code_;
  const OrderCode* const codes = bound_codes_.data();
  const auto before = [key, codes](uint16_t block) {
    return CodeBefore(codes[size_t{block} * 2], key);  // the first entry's, as KeptCode
  };
  const uint16_t* const first_blocks = first_blocks_.data();
  const size_t nodes_before =
      CountBefore(ordinals_.size(), [&](size_t j) { return before(first_blocks[j]); });
  if (nodes_before == 0) return false;
  k = nodes_before - 1;
  const DirectoryNode& node = *ordinals_[k].node;
  // The node's first page is before the key; of the others, those whose first entry is.
  const size_t others = node.count > 1 ? static_cast<size_t>(node.count - 1) : 0;
  i = 1 + static_cast<int>(CountBefore(others, [&](size_t j) {
        return before(node.Ref(static_cast<int>(j) + 2).block);
      }));
  return true;
}

void KeyedStore::KeepFingerCodes(size_t k, int i) {
  finger_codes_.known = false;
  if (!coded_ || !every_bound_kept_) return;
  const uint16_t block = ordinals_[k].node->Ref(i).block;
  finger_codes_.first = KeptCode(block, PageEnd::kFirst);
  finger_codes_.has_next = PageAfter(k, i);
  if (finger_codes_.has_next) {
    finger_codes_.next_first = KeptCode(ordinals_[k].node->Ref(i).block, PageEnd::kFirst);
  }
  finger_codes_.known = true;
}

inline int32_t KeyedStore::EqualFromProbe(const void* key) {
  // The page the bisection read and stamped last: reading it again would stamp it again,
  // which moves no page before or after another in the order pages are swapped out in.
  StorePage& page = *probe_page_;
  const uint8_t* stored = probe_.p;
  uint16_t len = probe_.len;
  const auto order = [&] {
    return coded_ ? CompareEntryCode(stored, search_code_) : page.Compare(stored, key);
  };
  if ((probe_.order != StorePage::NotBefore::kOrderUnknown ? probe_.order : order()) != 0) {
    return 0;
  }
  found_ = FoundEntry{&page, stored, len};
  int32_t equal = 1;
  const int16_t count = page.Count();
  for (int16_t entry = probe_.entry; entry < count; ++entry) {
    page.EntryAfter(entry, stored, len);
    if (order() != 0) return equal;
    ++equal;
  }
  // The run goes on into the pages after this one, which may take the found entry away.
  Place after{probe_place_.node, probe_place_.ref, count};
  if (!PlaceAfter(after)) return equal;
  equal += EqualFrom(after, key);
  found_ = FoundEntry{};
  return equal;
}

int32_t KeyedStore::EqualFrom(const Place& place, const void* key) {
  size_t k = place.node;
  int i = place.ref;
  int32_t entry = place.entry;
  int32_t equal = 0;
  for (;;) {
    DirectoryNode& node = *ordinals_[k].node;
    bool whole_page = false;
    if (entry == 1) {
      if (CompareEnd(node, i, PageEnd::kFirst, key) != 0) return equal;
      whole_page = CompareEnd(node, i, PageEnd::kLast, key) == 0;
    }
    if (whole_page) {
      equal += node.Ref(i).entry_count;
    } else {
      StorePage& page = ReadPage(node, i);
      const int16_t count = page.Count();
      const uint8_t* stored;
      uint16_t len;
      for (const int32_t from = entry; entry <= count; ++entry) {
        if (entry != from) {
          page.EntryAfter(static_cast<int16_t>(entry - 1), stored, len);
        } else {
          page.EntryAt(static_cast<int16_t>(entry), stored, len);
        }
        const int16_t order =
            coded_ ? CompareEntryCode(stored, search_code_) : page.Compare(stored, key);
        if (order != 0) return equal;
        if (equal == 0) found_ = FoundEntry{&page, stored, len};
        ++equal;
      }
    }
    // The next page may have to be read, which may take the found one away.
    found_ = FoundEntry{};
    entry = 1;
    if (++i > node.count) {
      i = 1;
      if (++k == ordinals_.size()) return equal;
    }
  }
}

}  // namespace morax

// Both store kinds against a plain sorted list that follows the same insert position rule,
// under heaps from one that never swaps to one that keeps only a handful of pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "store/store_checker.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

using Entry = std::vector<uint8_t>;

// The entries in store order. Search probes the first entry, the last, then bisects, exactly
// as the store does, so duplicates land where the store puts them.
class SortedModel {
 public:
  void Insert(const Entry& entry) {
    const size_t position = Search(entry).second;
    pool_.push_back(entry);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position),
                  static_cast<uint32_t>(pool_.size() - 1));
  }

  std::optional<Entry> Find(const Entry& key) const {
    const auto [found, position] = Search(key);
    if (!found) return std::nullopt;
    return At(position);
  }

  size_t size() const { return order_.size(); }

  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    for (uint32_t i : order_) out.push_back(pool_[i]);
    return out;
  }

 private:
  // Answers whether the key was met and the ordinal of the cursor (0: before the first).
  std::pair<bool, size_t> Search(const Entry& key) const {
    const size_t n = order_.size();
    if (n == 0) return {false, 0};
    int c = Compare(1, key);
    if (c == 0) return {true, 1};
    if (c > 0) return {false, 0};
    if (n == 1) return {false, 1};
    c = Compare(n, key);
    if (c == 0) return {true, n};
    if (c < 0) return {false, n};
    size_t lo = 1;
    size_t hi = n;
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      c = Compare(mid, key);
      if (c == 0) return {true, mid};
      if (c > 0) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    return {false, lo};
  }

  const Entry& At(size_t ordinal) const { return pool_[order_[ordinal - 1]]; }

  int Compare(size_t ordinal, const Entry& key) const {
    return CompareTestKeys(At(ordinal).data(), key.data());
  }

  std::vector<Entry> pool_;      // every entry, in the order inserted
  std::vector<uint32_t> order_;  // positions in pool_, in store order
};

// One store under test together with its model.
struct Subject {
  KeyedStore* store;
  bool fixed;
  SortedModel model;
  int serial = 0;
};

// A heap size, and how many key bytes the stores keep of each page's first and last entry:
// all of an entry that fits (0), or the key field alone, as the program's indexes keep.
// With coded, the stores search by the keys' codes, as the program's indexes do.
struct ModelRun {
  uint32_t heap_bytes;
  uint16_t kept_key_bytes;
  bool coded;
};

void PrintTo(const ModelRun& run, std::ostream* out) {
  *out << run.heap_bytes << " heap bytes, " << run.kept_key_bytes << " key bytes kept"
       << (run.coded ? ", coded" : "");
}

class StoreModelTest : public StoreRun, public ::testing::WithParamInterface<ModelRun> {
 protected:
  std::mt19937 random_{20261222};

  void StartModelRun() { StartRun(GetParam().heap_bytes, ScanCheckingSwapHandler); }
  uint16_t KeptKeyBytes() const { return GetParam().kept_key_bytes; }
  OrderCoder Coder() const { return GetParam().coded ? CodeTestKey : nullptr; }

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  // Keys mostly from a pool of pool_size_, so that many repeat; some long, some with high
  // bytes.
  int pool_size_ = 1500;
  std::string RandomKey() {
    switch (Uniform(0, 9)) {
      case 0:
        return Cat({"I", std::to_string(Uniform(0, 999999999))});  // up to 10 characters
      case 1:
        return Cat({std::string(1, static_cast<char>(0x80 + Uniform(0, 20))),
                    std::to_string(Uniform(0, 99))});
      default:
        return Cat({"I", std::to_string(Uniform(0, pool_size_))});
    }
  }

  Entry MakeEntry(Subject& subject, const std::string& key) {
    const std::string payload = std::to_string(++subject.serial);
    if (subject.fixed) return FixedEntry(key, payload);
    return VariableEntry(key, payload + std::string(static_cast<size_t>(Uniform(0, 60)), '-'));
  }

  void InsertOne(Subject& subject, const std::string& key) {
    const Entry entry = MakeEntry(subject, key);
    if (subject.fixed) {
      ASSERT_TRUE(static_cast<FixedStore*>(subject.store)->StoreInsert(entry.data()));
    } else {
      ASSERT_TRUE(static_cast<VariableStore*>(subject.store)
                      ->StoreInsert(entry.data(), static_cast<uint16_t>(entry.size())));
    }
    subject.model.Insert(entry);
    ASSERT_EQ(subject.store->Count(), static_cast<int32_t>(subject.model.size()));
    // The cursor is left on the new entry.
    Entry current(92, 0);
    subject.store->CopyCurrent(current.data(), current.size());
    current.resize(entry.size());
    ASSERT_EQ(current, entry);
  }

  void ExpectSameFind(Subject& subject, const std::string& key) {
    Entry dest(92, 0xCC);
    const Entry probe = KeyOnly(key);
    const bool found = subject.store->StoreFind(probe.data(), dest.data(), dest.size());
    const std::optional<Entry> expected = subject.model.Find(probe);
    ASSERT_EQ(found, expected.has_value()) << key;
    if (found) {
      ASSERT_EQ(Entry(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(expected->size())),
                *expected)
          << key;
    } else {
      ASSERT_EQ(dest, Entry(92, 0xCC));
    }
  }

  void ExpectSameEntries(Subject& subject) {
    ASSERT_EQ(AllEntries(*subject.store), subject.model.entries());
    ExpectConsistentCounts(*subject.store);
  }
};

TEST_P(StoreModelTest, BothKindsAgreeWithASortedListThroughout) {
  StartModelRun();
  VariableStore variable(92, NewTestVariablePage, KeptKeyBytes(), Coder());
  FixedStore fixed(33, NewTestFixedPage, KeptKeyBytes(), Coder());
  Subject subjects[] = {{&variable, false, {}}, {&fixed, true, {}}};

  constexpr int kSteps = 16000;
  std::string ascending = "Z";
  for (int step = 1; step <= kSteps; ++step) {
    Subject& subject = subjects[Uniform(0, 1)];
    // Now and then a run of keys above everything, which takes the append paths.
    if (step % 2000 < 150) {
      ascending += static_cast<char>('0' + step % 10);
      if (ascending.size() > 10) ascending = Cat({"Z", std::to_string(step)});
      ASSERT_NO_FATAL_FAILURE(InsertOne(subject, ascending));
    } else {
      ASSERT_NO_FATAL_FAILURE(InsertOne(subject, RandomKey()));
    }
    ASSERT_EQ(BrokenStoreRule(), "") << "after insert " << step;
    ASSERT_NO_FATAL_FAILURE(ExpectSameFind(subjects[Uniform(0, 1)], RandomKey()));
    ASSERT_EQ(BrokenStoreRule(), "") << "after the find of step " << step;
    if (step % 1000 == 0) {
      // Reading every record back is too slow for every step.
      ASSERT_EQ(BrokenSwapRecord(), "") << "step " << step;
      for (Subject& s : subjects) ASSERT_NO_FATAL_FAILURE(ExpectSameEntries(s));
    }
  }
  for (Subject& s : subjects) {
    for (const Entry& entry : s.model.entries()) {
      ASSERT_NO_FATAL_FAILURE(ExpectSameFind(s, std::string(entry.begin() + 1, entry.begin() + 1 + entry[0])));
    }
  }

  // The heap sizes are chosen to run the cache from idle to thrashing; make sure they did.
  const int64_t pages_read = SwapCounts().pages_read;
  if (GetParam().heap_bytes >= 16 * 1024 * 1024) {
    EXPECT_EQ(pages_read, 0);
    EXPECT_FALSE(SwapFileExists());
  } else {
    EXPECT_GT(pages_read, 0);
    EXPECT_TRUE(SwapFileExists());
  }
}

// A handful of keys, so that each stands hundreds of times in a row over many pages, some
// of them out: the search counts whole pages of equal keys from their kept first and last
// entry, and must still land where the bisection over ordinals meets the run.
TEST_P(StoreModelTest, LongRunsOfEqualKeysAgree) {
  StartModelRun();
  pool_size_ = 3;
  VariableStore variable(92, NewTestVariablePage, KeptKeyBytes(), Coder());
  FixedStore fixed(33, NewTestFixedPage, KeptKeyBytes(), Coder());
  Subject subjects[] = {{&variable, false, {}}, {&fixed, true, {}}};
  for (int step = 1; step <= 3000; ++step) {
    Subject& subject = subjects[step % 2];
    ASSERT_NO_FATAL_FAILURE(InsertOne(subject, RandomKey()));
    ASSERT_NO_FATAL_FAILURE(ExpectSameFind(subject, RandomKey()));
    if (step % 500 == 0) {
      ASSERT_EQ(BrokenStoreRule(), "") << "step " << step;
      ASSERT_EQ(BrokenSwapRecord(), "") << "step " << step;
      for (Subject& s : subjects) ASSERT_NO_FATAL_FAILURE(ExpectSameEntries(s));
    }
  }
}

// Ids inserted and looked up in the order a file holds them (I1, I2, ... sort as I1, I10,
// I100, ..., so the next id mostly stands in the same page as the last or the one after),
// each id twice, as a file that uses an id twice has it, with the look-ups in several orders:
// the search that goes on from the page and entry the last one ended on must land where the
// bisection does, on hits, misses, equal keys, and keys before and behind every entry.
TEST_P(StoreModelTest, LookUpsInTheFilesOrderAgree) {
  StartModelRun();
  VariableStore variable(92, NewTestVariablePage, KeptKeyBytes(), Coder());
  FixedStore fixed(33, NewTestFixedPage, KeptKeyBytes(), Coder());
  Subject subjects[] = {{&variable, false, {}}, {&fixed, true, {}}};
  constexpr int kIds = 2500;
  const auto id = [](int n) { return Cat({"I", std::to_string(n)}); };
  for (int n = 1; n <= kIds; ++n) {
    for (Subject& subject : subjects) {
      ASSERT_NO_FATAL_FAILURE(InsertOne(subject, id(n)));
      if (n % 7 == 0) {
        ASSERT_NO_FATAL_FAILURE(InsertOne(subject, id(n)));
      }
    }
    if (n % 250 == 0) {
      ASSERT_EQ(BrokenStoreRule(), "") << "after id " << n;
    }
  }
  struct Order {
    const char* name;
    std::vector<std::string> keys;
  };
  std::vector<Order> orders = {{"the file's", {}}, {"backwards", {}}, {"each twice", {}},
                               {"with misses", {}}, {"from the ends", {}}};
  for (int n = 1; n <= kIds; ++n) {
    orders[0].keys.push_back(id(n));
    orders[1].keys.push_back(id(kIds + 1 - n));
    orders[2].keys.insert(orders[2].keys.end(), {id(n), id(n)});
    orders[3].keys.insert(orders[3].keys.end(), {id(n), Cat({id(n), "x"}), id(n + kIds)});
    orders[4].keys.insert(orders[4].keys.end(), {id(n), "", "\xff", id(kIds + 1 - n)});
  }
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    for (size_t k = 0; k < order.keys.size(); ++k) {
      for (Subject& subject : subjects) {
        ASSERT_NO_FATAL_FAILURE(ExpectSameFind(subject, order.keys[k]));
      }
      if (k % 500 == 0) {
        ASSERT_EQ(BrokenStoreRule(), "") << "after look-up " << k;
      }
    }
  }
  for (Subject& s : subjects) ASSERT_NO_FATAL_FAILURE(ExpectSameEntries(s));
}

// Each heap size with all of the first and last entries kept, and with their keys alone.
std::vector<ModelRun> ModelRuns() {
  std::vector<ModelRun> runs;
  for (uint32_t heap_bytes : {16u * 1024 * 1024,  // never swaps
                              kDefaultHeapBytes,  // the program's heap
                              96u * 1024,         // a few dozen pages
                              24u * 1024}) {      // a handful of pages
    for (uint16_t kept : {uint16_t{0}, uint16_t{kKeyField}}) {
      for (bool coded : {false, true}) runs.push_back({heap_bytes, kept, coded});
    }
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(HeapSizes, StoreModelTest, ::testing::ValuesIn(ModelRuns()),
                         [](const ::testing::TestParamInfo<ModelRun>& run) {
                           return std::to_string(run.param.heap_bytes / 1024) + "KiB" +
                                  (run.param.kept_key_bytes == 0 ? "" : "_KeysKept") +
                                  (run.param.coded ? "_Coded" : "");
                         });

}  // namespace
}  // namespace morax::store_test

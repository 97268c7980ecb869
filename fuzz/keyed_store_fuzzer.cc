// The keyed store under a heap so small that pages go to KVSWAP.TMP and come back all the
// time: a sequence of inserts into the two stores of the program's kinds (person entries of
// varying length on variable pages, family entries on fixed pages) and look-ups, read from
// the input, checked against a plain model that keeps every entry per key. After every
// look-up and at the end: the presence answers of StoreFind, the key and payload it copies,
// the number of entries, their order by CompareKeys, and the multiset of payloads per key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/indexes.h"
#include "conversion/low_memory.h"
#include "fuzz_scratch.h"
#include "memory/heap.h"
#include "memory/memory_reserve.h"
#include "screen/screen_start.h"
#include "store/block_bitmap.h"
#include "store/keyed_store.h"
#include "store/page_cache.h"
#include "store/store_checker.h"
#include "store/store_page.h"

namespace {

using morax::fuzz::Fail;

// The store's own rules, after every operation.
void CheckStoreRules() {
  const std::string broken = morax::BrokenStoreRule();
  if (!broken.empty()) Fail(broken);
}

// Every record out in the swap file, after every look-up and at the end (reading them all
// after every insert as well would leave time for few inputs).
void CheckSwapRecords() {
  const std::string record = morax::BrokenSwapRecord();
  if (!record.empty()) Fail(record);
}

// Room for a dozen to a score of pages beside the directory nodes and the reserve, so that
// a few hundred entries already swap. Much smaller heaps, or many more entries, end in
// "Minnet fullt" by design: the nodes, which never swap, are spread through the heap as the
// stores grow and cut the free space into holes smaller than a page and the reserve
// (2628 bytes); in the program's 320 KiB heap, with at most 66 nodes, the largest hole
// stays far above that.
constexpr uint32_t kHeapSizes[] = {32 * 1024, 48 * 1024, 64 * 1024};
constexpr size_t kMostInserts = 1500;
constexpr size_t kLongestRun = 64;

// Ids that meet every ordering case of CompareKeys: the empty id, prefixes, bytes above 0x7F,
// ten characters, and longer ones that are cut to the same ten.
const std::vector<std::string> kIds = {
    "",           "1",          "10",         "100",       "2",          "I1",
    "I10",        "I100",       "I11",        "I2",        "I9",         "F1",
    "F10",        "\x8f",       "\x8f\x84",   "\xff",      "a",          "A",
    "0123456789", "012345678",  "0123456789X", "0123456789Y", "ZZZZZZZZZZ", "@",
    " ",          "I1 ",        "\x01",       "I3",        "I4",         "I5",
    "I6",         "I7",
};

// Ids beyond the table are numbered person ids, so that runs of inserts meet many keys.
constexpr size_t kIdCount = 320;
std::string IdFor(size_t n) {
  n %= kIdCount;
  return n < kIds.size() ? kIds[n] : "I" + std::to_string(n);
}

using Model = std::map<std::string, std::multiset<std::string>>;

std::string CutId(const std::string& id) { return id.substr(0, morax::kMaxKeyBytes); }

// A payload that names the insert, so that equal keys keep distinguishable entries; padded
// to the length asked for (0 gives the empty surname).
std::string Payload(size_t serial, size_t length) {
  if (length == 0) return {};
  std::string text = "S" + std::to_string(serial);
  if (text.size() < length) text.resize(length, 'x');
  return text;
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Built as the program builds its indexes, keeping the key field alone of each page's first
// and last entry.
struct Stores {
  Stores()
      : person(sizeof(morax::PersonEntry), morax::NewPersonPage, morax::kKeyFieldBytes),
        family(sizeof(morax::FamilyEntry), morax::NewFamilyPage, morax::kKeyFieldBytes) {}
  morax::VariableStore person;
  morax::FixedStore family;
};

void StartRun(uint32_t heap_bytes) {
  morax::PageCacheReset();
  morax::ResetStoreRegistry();
  morax::HeapStart(heap_bytes);
  morax::MemoryReserveStart();
  morax::InstallLowMemoryHandler(morax::LowMemoryHandler);
  morax::InitBlockBitmap();
  morax::ResetAccessClock();
  morax::SetSwapPath("");
  morax::ScreenStartDetached();
}

void CheckPersonFind(morax::VariableStore& store, const Model& model, const std::string& id) {
  const morax::PersonEntry key = morax::MakePersonEntry(id, {});
  morax::PersonEntry found{};
  const bool present = store.StoreFind(&key, &found, sizeof found);
  const auto it = model.find(CutId(id));
  if (present != (it != model.end())) Fail("StoreFind answers wrongly on the person store");
  if (!present) return;
  if (morax::FieldText(found.key) != CutId(id)) Fail("StoreFind copies another key");
  if (it->second.count(morax::FieldText(found.surname)) == 0) {
    Fail("StoreFind copies a surname never inserted under the key");
  }
}

void CheckFamilyFind(morax::FixedStore& store, const Model& model, const std::string& id) {
  const morax::FamilyEntry key = morax::MakeFamilyEntry(id, {}, {});
  morax::FamilyEntry found{};
  const bool present = store.StoreFind(&key, &found, sizeof found);
  const auto it = model.find(CutId(id));
  if (present != (it != model.end())) Fail("StoreFind answers wrongly on the family store");
  if (!present) return;
  if (morax::FieldText(found.key) != CutId(id)) Fail("StoreFind copies another key");
  const std::string pair = morax::FieldText(found.husband) + "/" + morax::FieldText(found.wife);
  if (it->second.count(pair) == 0) Fail("StoreFind copies a family never inserted under the key");
}

// Walks the store by ordinal; payload_of turns an entry into the model's payload text.
template <class PayloadOf>
void CheckContents(morax::KeyedStore& store, const Model& model, size_t entries,
                   PayloadOf payload_of) {
  if (store.Count() != static_cast<int32_t>(entries)) Fail("the store counts wrongly");
  Model seen;
  std::vector<uint8_t> previous;
  std::vector<uint8_t> entry(sizeof(morax::PersonEntry));
  for (int32_t n = 1; n <= store.Count(); ++n) {
    store.Seek(n);
    std::fill(entry.begin(), entry.end(), 0);
    store.CopyCurrent(entry.data(), entry.size());
    if (!previous.empty() && morax::CompareKeys(previous.data(), entry.data()) > 0) {
      Fail("entries out of key order");
    }
    previous = entry;
    seen[morax::FieldText(entry.data())].insert(payload_of(entry.data()));
  }
  if (seen != model) Fail("the entries per key differ from what was inserted");
}

std::string PersonPayload(const uint8_t* entry) {
  return morax::FieldText(reinterpret_cast<const morax::PersonEntry*>(entry)->surname);
}

std::string FamilyPayload(const uint8_t* entry) {
  const auto* family = reinterpret_cast<const morax::FamilyEntry*>(entry);
  return morax::FieldText(family->husband) + "/" + morax::FieldText(family->wife);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  morax::fuzz::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morax::fuzz::InputScope scope;
  if (size < 1) return 0;
  Reader input(data, size);
  StartRun(kHeapSizes[input.Next() % std::size(kHeapSizes)]);
  std::optional<Stores> stores;
  stores.emplace();

  Model persons;
  Model families;
  size_t person_count = 0;
  size_t family_count = 0;
  size_t serial = 0;
  while (serial < kMostInserts && !input.Done()) {
    const uint8_t op = input.Next();
    const size_t first_id = input.Next();
    if (op % 4 == 3) {
      const std::string id = IdFor(first_id);
      if (op & 4) {
        CheckFamilyFind(stores->family, families, id);
      } else {
        CheckPersonFind(stores->person, persons, id);
      }
      CheckStoreRules();
      CheckSwapRecords();
      continue;
    }
    const size_t run = 1 + input.Next() % kLongestRun;
    for (size_t k = 0; k < run; ++k, ++serial) {
      const std::string id = IdFor(first_id + k);
      if (op % 4 == 2) {
        const std::string husband = "H" + std::to_string(serial);
        const std::string wife = "W" + std::to_string(op);
        const morax::FamilyEntry entry = morax::MakeFamilyEntry(id, husband, wife);
        if (!stores->family.StoreInsert(&entry)) Fail("an insert into a family store refused");
        families[CutId(id)].insert(CutId(husband) + "/" + CutId(wife));
        ++family_count;
        CheckStoreRules();
      } else {
        // Surnames of 0 to 80 characters: entries of 12 to 92 bytes.
        const std::string surname = Payload(serial, (op >> 2) * 80 / 63);
        const morax::PersonEntry entry = morax::MakePersonEntry(id, surname);
        if (!stores->person.StoreInsert(&entry, morax::PersonEntryLength(entry))) {
          Fail("an insert into the person store was refused");
        }
        persons[CutId(id)].insert(surname.substr(0, 80));
        ++person_count;
        CheckStoreRules();
      }
    }
  }

  for (size_t n = 0; n < kIdCount; ++n) {
    const std::string id = IdFor(n);
    CheckPersonFind(stores->person, persons, id);
    CheckFamilyFind(stores->family, families, id);
  }
  CheckSwapRecords();
  CheckContents(stores->person, persons, person_count, PersonPayload);
  CheckContents(stores->family, families, family_count, FamilyPayload);
  stores.reset();
  // Everything the input allocated is given back before the next one, the swap file and the
  // heap's bookkeeping included: libFuzzer runs an input again, with a leak check, whenever it
  // leaves more allocated than it found.
  morax::PageCacheReset();
  morax::HeapStart(0);
  return 0;
}

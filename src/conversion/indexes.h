// The person and family indexes that pass 1 builds and pass 2 reads: person id to surname
// (one entry per NAME line) and family id to husband and wife ids (one entry per family that
// names both), each in a keyed store ordered by CompareKeys.
#ifndef MORAX_CONVERSION_INDEXES_H_
#define MORAX_CONVERSION_INDEXES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "store/store_page.h"

namespace morax {

class VariableStore;
class FixedStore;

constexpr size_t kMaxKeyBytes = 10;

// Length-prefixed texts: a length byte, then the characters.
struct PersonEntry {
  uint8_t key[1 + 10];
  uint8_t surname[1 + 80];
};
static_assert(sizeof(PersonEntry) == 92);

struct FamilyEntry {
  uint8_t key[1 + 10];
  uint8_t husband[1 + 10];
  uint8_t wife[1 + 10];
};
static_assert(sizeof(FamilyEntry) == 33);

// The key field that starts every entry, the only bytes CompareKeys reads: what the indexes
// keep of each page's first and last entry.
constexpr uint16_t kKeyFieldBytes = sizeof(PersonEntry::key);
static_assert(sizeof(FamilyEntry::key) == kKeyFieldBytes);

int16_t CompareKeys(const void* a, const void* b);

// An entry with the id cut to kMaxKeyBytes and the surname to 80 characters; the key's bytes
// behind the id are zero, the surname field's behind its text are left unset (the entry is
// PersonEntryLength bytes long, which ends with the text).
PersonEntry MakePersonEntry(std::string_view id, std::string_view surname);
// The whole key field and the surname with its length byte: what the store keeps.
uint16_t PersonEntryLength(const PersonEntry& entry);
FamilyEntry MakeFamilyEntry(std::string_view id, std::string_view husband,
                            std::string_view wife);
// The text of a length-prefixed field, where it stands or as a copy.
std::string_view FieldView(const uint8_t* field);
std::string FieldText(const uint8_t* field);

// The page kinds of the two stores: 2048-byte pages ordered by CompareKeys.
class PersonPage : public VariablePage {
 public:
  static constexpr int16_t kSlots = 167;
  static constexpr int16_t kDataBytes = 1696;
  PersonPage() : VariablePage(kSlots, kDataBytes) {}
  int16_t Compare(const void* a, const void* b) override { return CompareKeys(a, b); }
};

class FamilyPage : public FixedPage {
 public:
  static constexpr int16_t kEntries = 61;
  FamilyPage() : FixedPage(kEntries, sizeof(FamilyEntry)) {}
  int16_t Compare(const void* a, const void* b) override { return CompareKeys(a, b); }
};

// The page factories: an empty page, or nullptr when the memory reserve refuses 2048 bytes.
StorePage* NewPersonPage();
StorePage* NewFamilyPage();

// Makes both stores empty (PersonIndex first, so FamilyIndex stands first in the store
// registry) and zeroes the three counters. May be called again after the store modules have
// been reset; the stores of the earlier call are then dropped.
void CreateIndexes();
// Drops both stores, with what they hold outside the heap, so that a process that runs many
// conversions (the fuzzer) can give back all a run allocated. REQUIRES: the store modules
// have been reset since the stores were made, so that they touch no page of a heap gone.
void DropIndexes();
// REQUIRES: CreateIndexes has been called, and DropIndexes not since.
VariableStore& PersonIndex();
FixedStore& FamilyIndex();

// Pass-2 look-ups by id (cut to kMaxKeyBytes): the surname of the entry the store's search
// meets first, or the family's entry, with its husband and wife ids; false when there is
// none, and then surname or family is left as it was. The surname is a view of the entry
// where the store holds it, so that it is copied once, into where it is wanted: it stands
// until the person index is next called.
bool FindPerson(std::string_view id, std::string_view& surname);
bool FindFamily(std::string_view id, FamilyEntry& family);

// Pass-1 record handlers: entered on the record's first line, leave the next record's first
// line current.
void CollectPerson();
void CollectFamily();

// The surname of a NAME value: the text between the first "/" and the next (or the end), a
// view into value.
std::string_view SplitName(std::string_view value);

// The run's counts, which CreateIndexes zeroes. Read inline: every extract line counts.
namespace indexes_internal {
extern int32_t persons_read;
extern int32_t families_read;
extern int32_t lines_written;
}  // namespace indexes_internal
inline int32_t& PersonsRead() { return indexes_internal::persons_read; }
inline int32_t& FamiliesRead() { return indexes_internal::families_read; }
inline int32_t& LinesWritten() { return indexes_internal::lines_written; }

}  // namespace morax

#endif  // MORAX_CONVERSION_INDEXES_H_

// The person and family indexes that pass 1 builds and pass 2 reads: person id to surname
// (one entry per NAME line) and family id to husband and wife ids (one entry per family that
// names both), each in a keyed store ordered by CompareKeys.
#ifndef MORAX_CONVERSION_INDEXES_H_
#define MORAX_CONVERSION_INDEXES_H_

#include <cstdint>
#include <string>
#include <string_view>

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

int16_t CompareKeys(const void* a, const void* b);

// Makes both stores empty and zeroes the three counters.
void CreateIndexes();
VariableStore& PersonIndex();
FixedStore& FamilyIndex();

// Pass-1 record handlers: entered on the record's first line, leave the next record's first
// line current.
void CollectPerson();
void CollectFamily();

// The surname of a NAME value: the text between the first "/" and the next (or the end).
std::string SplitName(std::string_view value);

int32_t& PersonsRead();
int32_t& FamiliesRead();
int32_t& LinesWritten();

}  // namespace morax

#endif  // MORAX_CONVERSION_INDEXES_H_

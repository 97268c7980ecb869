#include "conversion/indexes.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "conversion/ged_line.h"
#include "conversion/short_copy.h"
#include "store/keyed_store.h"

namespace morax {

namespace {

constexpr size_t kMaxSurnameBytes = 80;
constexpr size_t kMaxNameBytes = 80;
// The longest person entry: the whole entry with a surname of the longest length.
constexpr uint16_t kPersonMaxEntryBytes = sizeof(PersonEntry);

std::optional<VariableStore> person_index;
std::optional<FixedStore> family_index;

// Writes text, cut to max_bytes, into a field of 1 + max_bytes bytes. Every NAME line fills
// one with a surname of a few bytes whose count varies from one to the next, where the
// library's copy would set up a string move each time.
void SetField(uint8_t* field, size_t max_bytes, std::string_view text) {
  const size_t n = std::min(text.size(), max_bytes);
  field[0] = static_cast<uint8_t>(n);
  CopyShort(reinterpret_cast<char*>(field + 1), text.data(), n);
}

// An id as the stores key it: the key field, with the id cut to kMaxKeyBytes and zeros behind
// it. A look-up searches by it, which is all CompareKeys reads; a record's collect keeps its
// ids in these while the lines after the ones that gave them are read, with no allocation, and
// its entry then takes each whole, by a copy of one fixed size.
class KeyField {
 public:
  KeyField() = default;
  explicit KeyField(std::string_view id) { assign(id); }

  void assign(std::string_view id) {
    static_assert(kMaxKeyBytes <= 16);
    const size_t n = std::min(id.size(), kMaxKeyBytes);
    std::memset(field_, 0, sizeof field_);
    field_[0] = static_cast<uint8_t>(n);
    CopyUpTo16(reinterpret_cast<char*>(field_ + 1), id.data(), n);
  }
  bool empty() const { return field_[0] == 0; }
  const uint8_t* field() const { return field_; }
  // REQUIRES: to is a key field.
  void CopyTo(uint8_t* to) const { std::memcpy(to, field_, sizeof field_); }

 private:
  uint8_t field_[kKeyFieldBytes] = {};
};

PersonEntry PersonEntryFor(const KeyField& id, std::string_view surname) {
  // Pass 1 makes one for every NAME line, and no entry stores the bytes behind its surname
  // (PersonEntryLength ends there), so those are left unset.
  PersonEntry entry;
  id.CopyTo(entry.key);
  SetField(entry.surname, kMaxSurnameBytes, surname);
  return entry;
}

FamilyEntry FamilyEntryFor(const KeyField& id, const KeyField& husband, const KeyField& wife) {
  FamilyEntry entry;
  id.CopyTo(entry.key);
  husband.CopyTo(entry.husband);
  wife.CopyTo(entry.wife);
  return entry;
}

}  // namespace

// The stores search by the keys' codes, so the codes are the order.
static_assert(kMaxKeyBytes == kCodedKeyCharacters);
int16_t CompareKeys(const void* a, const void* b) {
  return CompareCodes(LengthPrefixedKeyCode(a), LengthPrefixedKeyCode(b));
}

PersonEntry MakePersonEntry(std::string_view id, std::string_view surname) {
  return PersonEntryFor(KeyField(id), surname);
}

uint16_t PersonEntryLength(const PersonEntry& entry) {
  return static_cast<uint16_t>(sizeof(entry.key) + 1 + entry.surname[0]);
}

FamilyEntry MakeFamilyEntry(std::string_view id, std::string_view husband,
                            std::string_view wife) {
  return FamilyEntryFor(KeyField(id), KeyField(husband), KeyField(wife));
}

std::string_view FieldView(const uint8_t* field) {
  return {reinterpret_cast<const char*>(field + 1), field[0]};
}

std::string FieldText(const uint8_t* field) { return std::string(FieldView(field)); }

StorePage* NewPersonPage() { return MakeStorePage<PersonPage>(); }
StorePage* NewFamilyPage() { return MakeStorePage<FamilyPage>(); }

void DropIndexes() {
  // Newest first, so that each leaves the front of the registry.
  family_index.reset();
  person_index.reset();
}

void CreateIndexes() {
  DropIndexes();
  person_index.emplace(kPersonMaxEntryBytes, NewPersonPage, kKeyFieldBytes, true);
  family_index.emplace(static_cast<uint16_t>(sizeof(FamilyEntry)), NewFamilyPage, kKeyFieldBytes,
                       true);
  PersonsRead() = 0;
  FamiliesRead() = 0;
  LinesWritten() = 0;
}

VariableStore& PersonIndex() { return *person_index; }
FixedStore& FamilyIndex() { return *family_index; }

bool FindPerson(std::string_view id, std::string_view& surname) {
  const KeyField key(id);
  const uint8_t* entry;
  uint16_t len;
  if (!PersonIndex().FindEntry(key.field(), entry, len)) return false;
  if (len <= kKeyFieldBytes) {
    surname = {};
    return true;
  }
  const uint8_t* field = entry + kKeyFieldBytes;
  const size_t stored = len - kKeyFieldBytes - 1u;
  surname = {reinterpret_cast<const char*>(field + 1), std::min<size_t>(field[0], stored)};
  return true;
}

bool FindFamily(std::string_view id, FamilyEntry& family) {
  const KeyField key(id);
  const uint8_t* entry;
  uint16_t len;
  if (!FamilyIndex().FindEntry(key.field(), entry, len)) return false;
  // Every family is stored whole, so the entry is one copy of a fixed size, straight to where
  // it is wanted; the look-ups of its partners' surnames that follow may move its page.
  if (len == sizeof family) {
    std::memcpy(&family, entry, sizeof family);
  } else {
    family = FamilyEntry{};
    if (len != 0) std::memcpy(&family, entry, std::min<size_t>(len, sizeof family));
  }
  return true;
}

std::string_view SplitName(std::string_view value) {
  const size_t size = std::min(value.size(), kMaxNameBytes);
  if (size == 0) return {};  // an empty view may have no data
  const char* const name = value.data();
  const char* const end = name + size;
  const auto* const first_slash = static_cast<const char*>(std::memchr(name, '/', size));
  if (first_slash == nullptr) return {};
  const char* const surname = first_slash + 1;
  const auto surname_bytes = static_cast<size_t>(end - surname);
  const auto* const second_slash =
      static_cast<const char*>(std::memchr(surname, '/', surname_bytes));
  return {surname, second_slash != nullptr ? static_cast<size_t>(second_slash - surname)
                                           : surname_bytes};
}

// The current line stays one object, which each line read refills.
void CollectPerson() {
  const GedLineRecord& line = GedLine();
  const int16_t record_level = line.level;
  const KeyField id(line.xref_id);
  // The only record loop that asks for the end first: a file that ends inside a person ends
  // the pass there, with no line past the end read.
  if (AtEndOfInput()) return;
  for (;;) {
    // Only the NAME lines count here; the rest need reading only where they log something.
    // At the end of the input nothing is passed (a Ctrl-Z stops the count), so one test of
    // the end a line serves.
    PassQuietLinesWithout(record_level, "NAME");
    if (AtEndOfInput()) return;
    ReadGedLine();
    if (line.level <= record_level) return;
    if (line.tag == "NAME") {
      const PersonEntry entry = PersonEntryFor(id, SplitName(line.value));
      PersonIndex().StoreInsert(&entry, PersonEntryLength(entry));
    }
  }
}

void CollectFamily() {
  const GedLineRecord& line = GedLine();
  const int16_t record_level = line.level;
  const KeyField id(line.xref_id);
  KeyField husband;
  KeyField wife;
  ReadRecordLine(record_level);
  while (line.level > record_level) {
    // A partner line without a pointer (an age under an event, say) names nobody and must
    // not undo one that did.
    if (!line.pointer.empty()) {
      if (line.tag == "HUSB") {
        husband.assign(line.pointer);
      } else if (line.tag == "WIFE") {
        wife.assign(line.pointer);
      }
    }
    ReadRecordLine(record_level);
  }
  if (husband.empty() || wife.empty()) return;
  const FamilyEntry entry = FamilyEntryFor(id, husband, wife);
  FamilyIndex().StoreInsert(&entry);
}

namespace indexes_internal {
int32_t persons_read = 0;
int32_t families_read = 0;
int32_t lines_written = 0;
}  // namespace indexes_internal

}  // namespace morax

#include "conversion/indexes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "conversion/ged_line.h"
#include "store/keyed_store.h"

namespace morax {

namespace {

constexpr size_t kMaxSurnameBytes = 80;
constexpr size_t kMaxNameBytes = 80;
// The longest person entry: the whole entry with a surname of the longest length.
constexpr uint16_t kPersonMaxEntryBytes = sizeof(PersonEntry);

std::optional<VariableStore> person_index;
std::optional<FixedStore> family_index;
int32_t persons_read = 0;
int32_t families_read = 0;
int32_t lines_written = 0;

// Writes text, cut to max_bytes, into a field of 1 + max_bytes bytes.
void SetField(uint8_t* field, size_t max_bytes, std::string_view text) {
  const size_t n = std::min(text.size(), max_bytes);
  field[0] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(field + 1, text.data(), n);  // an empty view may have no data
}

// The text of a length-prefixed field where it stands.
std::string_view FieldView(const uint8_t* field) {
  return {reinterpret_cast<const char*>(field + 1), field[0]};
}

// Bytes at p as one number whose first byte is the highest, so that numbers order as the
// byte texts do.
uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

uint32_t LoadBigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

static_assert(kMaxKeyBytes == 8 + 2, "CompareKeys reads the key as 8 bytes and 2");

// What a look-up searches by: the key field alone, which is all CompareKeys reads.
struct SearchKey {
  uint8_t field[kKeyFieldBytes] = {};
  explicit SearchKey(std::string_view id) { SetField(field, kMaxKeyBytes, id); }
};

}  // namespace

int16_t CompareKeys(const void* a, const void* b) {
  const auto* key_a = static_cast<const uint8_t*>(a);
  const auto* key_b = static_cast<const uint8_t*>(b);
  // Never read past the key field, whatever a length byte claims.
  const size_t length_a = std::min<size_t>(key_a[0], kMaxKeyBytes);
  const size_t length_b = std::min<size_t>(key_b[0], kMaxKeyBytes);
  const size_t common = std::min(length_a, length_b);
  // Every search compares keys many times, so the ten characters are compared as a number of
  // eight bytes and one of two, each cut to the characters both keys have.
  const uint64_t high_mask = common == 0   ? 0
                             : common >= 8 ? ~uint64_t{0}
                                           : ~uint64_t{0} << (64 - 8 * common);
  const uint64_t high_a = LoadBigEndian64(key_a + 1) & high_mask;
  const uint64_t high_b = LoadBigEndian64(key_b + 1) & high_mask;
  if (high_a != high_b) return high_a < high_b ? -1 : 1;
  const uint32_t low_mask = common <= 8 ? 0 : common == 9 ? 0xFF00 : 0xFFFF;
  const uint32_t low_a = LoadBigEndian16(key_a + 9) & low_mask;
  const uint32_t low_b = LoadBigEndian16(key_b + 9) & low_mask;
  if (low_a != low_b) return low_a < low_b ? -1 : 1;
  if (length_a == length_b) return 0;
  return length_a < length_b ? -1 : 1;
}

OrderCode KeyFieldCode(const void* entry) {
  const auto* key = static_cast<const uint8_t*>(entry);
  const size_t length = std::min<size_t>(key[0], kMaxKeyBytes);
  // The characters padded with zeros, then the length: a key whose characters are another's
  // followed by more sorts after it whatever those are, as CompareKeys has it.
  const uint64_t high_mask = length == 0   ? 0
                             : length >= 8 ? ~uint64_t{0}
                                           : ~uint64_t{0} << (64 - 8 * length);
  const uint32_t low_mask = length <= 8 ? 0 : length == 9 ? 0xFF00 : 0xFFFF;
  return OrderCode{LoadBigEndian64(key + 1) & high_mask,
                 uint64_t{LoadBigEndian16(key + 9) & low_mask} << 8 | length};
}

PersonEntry MakePersonEntry(std::string_view id, std::string_view surname) {
  PersonEntry entry{};
  SetField(entry.key, kMaxKeyBytes, id);
  SetField(entry.surname, kMaxSurnameBytes, surname);
  return entry;
}

uint16_t PersonEntryLength(const PersonEntry& entry) {
  return static_cast<uint16_t>(sizeof(entry.key) + 1 + entry.surname[0]);
}

FamilyEntry MakeFamilyEntry(std::string_view id, std::string_view husband,
                            std::string_view wife) {
  FamilyEntry entry{};
  SetField(entry.key, kMaxKeyBytes, id);
  SetField(entry.husband, kMaxKeyBytes, husband);
  SetField(entry.wife, kMaxKeyBytes, wife);
  return entry;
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
  person_index.emplace(kPersonMaxEntryBytes, NewPersonPage, kKeyFieldBytes, KeyFieldCode);
  family_index.emplace(static_cast<uint16_t>(sizeof(FamilyEntry)), NewFamilyPage, kKeyFieldBytes,
                       KeyFieldCode);
  persons_read = 0;
  families_read = 0;
  lines_written = 0;
}

VariableStore& PersonIndex() { return *person_index; }
FixedStore& FamilyIndex() { return *family_index; }

bool FindPerson(std::string_view id, std::string& surname) {
  const SearchKey key(id);
  // Not cleared: the store copies the whole entry, key field, surname length and surname,
  // and nothing behind the surname is read.
  PersonEntry found;
  found.surname[0] = 0;
  if (!PersonIndex().StoreFind(key.field, &found, sizeof found)) return false;
  surname.assign(FieldView(found.surname));
  return true;
}

bool FindFamily(std::string_view id, std::string& husband, std::string& wife) {
  const SearchKey key(id);
  FamilyEntry found{};
  if (!FamilyIndex().StoreFind(key.field, &found, sizeof found)) return false;
  husband.assign(FieldView(found.husband));
  wife.assign(FieldView(found.wife));
  return true;
}

std::string SplitName(std::string_view value) {
  const std::string_view name = value.substr(0, kMaxNameBytes);
  const size_t first_slash = name.find('/');
  if (first_slash == std::string_view::npos) return {};
  const std::string_view rest = name.substr(first_slash + 1);
  return std::string(rest.substr(0, rest.find('/')));
}

void CollectPerson() {
  const int16_t record_level = GedLine().level;
  const std::string id(GedLine().xref_id);
  // The only record loop that asks for the end first: a file that ends inside a person ends
  // the pass there, with no line past the end read.
  while (!AtEndOfInput()) {
    // Only the NAME lines count here; the rest need reading only where they log something.
    PassQuietLinesWithout(record_level, "NAME");
    if (AtEndOfInput()) return;
    ReadGedLine();
    if (GedLine().level <= record_level) return;
    if (GedLine().tag == "NAME") {
      const PersonEntry entry = MakePersonEntry(id, SplitName(GedLine().value));
      PersonIndex().StoreInsert(&entry, PersonEntryLength(entry));
    }
  }
}

void CollectFamily() {
  const int16_t record_level = GedLine().level;
  const std::string id(GedLine().xref_id);
  std::string husband;
  std::string wife;
  ReadRecordLine(record_level);
  while (GedLine().level > record_level) {
    // A partner line without a pointer (an age under an event, say) names nobody and must
    // not undo one that did.
    if (!GedLine().pointer.empty()) {
      if (GedLine().tag == "HUSB") {
        husband = GedLine().pointer.substr(0, kMaxKeyBytes);
      } else if (GedLine().tag == "WIFE") {
        wife = GedLine().pointer.substr(0, kMaxKeyBytes);
      }
    }
    ReadRecordLine(record_level);
  }
  if (husband.empty() || wife.empty()) return;
  const FamilyEntry entry = MakeFamilyEntry(id, husband, wife);
  FamilyIndex().StoreInsert(&entry);
}

int32_t& PersonsRead() { return persons_read; }
int32_t& FamiliesRead() { return families_read; }
int32_t& LinesWritten() { return lines_written; }

}  // namespace morax

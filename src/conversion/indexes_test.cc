#include "conversion/indexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/reader_test_support.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/screen_start.h"
#include "store/keyed_store.h"
#include "store/order_code.h"
#include "store/store_test_support.h"

namespace morax {
namespace {

TEST(SplitNameTest, Surnames) {
  const struct {
    std::string value;
    std::string surname;
  } cases[] = {
      {"Anna /Svensson/", "Svensson"},
      {"Anna /Svensson", "Svensson"},
      {"Anna / Svensson /", " Svensson "},
      {"/Svensson/ Anna", "Svensson"},
      {"Anna //", ""},
      {"Anna", ""},
      {"", ""},
      {"/", ""},
      {"Anna /Svensson/ Berg/", "Svensson"},
      {"Anna /Sv\x84rd/", "Sv\x84rd"},
      {std::string(79, 'x') + "/Berg/", ""},           // only the first 80 characters count
      {std::string(80, 'x') + "/Berg/", ""},
      {std::string(78, 'x') + "/B/", "B"},              // the cut falls on the closing slash
      {"A /" + std::string(100, 'y'), std::string(77, 'y')},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitName(c.value), c.surname) << c.value;
}

TEST(CompareKeysTest, ByteOrderThenLength) {
  const struct {
    std::string a, b;
    int result;
  } cases[] = {
      {"I1", "I1", 0},
      {"", "", 0},
      {"I10", "I9", -1},
      {"I9", "I10", 1},
      {"I9", "i1", -1},     // upper case before lower case
      {"Z", "a", -1},
      {"z", "\x86", -1},    // bytes from 0x80 up sort after ASCII
      {"\x94", "\x86", 1},
      {"I1", "I10", -1},    // a prefix sorts first
      {"I10", "I1", 1},
      {"", "A", -1},
      {"A", "", 1},
      {"F1234567890", "F1234567899", 0},  // both cut to ten characters
      {"I12345678", "I12345679", -1},     // the ninth character decides
      {"I123456789", "I123456788", 1},    // the tenth character decides
      {"I1234567", "I12345678", -1},      // a prefix of eight characters
      {"I12345678", "I123456789", -1},    // a prefix of nine characters
      {std::string("A\0", 2), "A", 1},   // a zero byte still makes the key longer
      {std::string("A\0", 2), "A\x01", -1},
      {std::string("A\0B", 3), std::string("A\0", 2), 1},
  };
  for (const auto& c : cases) {
    const PersonEntry a = MakePersonEntry(c.a, "x");
    const FamilyEntry b = MakeFamilyEntry(c.b, "h", "w");
    EXPECT_EQ(CompareKeys(&a, &b), c.result) << "'" << c.a << "' with '" << c.b << "'";
    EXPECT_EQ(CompareKeys(&b, &a), -c.result) << "'" << c.b << "' with '" << c.a << "'";
  }
}

// Keys of every pair of lengths that differ in one place, with a byte above or below the
// other's (bytes from 0x80 up as well): the first differing character within the shorter
// length decides, otherwise the length does, wherever the two fall in the key.
TEST(CompareKeysTest, EveryLengthAndEveryDecidingPlace) {
  const std::string base = "\x01" "A9z\x7F\x80\x94\xFE" "bC";
  for (size_t length_a = 0; length_a <= kMaxKeyBytes; ++length_a) {
    for (size_t length_b = 0; length_b <= kMaxKeyBytes; ++length_b) {
      for (size_t place = 0; place < kMaxKeyBytes; ++place) {
        for (int step : {-1, 1}) {
          std::string id_b = base;
          id_b[place] = static_cast<char>(id_b[place] + step);
          const PersonEntry a = MakePersonEntry(base.substr(0, length_a), "x");
          const PersonEntry b = MakePersonEntry(id_b.substr(0, length_b), "y");
          const int expected = place < std::min(length_a, length_b) ? -step
                               : length_a == length_b              ? 0
                               : length_a < length_b               ? -1
                                                                   : 1;
          EXPECT_EQ(CompareKeys(&a, &b), expected)
              << "lengths " << length_a << " and " << length_b << ", place " << place;
          // The searches' own compare of an entry with a key's code, which makes the second
          // number only when the first ones are equal.
          EXPECT_EQ(CompareEntryCode(&a, LengthPrefixedKeyCode(&b)), expected)
              << "lengths " << length_a << " and " << length_b << ", place " << place;
        }
      }
    }
  }
}

TEST(CompareKeysTest, IgnoresBytesBehindTheKey) {
  const std::string id = "I123456789";
  for (size_t length = 0; length <= id.size(); ++length) {
    PersonEntry a = MakePersonEntry(id.substr(0, length), "Berg");
    const PersonEntry b = MakePersonEntry(id.substr(0, length), "Alm");
    std::memset(a.key + 1 + length, 'z', sizeof a.key - 1 - length);
    EXPECT_EQ(CompareKeys(&a, &b), 0) << length;
    EXPECT_EQ(CompareKeys(&b, &a), 0) << length;
  }
}

TEST(CompareKeysTest, ALengthByteOverTenReadsTenCharacters) {
  PersonEntry a = MakePersonEntry("I123456789", "Berg");
  const PersonEntry b = MakePersonEntry("I123456789", "Alm");
  a.key[0] = 200;
  EXPECT_EQ(CompareKeys(&a, &b), 0);
  EXPECT_EQ(CompareKeys(&b, &a), 0);
}

TEST(EntryLayoutTest, PersonEntryIsKeyFieldThenSurname) {
  const PersonEntry entry = MakePersonEntry("I123456789012", "Berg");
  EXPECT_EQ(entry.key[0], 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.key + 1), 10), "I123456789");
  const auto* bytes = reinterpret_cast<const uint8_t*>(&entry);
  EXPECT_EQ(bytes[11], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 12), 4), "Berg");
  EXPECT_EQ(PersonEntryLength(entry), 16);
  EXPECT_EQ(PersonEntryLength(MakePersonEntry("I1", "")), 12);
  EXPECT_EQ(PersonEntryLength(MakePersonEntry("I1", std::string(90, 's'))), 92);
  EXPECT_EQ(FieldText(entry.surname), "Berg");
}

TEST(EntryLayoutTest, FamilyEntryHoldsThreeCutIds) {
  const FamilyEntry entry = MakeFamilyEntry("F1", "I12345678901", "I2");
  const auto* bytes = reinterpret_cast<const uint8_t*>(&entry);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[11], 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 12), 10), "I123456789");
  EXPECT_EQ(bytes[22], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 23), 2), "I2");
}

// The fields are filled by copies whose moves depend on the text's length: every length up
// to past the cut, each with distinct bytes so that a move misplaced by one shows.
TEST(EntryLayoutTest, FieldsKeepEveryLengthCutAndKeysZeroPaddedBehind) {
  std::string text;
  for (int i = 0; i < 90; ++i) text += static_cast<char>('!' + i);
  for (size_t length = 0; length <= text.size(); ++length) {
    const std::string_view part = std::string_view(text).substr(0, length);
    const std::string_view id = part.substr(0, std::min<size_t>(length, 12));
    const std::string_view cut_id = id.substr(0, std::min<size_t>(id.size(), kMaxKeyBytes));
    const PersonEntry person = MakePersonEntry(id, part);
    EXPECT_EQ(FieldView(person.key), cut_id) << length;
    EXPECT_EQ(FieldView(person.surname), part.substr(0, std::min<size_t>(length, 80))) << length;
    const FamilyEntry family = MakeFamilyEntry(id, id, id);
    for (const uint8_t* field : {family.key, family.husband, family.wife}) {
      EXPECT_EQ(FieldView(field), cut_id) << length;
    }
    for (size_t at = 1 + cut_id.size(); at < kKeyFieldBytes; ++at) {
      EXPECT_EQ(person.key[at], 0) << length << " at " << at;
      EXPECT_EQ(family.wife[at], 0) << length << " at " << at;
    }
  }
}

TEST(PageKindTest, ParametersFillTheImage) {
  PersonPage person;
  EXPECT_EQ(person.Capacity(), 167);
  EXPECT_EQ(person.ByteCapacity(), 1696);
  EXPECT_EQ(person.EntrySize(), 0);
  EXPECT_EQ(18 + 2 * person.Capacity() + person.ByteCapacity(), kPageBytes);
  FamilyPage family;
  EXPECT_EQ(family.Capacity(), 61);
  EXPECT_EQ(family.EntrySize(), 33);
  EXPECT_EQ(family.ByteCapacity(), 0);
  const PersonEntry lower = MakePersonEntry("I1", "a");
  const PersonEntry upper = MakePersonEntry("I2", "b");
  EXPECT_EQ(person.Compare(&lower, &upper), -1);
  EXPECT_EQ(family.Compare(&upper, &lower), 1);
}

// A fresh heap, bitmap, clock, registry and page cache for each test, then the two indexes.
class IndexesTest : public store_test::StoreRun {
 protected:
  void SetUp() override {
    StoreRun::SetUp();
    CreateIndexes();
  }

  void StartStores(uint32_t heap_bytes = kDefaultHeapBytes) {
    StartRun(heap_bytes);
    CreateIndexes();
  }

  static void AddPerson(const std::string& id, const std::string& surname) {
    const PersonEntry entry = MakePersonEntry(id, surname);
    PersonIndex().StoreInsert(&entry, PersonEntryLength(entry));
  }

  static std::string SurnameOf(const std::string& id) {
    std::string_view surname = "(not found)";
    FindPerson(id, surname);
    return std::string(surname);
  }
};

TEST_F(IndexesTest, RegistryHoldsFamilyIndexThenPersonIndexAfterEveryCreation) {
  for (int round = 0; round < 2; ++round) {
    AddPerson("I1", "Berg");
    ++PersonsRead();
    ++FamiliesRead();
    ++LinesWritten();
    StartStores();
    EXPECT_EQ(StoreRegistry(), &FamilyIndex()) << "round " << round;
    ASSERT_NE(StoreRegistry(), nullptr);
    EXPECT_EQ(StoreRegistry()->registry_next(), &PersonIndex()) << "round " << round;
    EXPECT_EQ(PersonIndex().Count(), 0);
    EXPECT_EQ(FamilyIndex().Count(), 0);
    EXPECT_EQ(PersonsRead(), 0);
    EXPECT_EQ(FamiliesRead(), 0);
    EXPECT_EQ(LinesWritten(), 0);
  }
}

// Equal keys stand side by side in insertion order; the search meets the first of them for
// the smallest key of the store and the last for the largest.
TEST_F(IndexesTest, WhichOfSeveralSurnamesIsFound) {
  AddPerson("I1", "Alm");
  AddPerson("I1", "Berg");
  AddPerson("I2", "Dal");
  AddPerson("I3", "Ek");
  AddPerson("I3", "Fors");
  EXPECT_EQ(PersonIndex().Count(), 5);
  EXPECT_EQ(SurnameOf("I1"), "Alm");
  EXPECT_EQ(SurnameOf("I2"), "Dal");
  EXPECT_EQ(SurnameOf("I3"), "Fors");
  EXPECT_EQ(SurnameOf("I4"), "(not found)");
  EXPECT_EQ(SurnameOf("I"), "(not found)");
}

// The surname is read where the store holds the entry, which ends right behind it.
TEST_F(IndexesTest, SurnamesOfEveryLengthAreFoundWhole) {
  const std::string longest(80, '\x94');
  const struct {
    const char* id;
    std::string surname;
  } people[] = {{"I7", ""}, {"I8", "B"}, {"I9", longest.substr(1)}, {"I10", longest}};
  for (const auto& person : people) AddPerson(person.id, person.surname);
  for (const auto& person : people) EXPECT_EQ(SurnameOf(person.id), person.surname) << person.id;
  EXPECT_EQ(SurnameOf("I1"), "(not found)");
}

TEST_F(IndexesTest, LongIdsShareTheirFirstTenCharacters) {
  AddPerson("I12345678901", "Alm");
  EXPECT_EQ(SurnameOf("I12345678902"), "Alm");
  EXPECT_EQ(SurnameOf("I123456789"), "Alm");
  EXPECT_EQ(SurnameOf("I12345678"), "(not found)");
}

TEST_F(IndexesTest, FamiliesAreFoundByKey) {
  for (const char* id : {"F2", "F10", "F1"}) {
    const FamilyEntry entry = MakeFamilyEntry(id, std::string("H") + id, std::string("W") + id);
    FamilyIndex().StoreInsert(&entry);
  }
  FamilyEntry family;
  ASSERT_TRUE(FindFamily("F10", family));
  EXPECT_EQ(FieldView(family.husband), "HF10");
  EXPECT_EQ(FieldView(family.wife), "WF10");
  EXPECT_FALSE(FindFamily("F3", family));
  EXPECT_EQ(FieldView(family.husband), "HF10");  // left as it was
}

// Enough persons in a scattered order to fill and split many pages, in a heap so small that
// most pages live in the swap file and come back through the page factory.
TEST_F(IndexesTest, ManyPersonsInScatteredOrderAreAllFound) {
  StartStores(64 * 1024);
  constexpr int kPersons = 3000;
  std::vector<std::string> surnames(kPersons);
  for (int i = 0; i < kPersons; ++i) {
    const int n = (i * 7919) % kPersons;
    surnames[n] = std::string(1 + n % 80, static_cast<char>('a' + n % 26));
    AddPerson("I" + std::to_string(n), surnames[n]);
  }
  EXPECT_EQ(PersonIndex().Count(), kPersons);
  EXPECT_TRUE(SwapFileExists());
  for (int n = 0; n < kPersons; ++n) {
    EXPECT_EQ(SurnameOf("I" + std::to_string(n)), surnames[n]) << n;
  }
}

// CollectPerson passes over lines without reading them only where they cannot hold a NAME:
// through buffers too small to look into it reads every line, through the large one it
// passes most. Both must find the same surnames, count the same lines and log the same.
TEST_F(IndexesTest, CollectingPersonsFindsAndLogsAlikeWithAndWithoutPassingLines) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  const std::string deep[] = {
      "1 NAME Karl /Berg/",  "1 SEX M",          "1 BIRT",           "2 DATE 1 JAN 1900",
      "2 PLAC Fal\xE8un",    "2 NAME Per /Dal/", "1 NOTE @N1",       "1 NAME G\xE8oran /\xE8" "Ek/",
      "1 FAMS @F12@",        "3 NOTE a@b",       "1 NAME",           "1 NOTE NAMES /X/",
      "1 NOTE " + std::string(300, 'n'),        "12 NAME /Lang/",   "1 NAME /Alm/ x",
  };
  std::string records;
  for (int i = 0; i < 300; ++i) {
    records += "0 @I" + std::to_string(i) + "@ INDI\r\n";
    for (int j = 0; j <= i % 9; ++j) records += deep[(i * 5 + j) % std::size(deep)] + "\r\n";
  }
  records += "0 TRLR\r\n0 @I300@ INDI\r\n";  // a file that ends inside a person
  for (int j = 0; j < 12; ++j) records += deep[(j * 2 + 1) % std::size(deep)] + "\r\n";
  WriteWholeFile("in.ged", records);
  for (CharSet char_set : {CharSet::kIbmPc, CharSet::kAnsel, CharSet::kUtf8}) {
    auto run = [&](size_t buffer_size) {
      StartStores();
      FirstPassReading pass("in.ged", buffer_size, char_set);
      std::string seen;
      ReadGedLine();
      while (!AtEndOfInput()) {
        if (GedLine().tag == "INDI") {
          CollectPerson();
        } else {
          SkipRecord();
        }
        seen += std::to_string(LineNo()) + "\n";
      }
      const std::string log = pass.Finish();
      PersonIndex().SeekStart();
      while (PersonIndex().Next()) {
        PersonEntry entry{};
        PersonIndex().CopyCurrent(&entry, sizeof entry);
        seen += FieldText(entry.key) + " " + FieldText(entry.surname) + "\n";
      }
      return seen + log;
    };
    const std::string line_by_line = run(7);
    EXPECT_NE(line_by_line.find("I0 Berg"), std::string::npos);
    EXPECT_NE(line_by_line.find("I300 Dal"), std::string::npos);
    EXPECT_EQ(run(6400), line_by_line) << static_cast<int>(char_set);
  }
  CharSetReset();
}

// A converted line holds NAME only where the bytes read do, so the bytes tell which lines
// may be passed: no letter of it comes from another byte.
TEST(NameLinesTest, NoConvertedByteBecomesALetterOfName) {
  const std::string letters = "NAME";
  for (int byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(letters.find(static_cast<char>(AnselCharMap[byte])), std::string::npos) << byte;
  }
  for (const auto& row : AnselPairs) {
    for (uint8_t pc : row) EXPECT_EQ(letters.find(static_cast<char>(pc)), std::string::npos);
  }
}

}  // namespace
}  // namespace morax

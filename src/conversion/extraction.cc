#include "conversion/extraction.h"

#include <array>
#include <cstdint>

#include "conversion/dates.h"
#include "conversion/ged_line.h"
#include "conversion/indexes.h"
#include "platform/output_file.h"

namespace morax {

namespace {

constexpr size_t kMaxFieldTextBytes = 80;
constexpr size_t kYearBytes = 4;
constexpr char kSeparator = '\x04';
constexpr std::string_view kLineEnd = "\r\n";
// What stands in a field for a byte that would break the line into other fields or lines.
constexpr char kReplacement = '*';

constexpr std::array<std::string_view, 27> kEventTags = {
    "ADOP", "BAPM", "BARM", "BASM", "BIRT", "BURI", "CENS", "CHR",  "CONF",
    "DEAT", "DIV",  "EMIG", "EVEN", "EXCO", "FCOM", "GRAD", "IMMI", "MARB",
    "MARC", "MARD", "MARL", "MARR", "MARS", "NATU", "PVMG", "RETI", "STIL",
};

// The texts of a line are kept as they go into it, each byte that would break the line
// replaced: an event's place serves up to two lines, a record's surnames each of its events
// and the member number every line of the run.
struct ExtractionState {
  OutputFile* extract_file = nullptr;
  std::string line_end;  // the last separator, the member number and the line end
  std::string first_surname;
  std::string second_surname;
  std::string event_date;
  std::string event_place;
  std::string line;  // the extract line being built
};
ExtractionState state;

// A tag of up to four bytes as one number: its bytes and its length, so that no two texts
// share a number. Every event tag has three or four letters.
constexpr uint64_t ShortTagCode(std::string_view tag) {
  uint64_t code = tag.size();
  for (size_t i = 0; i < tag.size(); ++i) code |= uint64_t{static_cast<uint8_t>(tag[i])} << (8 * i + 8);
  return code;
}

// Every line of a person or family asks whether its tag is an event tag, so the codes stand
// in a table of 64 places by a hash of the code, each after the places of the codes before it
// with the same hash; a tag is then one or two comparisons.
constexpr size_t kEventTagPlaces = 64;
constexpr size_t EventTagPlace(uint64_t code) {
  return static_cast<size_t>((code * 0x9E3779B97F4A7C15ULL) >> 58);
}
constexpr std::array<uint64_t, kEventTagPlaces> kEventTagTable = [] {
  std::array<uint64_t, kEventTagPlaces> table{};  // 0 is no tag's code: every code has a length
  for (std::string_view tag : kEventTags) {
    const uint64_t code = ShortTagCode(tag);
    size_t place = EventTagPlace(code);
    while (table[place] != 0) place = (place + 1) % kEventTagPlaces;
    table[place] = code;
  }
  return table;
}();

bool IsEventTag() {
  const std::string_view tag = GedLine().tag;
  if (tag.size() < 3 || tag.size() > 4) return false;
  const uint64_t code = ShortTagCode(tag);
  for (size_t place = EventTagPlace(code); kEventTagTable[place] != 0;
       place = (place + 1) % kEventTagPlaces) {
    if (kEventTagTable[place] == code) return true;
  }
  return false;
}

// Makes a text fit to stand as a field: the line keeps exactly four fields and one line end.
void KeepToField(std::string& text) {
  for (char& c : text) {
    if (c == kSeparator || c == '\r' || c == '\n') c = kReplacement;
  }
}

void WriteExtractLine(const std::string& surname) {
  if (surname.empty()) return;
  // One text for all lines of the run, so that a line costs no allocation.
  std::string& line = state.line;
  line.assign(surname);
  line.push_back(kSeparator);
  line.append(state.event_place);
  line.push_back(kSeparator);
  line.append(state.event_date, 0, kYearBytes);
  line.append(state.line_end);
  state.extract_file->Write(line);
  ++LinesWritten();
}

// Only DATE and PLAC right below the event count; the last good DATE and the last PLAC win.
void ReadEventDetails() {
  const int16_t event_level = GedLine().level;
  state.event_date.clear();
  state.event_place.clear();
  ReadRecordLine(event_level);
  while (GedLine().level > event_level) {
    if (GedLine().level == event_level + 1) {
      if (GedLine().tag == "DATE") {
        ConvertDate(state.event_date);
      } else if (GedLine().tag == "PLAC") {
        state.event_place.assign(GedLine().value.substr(0, kMaxFieldTextBytes));
        KeepToField(state.event_place);
      }
    }
    ReadRecordLine(event_level);
  }
}

void HandleEvent() {
  ReadEventDetails();
  if (state.event_date.size() < kYearBytes) return;
  WriteExtractLine(state.first_surname);
  WriteExtractLine(state.second_surname);
}

// The surname of a partner, empty when there is no partner or none is found.
void SetPartnerSurname(const std::string& person_id, std::string& surname) {
  if (person_id.empty() || !FindPerson(person_id, surname)) surname.clear();
  KeepToField(surname);
}

}  // namespace

void StartExtraction(OutputFile& extract_file, std::string_view member_number) {
  state = ExtractionState{};
  state.extract_file = &extract_file;
  std::string member(member_number.substr(0, kMaxFieldTextBytes));
  KeepToField(member);
  state.line_end.push_back(kSeparator);
  state.line_end.append(member);
  state.line_end.append(kLineEnd);
}

void ExtractPerson() {
  const int16_t record_level = GedLine().level;
  if (!FindPerson(GedLine().xref_id, state.first_surname)) {
    SkipRecord();
    return;
  }
  KeepToField(state.first_surname);
  state.second_surname.clear();
  ++PersonsRead();
  ReadRecordLine(record_level);
  // Deeper event tags belong to attributes or citations, not to the person.
  while (GedLine().level > record_level) {
    if (GedLine().level == record_level + 1 && IsEventTag()) {
      HandleEvent();
    } else {
      ReadRecordLine(record_level);
    }
  }
}

void ExtractFamily() {
  const int16_t record_level = GedLine().level;
  std::string husband;
  std::string wife;
  if (!FindFamily(GedLine().xref_id, husband, wife)) {
    SkipRecord();
    return;
  }
  SetPartnerSurname(husband, state.first_surname);
  SetPartnerSurname(wife, state.second_surname);
  ++FamiliesRead();
  ReadRecordLine(record_level);
  // In a family an event tag starts an event at any depth.
  while (GedLine().level > record_level) {
    if (IsEventTag()) {
      HandleEvent();
    } else {
      ReadRecordLine(record_level);
    }
  }
}

}  // namespace morax

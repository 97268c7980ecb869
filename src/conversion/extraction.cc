#include "conversion/extraction.h"

#include <array>

#include "conversion/dates.h"
#include "conversion/ged_line.h"
#include "conversion/indexes.h"
#include "screen/program_file.h"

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

struct ExtractionState {
  ProgramFile* extract_file = nullptr;
  std::string member_number;
  std::string first_surname;
  std::string second_surname;
  std::string event_date;
  std::string event_place;
};
ExtractionState state;

bool IsEventTag() {
  for (std::string_view tag : kEventTags) {
    if (GedLine().tag == tag) return true;
  }
  return false;
}

// Appends a field so that the line keeps exactly four fields and one line end.
void AppendField(std::string& line, std::string_view field) {
  for (char c : field) {
    line.push_back(c == kSeparator || c == '\r' || c == '\n' ? kReplacement : c);
  }
}

void WriteExtractLine(const std::string& surname) {
  if (surname.empty()) return;
  std::string line;
  AppendField(line, surname);
  line.push_back(kSeparator);
  AppendField(line, state.event_place);
  line.push_back(kSeparator);
  line.append(state.event_date, 0, kYearBytes);
  line.push_back(kSeparator);
  AppendField(line, state.member_number);
  line.append(kLineEnd);
  state.extract_file->Write(line);
  ++LinesWritten();
}

// Only DATE and PLAC right below the event count; the last good DATE and the last PLAC win.
void ReadEventDetails() {
  const int event_level = GedLine().level;
  state.event_date.clear();
  state.event_place.clear();
  ReadGedLine();
  while (GedLine().level > event_level) {
    if (GedLine().level == event_level + 1) {
      if (GedLine().tag == "DATE") {
        ConvertDate(state.event_date);
      } else if (GedLine().tag == "PLAC") {
        state.event_place = GedLine().value.substr(0, kMaxFieldTextBytes);
      }
    }
    ReadGedLine();
  }
}

void HandleEvent() {
  ReadEventDetails();
  if (state.event_date.size() < kYearBytes) return;
  WriteExtractLine(state.first_surname);
  WriteExtractLine(state.second_surname);
}

std::string FoundSurname(const std::string& person_id) {
  std::string surname;
  if (person_id.empty() || !FindPerson(person_id, surname)) return {};
  return surname;
}

}  // namespace

void StartExtraction(ProgramFile& extract_file, std::string_view member_number) {
  state = ExtractionState{};
  state.extract_file = &extract_file;
  state.member_number = std::string(member_number.substr(0, kMaxFieldTextBytes));
}

void ExtractPerson() {
  const int record_level = GedLine().level;
  std::string surname;
  if (!FindPerson(GedLine().xref_id, surname)) {
    SkipRecord();
    return;
  }
  state.first_surname = surname;
  state.second_surname.clear();
  ++PersonsRead();
  ReadGedLine();
  // Deeper event tags belong to attributes or citations, not to the person.
  while (GedLine().level > record_level) {
    if (GedLine().level == record_level + 1 && IsEventTag()) {
      HandleEvent();
    } else {
      ReadGedLine();
    }
  }
}

void ExtractFamily() {
  const int record_level = GedLine().level;
  std::string husband;
  std::string wife;
  if (!FindFamily(GedLine().xref_id, husband, wife)) {
    SkipRecord();
    return;
  }
  state.first_surname = FoundSurname(husband);
  state.second_surname = FoundSurname(wife);
  ++FamiliesRead();
  ReadGedLine();
  // In a family an event tag starts an event at any depth.
  while (GedLine().level > record_level) {
    if (IsEventTag()) {
      HandleEvent();
    } else {
      ReadGedLine();
    }
  }
}

}  // namespace morax

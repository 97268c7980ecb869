#include "conversion/extraction.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "conversion/dates.h"
#include "conversion/event_tags.h"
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

// The texts of a line are kept as they go into it, each byte that would break the line
// replaced: an event's place serves up to two lines, a record's surnames each of its events
// and the member number every line of the run.
struct ExtractionState {
  OutputFile* extract_file = nullptr;
  std::string line_end;  // the last separator, the member number and the line end
  std::string first_surname;
  std::string second_surname;
  DateDigits event_date;
  std::string event_place;
  // What follows the surname on each line of the event: a separator, the place, a separator,
  // the year and line_end (at most 80 characters each of place and member number); made once
  // for the event's one or two lines.
  std::array<char, 256> event_tail;
  size_t event_tail_size = 0;
};
ExtractionState state;

// Makes a text fit to stand as a field: the line keeps exactly four fields and one line end.
void KeepToField(std::string& text) {
  const auto mend = [](char& c) {
    if (c == kSeparator || c == '\r' || c == '\n') c = kReplacement;
  };
  // The bytes to mend are all below 14 and seldom in a text, so eight bytes at a time are
  // passed over when none of them is that low (a borrow from the subtraction of 14 from
  // each byte reaches its top bit exactly when some byte is lower).
  constexpr uint64_t kEachByte = 0x0101010101010101ULL;
  constexpr uint64_t kLowestKept = 14;
  static_assert(kSeparator < kLowestKept && '\r' < kLowestKept && '\n' < kLowestKept);
  const auto any_low = [&](const char* eight_bytes) {
    uint64_t eight;
    std::memcpy(&eight, eight_bytes, sizeof eight);
    return ((eight - kEachByte * kLowestKept) & ~eight & kEachByte * 0x80) != 0;
  };
  const size_t size = text.size();
  if (size < 8) {
    // Padded with bytes that need no mending, so that the end is found without a loop.
    char eight[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    if (size > 0) std::memcpy(eight, text.data(), size);
    if (any_low(eight)) {
      for (char& c : text) mend(c);
    }
    return;
  }
  const auto mend_eight = [&](size_t at) {
    if (any_low(text.data() + at)) {
      for (size_t j = at; j < at + 8; ++j) mend(text[j]);
    }
  };
  for (size_t at = 0; at + 8 < size; at += 8) mend_eight(at);
  // The last eight may overlap the eight before them; mending twice changes nothing.
  mend_eight(size - 8);
}

// Appends text at out, answering where it ends.
char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

void MakeEventTail() {
  const std::string_view year = state.event_date.text().substr(0, kYearBytes);
  static_assert(kMaxFieldTextBytes * 2 + kYearBytes + 3 + kLineEnd.size() <=
                sizeof(ExtractionState::event_tail));
  char* out = state.event_tail.data();
  *out++ = kSeparator;
  out = Put(out, state.event_place);
  *out++ = kSeparator;
  out = Put(out, year);
  out = Put(out, state.line_end);
  state.event_tail_size = static_cast<size_t>(out - state.event_tail.data());
}

// The line is built where the extract's buffer will hold it, as one write of it would put
// it there.
void WriteExtractLine(const std::string& surname) {
  if (surname.empty()) return;
  const std::string_view tail(state.event_tail.data(), state.event_tail_size);
  const size_t size = surname.size() + tail.size();
  if (size > OutputFile::kBufferBytes) {
    state.extract_file->Write(surname + std::string(tail));
  } else {
    char* out = state.extract_file->Reserve(size);
    std::memcpy(out, surname.data(), surname.size());
    std::memcpy(out + surname.size(), tail.data(), tail.size());
    state.extract_file->Commit(size);
  }
  ++LinesWritten();
}

// Only DATE and PLAC right below the event count; the last good DATE and the last PLAC win.
// The current line stays one object, which each line read refills.
void ReadEventDetails() {
  const GedLineRecord& line = GedLine();
  const int16_t event_level = line.level;
  state.event_date.clear();
  state.event_place.clear();
  ReadRecordLine(event_level);
  while (line.level > event_level) {
    if (line.level == event_level + 1) {
      if (line.tag == "DATE") {
        ConvertDate(state.event_date);
      } else if (line.tag == "PLAC") {
        state.event_place.assign(line.value.substr(0, kMaxFieldTextBytes));
        KeepToField(state.event_place);
      }
    }
    ReadRecordLine(event_level);
  }
}

void HandleEvent() {
  ReadEventDetails();
  if (state.event_date.size() < kYearBytes) return;
  MakeEventTail();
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
  const GedLineRecord& line = GedLine();
  const int16_t record_level = line.level;
  if (!FindPerson(line.xref_id, state.first_surname)) {
    SkipRecord();
    return;
  }
  KeepToField(state.first_surname);
  state.second_surname.clear();
  ++PersonsRead();
  ReadRecordLine(record_level);
  // Deeper event tags belong to attributes or citations, not to the person.
  while (line.level > record_level) {
    if (line.level == record_level + 1 && IsEventTag(line.tag)) {
      HandleEvent();
    } else {
      ReadRecordLine(record_level);
    }
  }
}

void ExtractFamily() {
  const GedLineRecord& line = GedLine();
  const int16_t record_level = line.level;
  std::string husband;
  std::string wife;
  if (!FindFamily(line.xref_id, husband, wife)) {
    SkipRecord();
    return;
  }
  SetPartnerSurname(husband, state.first_surname);
  SetPartnerSurname(wife, state.second_surname);
  ++FamiliesRead();
  ReadRecordLine(record_level);
  // In a family an event tag starts an event at any depth.
  while (line.level > record_level) {
    if (IsEventTag(line.tag)) {
      HandleEvent();
    } else {
      ReadRecordLine(record_level);
    }
  }
}

}  // namespace morax

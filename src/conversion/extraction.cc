#include "conversion/extraction.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/dates.h"
#include "conversion/event_tags.h"
#include "conversion/extract_field.h"
#include "conversion/ged_line.h"
#include "conversion/indexes.h"
#include "platform/output_file.h"

namespace morax {

namespace {

constexpr size_t kYearBytes = 4;
constexpr std::string_view kLineEnd = "\r\n";

// The texts of a line are kept as they go into it, each byte that would break the line
// replaced: an event's place serves up to two lines, a record's surnames each of its events
// and the member number every line of the run.
struct ExtractionState {
  OutputFile* extract_file = nullptr;
  ExtractField member_number;
  ExtractField first_surname;
  ExtractField second_surname;
  DateDigits event_date;
  ExtractField event_place;
};
ExtractionState state;

// A line is built where it goes, in the extract's buffer, each field copied with room behind
// it that the next part overwrites: surname, separator, place, separator, year, separator,
// member number, line end. The room is asked for whole, whatever the line's length.
constexpr size_t kLineRoomBytes =
    3 * ExtractField::kRoomBytes + 3 + kYearBytes + kLineEnd.size();
static_assert(kLineRoomBytes <= OutputFile::kBufferBytes);

// The line's size. REQUIRES: kLineRoomBytes bytes at line; the event's date has its year.
[[gnu::always_inline]] inline size_t BuildExtractLine(const ExtractField& surname,
                                                     char* const line) {
  char* out = surname.CopyTo(line);
  *out++ = kFieldSeparator;
  out = state.event_place.CopyTo(out);
  *out++ = kFieldSeparator;
  std::memcpy(out, state.event_date.digits, kYearBytes);
  out += kYearBytes;
  *out++ = kFieldSeparator;
  out = state.member_number.CopyTo(out);
  std::memcpy(out, kLineEnd.data(), kLineEnd.size());
  out += kLineEnd.size();
  return static_cast<size_t>(out - line);
}

// Near the buffer's end the line is built apart and asked room for by its own size, so that
// the buffer is written out where a line no longer fits, not where a longest might not.
[[gnu::noinline]] void WriteExtractLineApart(const ExtractField& surname) {
  char line[kLineRoomBytes];
  const size_t size = BuildExtractLine(surname, line);
  std::memcpy(state.extract_file->Reserve(size), line, size);
  state.extract_file->Commit(size);
}

// REQUIRES: the event's date has its year.
void WriteExtractLine(const ExtractField& surname) {
  if (surname.empty()) return;
  OutputFile& file = *state.extract_file;
  if (char* const room = file.ReserveInBuffer(kLineRoomBytes)) {
    file.Commit(BuildExtractLine(surname, room));
  } else {
    WriteExtractLineApart(surname);
  }
  ++LinesWritten();
}

// The surname the store holds for a person id as a field, empty when it holds none.
void KeepSurname(std::string_view person_id, ExtractField& surname) {
  std::string_view found;
  if (person_id.empty() || !FindPerson(person_id, found)) {
    surname.clear();
    return;
  }
  surname.assign(found);
  KeepToField(surname);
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
        state.event_place.assign(line.value);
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

}  // namespace

void StartExtraction(OutputFile& extract_file, std::string_view member_number) {
  state = ExtractionState{};
  state.extract_file = &extract_file;
  state.member_number.assign(member_number);
  KeepToField(state.member_number);
}

void ExtractPerson() {
  const GedLineRecord& line = GedLine();
  const int16_t record_level = line.level;
  std::string_view found;
  if (!FindPerson(line.xref_id, found)) {
    SkipRecord();
    return;
  }
  state.first_surname.assign(found);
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
  FamilyEntry family;
  if (!FindFamily(line.xref_id, family)) {
    SkipRecord();
    return;
  }
  KeepSurname(FieldView(family.husband), state.first_surname);
  KeepSurname(FieldView(family.wife), state.second_surname);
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

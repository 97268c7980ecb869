#include "conversion/header.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/run_log.h"

namespace morax {

namespace {

constexpr std::string_view kHeaderFound = "\"Header\" p\x86tr\x84" "ffad";
constexpr std::string_view kSubmitterFound = "\"Submitter\" p\x86tr\x84" "ffad";
constexpr std::string_view kUnknownCharSet = "Ok\x84nd teckenupps\x84ttning";
constexpr std::string_view kNoCharSet =
    "Ingen teckenupps\x84ttning (CHAR) angiven, tecken konverteras ej";

// A record line after the first, as tag, colon, blank and value; the log cuts it to 80.
void EchoCurrentLine() {
  const GedLineRecord& line = GedLine();
  std::string echo;
  echo.reserve(line.tag.size() + 2 + line.value.size());
  echo += line.tag;
  echo += ": ";
  echo += line.value;
  LogText(echo);
}

struct CharSetName {
  std::string_view name;
  CharSet char_set;
};

// The CHAR values understood, compared exactly on the trimmed value. Exporting programs name
// UTF-8 and Windows-1252 (and its subset ISO-8859-1) in several ways.
constexpr CharSetName kCharSetNames[] = {
    {"ANSEL", CharSet::kAnsel},      {"IBMPC", CharSet::kIbmPc},
    {"ASCII", CharSet::kAscii},      {"UTF-8", CharSet::kUtf8},
    {"UTF8", CharSet::kUtf8},        {"UNICODE", CharSet::kUtf8},
    {"ANSI", CharSet::kAnsi},        {"WINDOWS-1252", CharSet::kAnsi},
    {"CP1252", CharSet::kAnsi},      {"ISO-8859-1", CharSet::kAnsi},
    {"ISO8859-1", CharSet::kAnsi},   {"LATIN1", CharSet::kAnsi},
};

bool NamedCharSet(std::string_view value, CharSet& char_set) {
  for (const CharSetName& entry : kCharSetNames) {
    if (value == entry.name) {
      char_set = entry.char_set;
      return true;
    }
  }
  return false;
}

// A GEDCOM 7 file has no CHAR line and is UTF-8 by definition; it says so with a VERS line
// right under GEDC. (A VERS under SOUR is the exporting program's version.)
bool DeclaresGedcom7(int16_t previous_level, bool previous_was_gedc, const GedLineRecord& line) {
  return previous_was_gedc && line.level == previous_level + 1 && line.tag == "VERS" &&
         line.value.starts_with("7.");
}

}  // namespace

void ReadHeader() {
  LogText("");
  LogText(kHeaderFound);
  // The line after HEAD is still read under the character set in force before this header;
  // the header then decides anew, from UTF-8 when the input began with a byte-order mark.
  ReadGedLine();
  SetCharSet(HeaderStartCharSet());
  int16_t previous_level = 0;
  bool previous_was_gedc = false;
  while (GedLine().level != 0) {
    if (CurrentCharSet() == CharSet::kNone &&
        DeclaresGedcom7(previous_level, previous_was_gedc, GedLine())) {
      SetCharSet(CharSet::kUtf8);
    }
    previous_level = GedLine().level;
    previous_was_gedc = GedLine().tag == "GEDC";
    if (GedLine().tag == "CHAR") {
      CharSet named;
      if (NamedCharSet(GedLine().value, named)) {
        SetCharSet(named);
      } else {
        LogLine(kUnknownCharSet);
      }
    }
    EchoCurrentLine();
    ReadGedLine();
  }
  if (CurrentCharSet() == CharSet::kNone) LogText(kNoCharSet);
}

void ReadSubmitter() {
  LogText("");
  LogText(kSubmitterFound);
  ReadGedLine();
  while (GedLine().level != 0) {
    EchoCurrentLine();
    ReadGedLine();
  }
}

}  // namespace morax

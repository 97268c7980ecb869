#include "conversion/header.h"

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

// The character set a CHAR value names, compared exactly on the trimmed value.
bool NamedCharSet(std::string_view value, CharSet& char_set) {
  if (value == "ANSEL") {
    char_set = CharSet::kAnsel;
  } else if (value == "IBMPC") {
    char_set = CharSet::kIbmPc;
  } else if (value == "ASCII") {
    char_set = CharSet::kAscii;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void ReadHeader() {
  LogText("");
  LogText(kHeaderFound);
  // The line after HEAD is still read under the character set in force before this header;
  // the header then decides anew.
  ReadGedLine();
  SetCharSet(CharSet::kNone);
  while (GedLine().level != 0) {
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

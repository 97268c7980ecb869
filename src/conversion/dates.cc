#include "conversion/dates.h"

#include <array>

#include "conversion/ged_line.h"
#include "conversion/read_number.h"

namespace morax {

namespace {

constexpr size_t kMaxDateBytes = 80;
constexpr char kBlank = ' ';
constexpr std::string_view kUnknownDateMessage = "\"Ok\x84nt datumformat\"";

// Every qualifier and month name has three letters, and each DATE value of an event asks for
// them, so words of three bytes are compared as numbers rather than as texts.
constexpr uint32_t WordCode(std::string_view word) {
  return static_cast<uint32_t>(static_cast<uint8_t>(word[0]) |
                               static_cast<uint8_t>(word[1]) << 8 |
                               static_cast<uint8_t>(word[2]) << 16);
}

constexpr std::array<uint32_t, 4> kDateQualifiers = {WordCode("ABT"), WordCode("BEF"),
                                                     WordCode("AFT"), WordCode("EST")};

// Each month in its three accepted forms: upper case, capitalised, lower case.
struct MonthName {
  uint32_t upper, capitalised, lower;
};
constexpr MonthName Month(std::string_view upper, std::string_view capitalised,
                          std::string_view lower) {
  return MonthName{WordCode(upper), WordCode(capitalised), WordCode(lower)};
}
constexpr std::array<MonthName, 12> kMonthNames = {{
    Month("JAN", "Jan", "jan"), Month("FEB", "Feb", "feb"), Month("MAR", "Mar", "mar"),
    Month("APR", "Apr", "apr"), Month("MAY", "May", "may"), Month("JUN", "Jun", "jun"),
    Month("JUL", "Jul", "jul"), Month("AUG", "Aug", "aug"), Month("SEP", "Sep", "sep"),
    Month("OCT", "Oct", "oct"), Month("NOV", "Nov", "nov"), Month("DEC", "Dec", "dec"),
}};

void RemoveLeadingBlanks(std::string_view& text) {
  while (!text.empty() && text.front() == kBlank) text.remove_prefix(1);
}

// Where the first blank stands, the text's size when there is none. A date's words are a few
// characters each, which a plain loop passes faster than a call of the library's search.
size_t FirstBlank(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] != kBlank) ++i;
  return i;
}

bool IsQualifier(std::string_view word) {
  if (word.size() != 3) return false;
  const uint32_t code = WordCode(word);
  for (uint32_t qualifier : kDateQualifiers) {
    if (code == qualifier) return true;
  }
  return false;
}

bool StartsDay(char c) { return (c >= '0' && c <= '9') || c == '?' || c == '.'; }

// The day number, 0 for a day not given; nothing when the text is no day.
std::optional<int> DayNumber(std::string_view day_text) {
  if (day_text == "??" || day_text == "..") return 0;
  const std::optional<int32_t> day = ReadNumber(day_text);
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  return *day;
}

// The month number, 0 for a month not given; nothing when the text is no month.
std::optional<int> MonthNumber(std::string_view month_text) {
  if (month_text.size() != 3) return std::nullopt;
  if (month_text == "???" || month_text == "...") return 0;
  const uint32_t code = WordCode(month_text);
  // Setting the bit that tells lower from upper case in each byte gives the lower-case form
  // of any accepted form, so one name in twelve is compared before the forms are.
  constexpr uint32_t kLowerCaseBits = 0x202020;
  const uint32_t folded = code | kLowerCaseBits;
  for (size_t i = 0; i < kMonthNames.size(); ++i) {
    const MonthName& month = kMonthNames[i];
    if (folded != month.lower) continue;
    if (code == month.upper || code == month.capitalised || code == month.lower) {
      return static_cast<int>(i) + 1;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// A year text is four characters that read as a number. A minus sign is refused: four digits
// cannot show a year before the year 0, and the register has no use for one.
std::optional<int> YearNumber(std::string_view year_text) {
  if (year_text.size() != 4) return std::nullopt;
  for (char c : year_text) {
    if (c == '-') return std::nullopt;
  }
  const std::optional<int32_t> year = ReadNumber(year_text);
  if (!year) return std::nullopt;
  return *year;
}

// value in two digits, a leading zero when it has one. REQUIRES: 0 <= value < 100.
void WriteTwoDigits(int value, char* out) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

bool DateFromValue(std::string_view value, DateDigits& date) {
  std::string_view text = value.substr(0, kMaxDateBytes);
  RemoveLeadingBlanks(text);
  int day = 0;
  int month = 0;
  // Where the first word of what is left ends: at the text's end when it is the last word.
  size_t blank = FirstBlank(text);
  std::string_view year_text = text;
  if (blank < text.size()) {
    if (IsQualifier(text.substr(0, blank))) {
      text.remove_prefix(blank + 1);
      RemoveLeadingBlanks(text);
      blank = FirstBlank(text);
    }
    year_text = text;
  }
  if (blank < text.size()) {
    if (StartsDay(text.front())) {
      const std::optional<int> day_number = DayNumber(text.substr(0, blank));
      if (!day_number) return false;
      day = *day_number;
      text.remove_prefix(blank + 1);
      RemoveLeadingBlanks(text);
      blank = FirstBlank(text);
      if (blank == text.size()) return false;  // a day needs a month and a year after it
    }
    const std::optional<int> month_number = MonthNumber(text.substr(0, blank));
    if (!month_number) return false;
    month = *month_number;
    year_text = text.substr(blank + 1);  // further blanks belong to the year
  }
  const std::optional<int> year = YearNumber(year_text);
  if (!year) return false;
  // Four digits for the year, two each for month and day, all with leading zeros. Four
  // characters read as a number without a minus sign come to at most 9999.
  WriteTwoDigits(*year / 100, date.digits);
  WriteTwoDigits(*year % 100, date.digits + 2);
  date.size = 4;
  if (month != 0 || day != 0) {
    WriteTwoDigits(month, date.digits + 4);
    WriteTwoDigits(day, date.digits + 6);
    date.size = 8;
  }
  return true;
}

std::optional<std::string> DateFromValue(std::string_view value) {
  DateDigits date;
  if (!DateFromValue(value, date)) return std::nullopt;
  return std::string(date.text());
}

void ConvertDate(std::string& event_date) {
  DateDigits date;
  if (DateFromValue(GedLine().value, date)) {
    event_date.assign(date.text());
  } else {
    LogLine(kUnknownDateMessage);
  }
}

}  // namespace morax

#include "conversion/dates.h"

#include <array>

#include "conversion/ged_line.h"
#include "conversion/read_number.h"

namespace morax {

namespace {

constexpr size_t kMaxDateBytes = 80;
constexpr char kBlank = ' ';
constexpr std::string_view kUnknownDateMessage = "\"Ok\x84nt datumformat\"";

constexpr std::array<std::string_view, 4> kDateQualifiers = {"ABT", "BEF", "AFT", "EST"};

struct MonthName {
  std::string_view upper, capitalised, lower;
  int number;
};
constexpr std::array<MonthName, 12> kMonthNames = {{
    {"JAN", "Jan", "jan", 1},  {"FEB", "Feb", "feb", 2},  {"MAR", "Mar", "mar", 3},
    {"APR", "Apr", "apr", 4},  {"MAY", "May", "may", 5},  {"JUN", "Jun", "jun", 6},
    {"JUL", "Jul", "jul", 7},  {"AUG", "Aug", "aug", 8},  {"SEP", "Sep", "sep", 9},
    {"OCT", "Oct", "oct", 10}, {"NOV", "Nov", "nov", 11}, {"DEC", "Dec", "dec", 12},
}};

void RemoveLeadingBlanks(std::string_view& text) {
  while (!text.empty() && text.front() == kBlank) text.remove_prefix(1);
}

// The text before the first blank; the whole text when there is none.
std::string_view FirstWord(std::string_view text) {
  return text.substr(0, text.find(kBlank));
}

bool HasBlank(std::string_view text) { return text.find(kBlank) != std::string_view::npos; }

bool IsQualifier(std::string_view word) {
  for (std::string_view qualifier : kDateQualifiers) {
    if (word == qualifier) return true;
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
  if (month_text == "???" || month_text == "...") return 0;
  for (const MonthName& month : kMonthNames) {
    if (month_text == month.upper || month_text == month.capitalised ||
        month_text == month.lower) {
      return month.number;
    }
  }
  return std::nullopt;
}

// A year text is four characters that read as a number. A minus sign is refused: four digits
// cannot show a year before the year 0, and the register has no use for one.
std::optional<int> YearNumber(std::string_view year_text) {
  if (year_text.size() != 4 || year_text.find('-') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<int32_t> year = ReadNumber(year_text);
  if (!year) return std::nullopt;
  return *year;
}

// The last `digits` decimal digits of a number below 10^digits, with leading zeros.
std::string Digits(int number, int digits) {
  std::string text(digits, '0');
  for (int i = digits - 1; i >= 0 && number > 0; --i, number /= 10) {
    text[i] = static_cast<char>('0' + number % 10);
  }
  return text;
}

}  // namespace

std::optional<std::string> DateFromValue(std::string_view value) {
  std::string_view text = value.substr(0, kMaxDateBytes);
  RemoveLeadingBlanks(text);
  int day = 0;
  int month = 0;
  std::string_view year_text = text;
  if (HasBlank(text)) {
    if (IsQualifier(FirstWord(text))) {
      text.remove_prefix(FirstWord(text).size() + 1);
      RemoveLeadingBlanks(text);
    }
    year_text = text;
  }
  if (HasBlank(text)) {
    if (StartsDay(text.front())) {
      const std::optional<int> day_number = DayNumber(FirstWord(text));
      if (!day_number) return std::nullopt;
      day = *day_number;
      text.remove_prefix(FirstWord(text).size() + 1);
      RemoveLeadingBlanks(text);
      if (!HasBlank(text)) return std::nullopt;  // a day needs a month and a year after it
    }
    const std::string_view month_text = FirstWord(text);
    const std::optional<int> month_number = MonthNumber(month_text);
    if (!month_number) return std::nullopt;
    month = *month_number;
    year_text = text.substr(month_text.size() + 1);  // further blanks belong to the year
  }
  const std::optional<int> year = YearNumber(year_text);
  if (!year) return std::nullopt;
  std::string date = Digits(*year, 4);
  if (month != 0 || day != 0) date += Digits(month, 2) + Digits(day, 2);
  return date;
}

void ConvertDate(std::string& event_date) {
  std::optional<std::string> date = DateFromValue(GedLine().value);
  if (date) {
    event_date = std::move(*date);
  } else {
    LogLine(kUnknownDateMessage);
  }
}

}  // namespace morax

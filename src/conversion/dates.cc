#include "conversion/dates.h"

#include <array>
#include <bit>
#include <cstring>

#include "conversion/eight_bytes.h"
#include "conversion/ged_line.h"
#include "conversion/read_number.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

constexpr size_t kMaxDateBytes = 80;
constexpr size_t kYearBytes = 4;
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

// A qualifier with the blank after it, as four bytes read at once: each of the four at a place
// of its own by a hash, so that telling one is a single comparison, which a qualifier as
// likely as not in front of a date does not make the processor guess.
constexpr uint32_t kBlankAfterWord = uint32_t{static_cast<uint8_t>(kBlank)} << 24;
constexpr size_t QualifierPlace(uint32_t four) {
  return static_cast<size_t>(static_cast<uint32_t>(four * 0x9E3779E5u) >> 30);
}
constexpr std::array<uint32_t, 4> kQualifierTable = [] {
  std::array<uint32_t, 4> table{};
  for (uint32_t qualifier : kDateQualifiers) {
    table[QualifierPlace(qualifier | kBlankAfterWord)] = qualifier | kBlankAfterWord;
  }
  return table;
}();
static_assert([] {
  for (uint32_t qualifier : kDateQualifiers) {
    if (kQualifierTable[QualifierPlace(qualifier | kBlankAfterWord)] !=
        (qualifier | kBlankAfterWord)) {
      return false;
    }
  }
  return true;
}(), "two qualifiers share a place");

// Four bytes as one number, the first lowest. REQUIRES: four bytes at p.
uint32_t FourBytesAt(const char* p) {
  uint32_t four;
  std::memcpy(&four, p, sizeof four);
  if constexpr (std::endian::native == std::endian::big) four = __builtin_bswap32(four);
  return four;
}

// Whether four bytes (the first lowest) are a qualifier and a blank.
bool IsQualifierAndBlank(uint32_t four) { return kQualifierTable[QualifierPlace(four)] == four; }

// Each month in its three accepted forms: upper case, capitalised, lower case.
constexpr std::array<std::array<std::string_view, 3>, 12> kMonthNames = {{
    {"JAN", "Jan", "jan"}, {"FEB", "Feb", "feb"}, {"MAR", "Mar", "mar"},
    {"APR", "Apr", "apr"}, {"MAY", "May", "may"}, {"JUN", "Jun", "jun"},
    {"JUL", "Jul", "jul"}, {"AUG", "Aug", "aug"}, {"SEP", "Sep", "sep"},
    {"OCT", "Oct", "oct"}, {"NOV", "Nov", "nov"}, {"DEC", "Dec", "dec"},
}};
// The month not given, after a day.
constexpr std::array<std::string_view, 2> kUnknownMonths = {"???", "..."};

// Every word that stands for a month, 38 of them, is found by one look-up: its code at a place
// of 64 by a hash whose multiplier gives each word a place of its own. A place holds the
// word's code and, in the top byte, its month (0 for a month not given). A place no word
// has holds a word of another place, which no code looked up there can equal.
constexpr size_t kMonthWordPlaces = 64;
constexpr size_t MonthWordPlace(uint32_t code) {
  return static_cast<size_t>(static_cast<uint32_t>(code * 0xD4705AEFu) >> 26);
}
constexpr uint32_t kWordCodeBits = 0xFFFFFF;
constexpr int kMonthShift = 24;

template <typename Visit>
constexpr void ForEachMonthWord(Visit visit) {
  for (size_t i = 0; i < kMonthNames.size(); ++i) {
    for (std::string_view name : kMonthNames[i]) visit(WordCode(name), static_cast<int>(i) + 1);
  }
  for (std::string_view unknown : kUnknownMonths) visit(WordCode(unknown), 0);
}

constexpr std::array<uint32_t, kMonthWordPlaces> kMonthWordTable = [] {
  std::array<uint32_t, kMonthWordPlaces> table{};
  std::array<bool, kMonthWordPlaces> taken{};
  uint32_t any_word = 0;
  ForEachMonthWord([&](uint32_t code, int month) {
    const uint32_t entry = code | static_cast<uint32_t>(month) << kMonthShift;
    table[MonthWordPlace(code)] = entry;
    taken[MonthWordPlace(code)] = true;
    any_word = entry;
  });
  for (size_t place = 0; place < kMonthWordPlaces; ++place) {
    if (!taken[place]) table[place] = any_word;
  }
  return table;
}();
static_assert([] {
  bool each_in_its_place = true;
  ForEachMonthWord([&](uint32_t code, int month) {
    const uint32_t entry = code | static_cast<uint32_t>(month) << kMonthShift;
    if (kMonthWordTable[MonthWordPlace(code)] != entry) each_in_its_place = false;
  });
  return each_in_its_place;
}(), "two month words share a place");

// The month of a word of three bytes by its code, 0 for a month not given, -1 for no month.
int MonthOfWord(uint32_t code) {
  const uint32_t entry = kMonthWordTable[MonthWordPlace(code)];
  if ((entry & kWordCodeBits) != code) return -1;
  return static_cast<int>(entry >> kMonthShift);
}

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
  return word.size() == 3 && IsQualifierAndBlank(WordCode(word) | kBlankAfterWord);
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
  const int month = MonthOfWord(WordCode(month_text));
  if (month < 0) return std::nullopt;
  return month;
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether four bytes (as a number, in any order) are decimal digits: each byte's high half is 3
// and adding 6 to its low half carries out of it only from 10 on.
bool AreFourDigits(uint32_t four) {
  constexpr uint32_t kHighHalves = 0xF0F0F0F0;
  constexpr uint32_t kDigitHighHalves = 0x30303030;
  return (four & kHighHalves) == kDigitHighHalves &&
         ((four + 0x06060606) & kHighHalves) == kDigitHighHalves;
}

bool AreFourDigits(const char* p) {
  uint32_t four;
  std::memcpy(&four, p, sizeof four);
  return AreFourDigits(four);
}

// The day of two bytes at p: from 1 to 31, 0 for a day not given ("??" or ".."), -1 for any
// other two bytes.
int TwoByteDay(const char* p) {
  if ((p[0] == '?' && p[1] == '?') || (p[0] == '.' && p[1] == '.')) return 0;
  if (!IsDigit(p[0]) || !IsDigit(p[1])) return -1;
  const int day = (p[0] - '0') * 10 + (p[1] - '0');
  return day >= 1 && day <= 31 ? day : -1;
}

// Nearly every DATE value of an event is a year, a month and year, or a day, month and year,
// with one blank between the words and one qualifier or none in front ("1850", "ABT MAR 1850",
// "12 Mar 1850", ".. ??? 1850"), which this decides from the value's size and a few of its
// bytes. It only ever accepts, and then with the answer of the general reading: a value it
// does not take goes on to that, which also tells the faults.
bool DateOfCommonForm(std::string_view text, DateDigits& date) {
  constexpr size_t kQualifierAndBlank = 4;
  constexpr size_t kMonthAndYear = 8;  // "MMM YYYY"
  if (text.size() >= kMonthAndYear && IsQualifierAndBlank(FourBytesAt(text.data()))) {
    text.remove_prefix(kQualifierAndBlank);
  }
  const char* const p = text.data();
  if (text.size() == kYearBytes) {
    if (!AreFourDigits(p)) return false;
    std::memcpy(date.digits, p, kYearBytes);
    date.length = kYearBytes;
    return true;
  }
  // The month and year are the last eight bytes, after "D " or "DD " or nothing.
  const size_t day_bytes = text.size() - kMonthAndYear;
  if (text.size() < kMonthAndYear || day_bytes == 1 || day_bytes > 3) return false;
  const uint64_t month_and_year = EightBytesAt(p + day_bytes);
  const auto month_and_blank = static_cast<uint32_t>(month_and_year);
  const auto year = static_cast<uint32_t>(month_and_year >> 32);
  if ((month_and_blank & ~kWordCodeBits) != kBlankAfterWord || !AreFourDigits(year)) {
    return false;
  }
  const int month = MonthOfWord(month_and_blank & kWordCodeBits);
  if (month < 0) return false;
  int day = 0;
  if (day_bytes == 0) {
    // "???" or "..." first starts a day, and that day has no month after it.
    if (month == 0) return false;
  } else if (day_bytes == 2) {
    if (p[0] < '1' || p[0] > '9' || p[1] != kBlank) return false;
    day = p[0] - '0';
  } else {
    day = p[2] == kBlank ? TwoByteDay(p) : -1;
    if (day < 0) return false;
  }
  std::memcpy(date.digits, p + day_bytes + kMonthAndYear - kYearBytes, kYearBytes);
  date.length = kYearBytes;
  if (month != 0 || day != 0) {
    WriteTwoDigits(static_cast<uint32_t>(month), date.digits + 4);
    WriteTwoDigits(static_cast<uint32_t>(day), date.digits + 6);
    date.length = 8;
  }
  return true;
}

}  // namespace

bool DateFromValue(std::string_view value, DateDigits& date) {
  return DateOfCommonForm(value, date) || DateFromValueInFull(value, date);
}

bool DateFromValueInFull(std::string_view value, DateDigits& date) {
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
  WriteTwoDigits(static_cast<uint32_t>(*year / 100), date.digits);
  WriteTwoDigits(static_cast<uint32_t>(*year % 100), date.digits + 2);
  date.length = 4;
  if (month != 0 || day != 0) {
    WriteTwoDigits(static_cast<uint32_t>(month), date.digits + 4);
    WriteTwoDigits(static_cast<uint32_t>(day), date.digits + 6);
    date.length = 8;
  }
  return true;
}

std::optional<std::string> DateFromValue(std::string_view value) {
  DateDigits date;
  if (!DateFromValue(value, date)) return std::nullopt;
  return std::string(date.text());
}

void ConvertDate(DateDigits& event_date) {
  if (!DateFromValue(GedLine().value, event_date)) LogLine(kUnknownDateMessage);
}

}  // namespace morax

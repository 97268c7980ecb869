// The program's one decimal conversion, shared by the boxes, the key reader's memory figures,
// the low-memory report, the run-time error report, the screen dump and the terminal's escape
// sequences. (A date's eight digits are written as pairs where the date is made.)
#ifndef MORAX_TEXT_INT_TO_STR_H_
#define MORAX_TEXT_INT_TO_STR_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace morax {

// Room for the decimal text of any int32_t: a sign and ten digits.
constexpr size_t kDecimalCapacity = 11;

// The length of the text IntToStr gives.
size_t DecimalLength(int32_t value);
// That text, written to out; answers its length. Allocates nothing, so a signal handler may
// use it. The bytes of out after the text may be written over. REQUIRES: out has room for
// kDecimalCapacity characters.
size_t WriteDecimal(int32_t value, char* out);

// Decimal text without leading blanks, zeros or plus sign; "-" before negative values.
std::string IntToStr(int32_t value);

// The same, right-aligned in a field of width characters filled on the left with fill; a
// longer text keeps all its characters.
std::string IntToStr(int32_t value, int width, char fill = ' ');

}  // namespace morax

#endif  // MORAX_TEXT_INT_TO_STR_H_

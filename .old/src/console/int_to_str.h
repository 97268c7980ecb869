// The program's one decimal conversion, shared by the boxes, the key reader's memory figures,
// the low-memory report and the dates.
#ifndef MORAX_CONSOLE_INT_TO_STR_H_
#define MORAX_CONSOLE_INT_TO_STR_H_

#include <cstdint>
#include <string>

namespace morax {

// Decimal text without leading blanks, zeros or plus sign; "-" before negative values.
std::string IntToStr(int32_t value);

}  // namespace morax

#endif  // MORAX_CONSOLE_INT_TO_STR_H_

// The program's one way of reading a number from a text (level numbers, days, years): leading
// blanks skipped, an optional "+" or "-", then decimal digits or "$" and hexadecimal digits,
// and nothing after them.
#ifndef MORAX_CONVERSION_READ_NUMBER_H_
#define MORAX_CONVERSION_READ_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace morax {

// Nothing when the text is not such a number, or its value does not fit in 32 bits.
std::optional<int32_t> ReadNumber(std::string_view text);

}  // namespace morax

#endif  // MORAX_CONVERSION_READ_NUMBER_H_

// UTF-8 and Windows-1252 lines to the PC code page (code page 437). The text is decoded
// (strictly, for UTF-8: each maximal ill-formed subpart becomes one U+FFFD), combining marks
// are joined to the letter before them where the two compose, and every character becomes
// its PC byte, a near form from a small table ("Ø" gives "Ö", "—" gives "-"), the PC form of
// the start of its decomposition ("Ș" gives "S"), or "?". The result is cut to 255 bytes.
#ifndef MORAX_CONVERSION_UNICODE_TO_PC_H_
#define MORAX_CONVERSION_UNICODE_TO_PC_H_

#include <string>
#include <string_view>

namespace morax {

// What a line's conversion met; each is one log entry for the line.
struct UnicodeFaults {
  bool bad_encoding = false;  // a U+FFFD, from decoding or in the text itself
  bool unmapped = false;      // a character with no PC form became "?"
};

// cut_short: the line was cut at its 255th byte when read, so a sequence left incomplete at
// its very end is the cut's doing and is dropped without a fault.
// REQUIRES: line does not lie in pc_text.
void Utf8ToPc(std::string_view line, bool cut_short, std::string& pc_text,
              UnicodeFaults& faults);
// REQUIRES: line does not lie in pc_text.
void Windows1252ToPc(std::string_view line, std::string& pc_text, UnicodeFaults& faults);

}  // namespace morax

#endif  // MORAX_CONVERSION_UNICODE_TO_PC_H_

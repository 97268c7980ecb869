// Code page 437 as the PC screen shows it: every byte is a glyph, the control codes
// included, and each glyph has one Unicode character that a terminal can draw.
#ifndef MORAX_SCREEN_CP437_H_
#define MORAX_SCREEN_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace morax {

// The Unicode character of a screen cell holding the byte (0x00 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// The byte that shows the character, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t character);

// Appends the UTF-8 form of the character.
void AppendUtf8(char32_t character, std::string* out);

// Decodes one UTF-8 character at the start of text; answers its length, or 0 when the bytes
// there are not a whole, well-formed character.
size_t DecodeUtf8(std::string_view text, char32_t* character);
// The length of the UTF-8 character that the byte starts, 0 when it starts none.
size_t Utf8Length(uint8_t lead);

// The UTF-8 form of a code page 437 text, each byte as its glyph.
std::string Cp437ToUtf8(std::string_view text);

// The same, but a line feed stays a line feed: for plain lines of output.
std::string Cp437LinesToUtf8(std::string_view text);

// A name as given by the system (normally UTF-8) in code page 437 for the screen: valid
// UTF-8 characters become their byte, or '?' when there is none; other bytes stay as they are.
std::string Utf8ToCp437(std::string_view text);

}  // namespace morax

#endif  // MORAX_SCREEN_CP437_H_

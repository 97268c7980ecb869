// UTF-8 and the UTF-16 of the Windows API: the program keeps names and texts in UTF-8 and
// converts at the calls that take or give wide strings. Ill-formed input becomes U+FFFD.
#ifndef MORAX_PLATFORM_WIN32_WIDE_TEXT_H_
#define MORAX_PLATFORM_WIN32_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace morax {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace morax

#endif  // MORAX_PLATFORM_WIN32_WIDE_TEXT_H_

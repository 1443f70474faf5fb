/* SPDX-License-Identifier: MIT */
// Windows-1251, the code page of every text in the records, the tables and
// the parameter files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torsvit {

// Each byte as its character in UTF-8. The one unassigned byte (0x98) is
// given as U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// The Windows-1251 bytes of a UTF-8 text; nullopt when the text is not
// valid UTF-8 or holds a character that the code page lacks.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// The UTF-8 sequence that starts at text[i], i moved past it; nullopt when
// it is malformed (cut short, overlong, a surrogate or beyond U+10FFFF).
// i < text.size() on entry.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i);

// The Unicode code point of one Windows-1251 byte (U+FFFD for 0x98).
char32_t Cp1251CodePoint(unsigned char byte);

}  // namespace torsvit

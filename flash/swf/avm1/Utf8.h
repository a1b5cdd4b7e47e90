// Text as scripts see it: a string is a sequence of characters, one per code point of its UTF-8
// bytes, and a byte that starts no valid sequence (a stray continuation byte, a truncated or
// overlong sequence, an encoded surrogate) is a character of its own. Case mapping of characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace swf::avm1::utf8 {

// The characters of S. A byte B that is no character of valid UTF-8 becomes 0xDC00 + B, a lone
// surrogate that valid UTF-8 never decodes to, so that Encode gives back the original bytes.
std::u32string Decode(std::string_view S);
// The bytes of characters as Decode gives them; any other surrogate becomes U+FFFD.
std::string Encode(std::u32string_view S);
void Append(std::string& Out, char32_t C);

// Text of SWF 5 and earlier, in the Windows Western code page (1252), as UTF-8. The five bytes
// 1252 leaves undefined stay the control characters of the same number.
std::string FromCodePage(std::string_view Bytes);
// The code page's byte for C; '?' for a character it has none for.
uint8_t ToCodePage(char32_t C);

// The number of characters of S.
size_t Length(std::string_view S);

// What charCodeAt reports for a character: its code point, or the byte it stands for.
uint32_t CodeOf(char32_t C);

// Simple one-to-one case mapping for Latin, Greek, Cyrillic, Armenian and full-width Latin;
// other characters map to themselves.
char32_t ToLower(char32_t C);
char32_t ToUpper(char32_t C);
// S with every character lower-cased: names of SWF 6 and earlier compare in this form.
std::string FoldCase(std::string_view S);

}  // namespace swf::avm1::utf8

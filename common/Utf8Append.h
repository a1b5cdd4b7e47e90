// One code point appended to a UTF-8 string; surrogates and values past U+10FFFF become U+FFFD.
#pragma once

#include <string>

inline void AppendUtf8(std::string& Out, char32_t C)
{
    if ((C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF)
        C = 0xFFFD;
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

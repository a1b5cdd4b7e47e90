/*
 * Converts between UTF-8 byte strings and code point strings so that no byte is lost: a byte that
 * starts no valid sequence decodes to RawBase plus the byte, and Append writes such a code point
 * back as that single byte. SequenceAt is the one validator behind Decode and Length, so Length
 * counts exactly the characters Decode produces. ToLower and ToUpper map case through small tables
 * checked in a fixed order, FoldCase builds on ToLower, and FromCodePage and ToCodePage translate
 * Windows-1252 bytes through CodePageHigh.
 */
#include "Utf8.h"

#include <algorithm>

#include "Utf8Append.h"

namespace swf::avm1::utf8 {

namespace {

// A failing byte is always 0x80 or above, so it lands in U+DC80..U+DCFF, e.g. 0xFF becomes U+DCFF;
// SequenceAt rejects encoded surrogates, so valid input never decodes into this range.
constexpr char32_t RawBase = 0xDC00;

bool Continuation(uint8_t B) { return (B & 0xC0) == 0x80; }

// The length of the valid sequence at S[I] and its code point; 0 when none starts there.
size_t SequenceAt(std::string_view S, size_t I, char32_t& C)
{
    const uint8_t B0 = uint8_t(S[I]);
    if (B0 < 0x80) {
        C = B0;
        return 1;
    }
    size_t N;
    uint8_t Lo = 0x80, Hi = 0xBF;  // bounds of the second byte
    if (B0 >= 0xC2 && B0 <= 0xDF) {
        N = 2;
    } else if (B0 >= 0xE0 && B0 <= 0xEF) {
        N = 3;
        if (B0 == 0xE0)
            Lo = 0xA0;  // overlong
        else if (B0 == 0xED)
            Hi = 0x9F;  // surrogates
    } else if (B0 >= 0xF0 && B0 <= 0xF4) {
        N = 4;
        if (B0 == 0xF0)
            Lo = 0x90;
        else if (B0 == 0xF4)
            Hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is invalid; the caller must pass I < S.size().
    if (I + N > S.size())
        return 0;
    const uint8_t B1 = uint8_t(S[I + 1]);
    // Narrowing the second byte's bounds rejects overlong forms, surrogates and code points above
    // U+10FFFF at once, so the later bytes only need to be continuations.
    if (B1 < Lo || B1 > Hi)
        return 0;
    // 0x7F >> N keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four; e.g. C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
    char32_t V = B0 & (0x7F >> N);
    for (size_t K = 1; K < N; ++K) {
        const uint8_t B = uint8_t(S[I + K]);
        if (!Continuation(B))
            return 0;
        V = (V << 6) | (B & 0x3F);
    }
    C = V;
    return N;
}

}  // namespace

std::u32string Decode(std::string_view S)
{
    std::u32string Out;
    Out.reserve(S.size());
    for (size_t I = 0; I < S.size();) {
        char32_t C;
        size_t N = SequenceAt(S, I, C);
        if (N == 0) {
            // Only one byte is consumed on failure, so the next byte is tried again as a lead: E2
            // 28 gives U+DCE2 and then '('.
            Out += char32_t(RawBase + uint8_t(S[I]));
            ++I;
        } else {
            Out += C;
            I += N;
        }
    }
    return Out;
}

void Append(std::string& Out, char32_t C)
{
    // Code points in the raw range are written back as the original byte, not encoded as UTF-8.
    if (C >= RawBase + 0x80 && C <= RawBase + 0xFF) {
        Out += char(C - RawBase);
        return;
    }
    AppendUtf8(Out, C);
}

std::string Encode(std::u32string_view S)
{
    std::string Out;
    Out.reserve(S.size());
    for (char32_t C : S)
        Append(Out, C);
    return Out;
}

size_t Length(std::string_view S)
{
    size_t Count = 0;
    for (size_t I = 0; I < S.size(); ++Count) {
        char32_t C;
        size_t N = SequenceAt(S, I, C);
        // Each invalid byte counts as one character, matching Decode.
        I += N ? N : 1;
    }
    return Count;
}

uint32_t CodeOf(char32_t C)
{
    // A raw byte reports its own value, so a lone 0xFF byte has code 255.
    return C >= RawBase + 0x80 && C <= RawBase + 0xFF ? uint32_t(C - RawBase) : uint32_t(C);
}

namespace {

// A block where upper and lower case alternate: the even code point is upper case when EvenUpper.
struct Alternating {
    char32_t First, Last;
    bool EvenUpper;
};
constexpr Alternating Pairs[] = {
    {0x0100, 0x012F, true}, {0x0132, 0x0137, true}, {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x01CD, 0x01DC, false}, {0x01DE, 0x01EF, true}, {0x01F8, 0x021F, true}, {0x0222, 0x0233, true},
    {0x03D8, 0x03EF, true}, {0x0460, 0x0481, true}, {0x048A, 0x04BF, true}, {0x04C1, 0x04CE, false},
    {0x04D0, 0x052F, true}, {0x1E00, 0x1E95, true}, {0x1EA0, 0x1EFF, true},
};

// A block of lower case letters at a fixed distance above their upper case ones.
struct Shifted {
    char32_t UpperFirst, UpperLast;
    char32_t Delta;
};
constexpr Shifted Blocks[] = {
    {0x0041, 0x005A, 0x20},  {0x00C0, 0x00D6, 0x20}, {0x00D8, 0x00DE, 0x20}, {0x0391, 0x03A1, 0x20},
    {0x03A3, 0x03AB, 0x20},  {0x0388, 0x038A, 0x25}, {0x038E, 0x038F, 0x3F}, {0x0410, 0x042F, 0x20},
    {0x0400, 0x040F, 0x50},  {0x0531, 0x0556, 0x30}, {0xFF21, 0xFF3A, 0x20},
};

// Single pairs outside the blocks above.
struct Single {
    char32_t Upper, Lower;
};
constexpr Single Singles[] = {
    {0x0178, 0x00FF}, {0x0386, 0x03AC}, {0x038C, 0x03CC},
};

// Digraphs with upper, title and lower case in a row (DŽ Dž dž).
constexpr char32_t Digraphs[] = {0x01C4, 0x01C7, 0x01CA, 0x01F1};

}  // namespace

char32_t ToLower(char32_t C)
{
    // The first match wins; for each digraph D is upper, D+1 title and D+2 lower case, so 0x01C5
    // becomes 0x01C6.
    for (char32_t D : Digraphs)
        if (C == D || C == D + 1)
            return D + 2;
    for (const Shifted& B : Blocks)
        if (C >= B.UpperFirst && C <= B.UpperLast)
            return C + B.Delta;
    // Parity picks the upper case member: 0x0100 is even and EvenUpper, so it becomes 0x0101.
    for (const Alternating& P : Pairs)
        if (C >= P.First && C <= P.Last && ((C % 2 == 0) == P.EvenUpper))
            return C + 1;
    for (const Single& S : Singles)
        if (C == S.Upper)
            return S.Lower;
    if (C == 0x0130)
        return 'i';
    return C;
}

char32_t ToUpper(char32_t C)
{
    for (char32_t D : Digraphs)
        if (C == D + 1 || C == D + 2)
            return D;
    // Lower case letters are found in the block's range moved up by Delta: 'a' (0x61) becomes
    // 0x41.
    for (const Shifted& B : Blocks)
        if (C >= B.UpperFirst + B.Delta && C <= B.UpperLast + B.Delta)
            return C - B.Delta;
    for (const Alternating& P : Pairs)
        if (C >= P.First && C <= P.Last && ((C % 2 == 0) != P.EvenUpper))
            return C - 1;
    for (const Single& S : Singles)
        if (C == S.Lower)
            return S.Upper;
    if (C == 0x0131 || C == 0x017F)
        return C == 0x0131 ? 'I' : 'S';
    if (C == 0x03C2)
        return 0x03A3;  // final sigma
    return C;
}

std::string FoldCase(std::string_view S)
{
    // Pure ASCII only needs A to Z folded, which gives what ToLower would, without decoding.
    if (std::all_of(S.begin(), S.end(), [](char C) { return uint8_t(C) < 0x80; })) {
        std::string Out(S);
        for (char& C : Out)
            if (C >= 'A' && C <= 'Z')
                C = char(C - 'A' + 'a');
        return Out;
    }
    std::u32string Chars = Decode(S);
    for (char32_t& C : Chars)
        C = ToLower(C);
    return Encode(Chars);
}

namespace {

// Where 1252 differs from ISO-8859-1 (0x80-0x9F).
constexpr char16_t CodePageHigh[32] = {
    0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160, 0x2039, 0x152, 0x8D,  0x17D, 0x8F,
    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D,  0x17E, 0x178,
};

}  // namespace

std::string FromCodePage(std::string_view Bytes)
{
    std::string Out;
    Out.reserve(Bytes.size());
    for (char C : Bytes) {
        const uint8_t B = uint8_t(C);
        // Only 0x80..0x9F differ from ISO-8859-1; every other byte is the code point of the same
        // value.
        Append(Out, B >= 0x80 && B < 0xA0 ? char32_t(CodePageHigh[B - 0x80]) : char32_t(B));
    }
    return Out;
}

uint8_t ToCodePage(char32_t C)
{
    // Code points neither in those ranges nor in the table become '?'.
    if (C < 0x80 || (C >= 0xA0 && C < 0x100))
        return uint8_t(C);
    for (int I = 0; I < 32; ++I)
        if (CodePageHigh[I] == C)
            return uint8_t(0x80 + I);
    return '?';
}

}  // namespace swf::avm1::utf8

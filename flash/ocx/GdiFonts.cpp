/*
 * Maps a family name and style to a font through the GDI font mapper on one memory DC, and hands
 * the selected font's whole file (or whole collection, with the face's index) to FreeType-based
 * text code as FontData. Select creates and selects an HFONT, checks the reported face name and
 * any needed character, and caches the result per face and style in FFaces. Read caches file bytes
 * in FFiles under a key built from size and a hash, so names that lead to one file share one
 * buffer. Find and Fallback take the recursive mutex; Select, Read and Candidates use the shared
 * DC and its cache maps, so they rely on the caller holding that lock.
 */
#include "GdiFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cwctype>

#include "WinText.h"

namespace flashocx {

namespace {

using swf::text::FontData;

// Packs four characters with the first in the low byte, the form GetFontData takes for a table
// tag: 'name' gives 0x656D616E.
constexpr DWORD Tag(char A, char B, char C, char D)
{
    return DWORD(uint8_t(A)) | DWORD(uint8_t(B)) << 8 | DWORD(uint8_t(C)) << 16 | DWORD(uint8_t(D)) << 24;
}
constexpr DWORD TagCollection = Tag('t', 't', 'c', 'f');
constexpr DWORD TagName = Tag('n', 'a', 'm', 'e');
constexpr DWORD TagHead = Tag('h', 'e', 'a', 'd');
// Cap on any table or file read here: 64 MiB; a larger size reads as nothing.
constexpr DWORD MaxFontBytes = 64u << 20;

// Families to try first for characters the requested font lacks: East Asian ones for CJK, then
// broad ones; every other installed family comes after them.
const wchar_t* const CjkFamilies[] = {
    L"Microsoft YaHei", L"SimSun", L"SimHei", L"NSimSun", L"Microsoft JhengHei", L"PMingLiU", L"MingLiU",
    L"Meiryo", L"MS Gothic", L"MS Mincho", L"Malgun Gothic", L"Gulim", L"WenQuanYi Micro Hei",
    L"Noto Sans CJK SC", L"Source Han Sans SC",
};
const wchar_t* const BroadFamilies[] = {
    L"Arial Unicode MS", L"Segoe UI", L"Tahoma", L"Microsoft Sans Serif", L"Lucida Sans Unicode", L"DejaVu Sans",
};

// East Asian blocks from 0x2E80 to 0x9FFF, Hangul syllables, compatibility ideographs and forms,
// halfwidth and fullwidth forms, and planes 2 and 3.
bool IsCjk(char32_t C)
{
    return (C >= 0x2E80 && C <= 0x9FFF) || (C >= 0xAC00 && C <= 0xD7AF) || (C >= 0xF900 && C <= 0xFAFF) ||
           (C >= 0xFE30 && C <= 0xFE4F) || (C >= 0xFF00 && C <= 0xFFEF) || (C >= 0x20000 && C <= 0x3FFFF);
}

// Case-insensitive per wchar_t through towlower; names of different lengths never match.
bool SameName(const std::wstring& A, const std::wstring& B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](wchar_t X, wchar_t Y) {
               return std::towlower(X) == std::towlower(Y);
           });
}

// Big-endian 32-bit read, as font files store integers; the caller ensures four bytes are there.
uint32_t Be32(const uint8_t* P)
{
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// A table of the selected font, or nothing.
std::vector<uint8_t> Table(HDC Dc, DWORD Which)
{
    // A null buffer asks GetFontData for the size only; the second call must then return exactly
    // that many bytes.
    const DWORD Size = GetFontData(Dc, Which, 0, nullptr, 0);
    if (Size == GDI_ERROR || Size == 0 || Size > MaxFontBytes)
        return {};
    std::vector<uint8_t> Out(Size);
    if (GetFontData(Dc, Which, 0, Out.data(), Size) != Size)
        return {};
    return Out;
}

// Which font of a collection is selected: the one whose 'name' table is the selected font's
// (GDI gives tables of the selected font, the collection's bytes whole).
int FaceIndexIn(const std::vector<uint8_t>& Ttc, const std::vector<uint8_t>& Name)
{
    // A collection header holds the font count at offset 8 and one offset per font from 12; each
    // font's directory has its table count at +4 and 16-byte records (tag, checksum, offset,
    // length) from +12. Entries that would run past the bytes are skipped, and no match or a short
    // header gives index 0.
    if (Ttc.size() < 12 || Name.empty())
        return 0;
    const uint32_t Fonts = Be32(&Ttc[8]);
    for (uint32_t I = 0; I < Fonts && 12 + 4 * size_t(I) + 4 <= Ttc.size(); ++I) {
        const size_t Dir = Be32(&Ttc[12 + 4 * size_t(I)]);
        if (Dir + 12 > Ttc.size())
            continue;
        const size_t Tables = size_t(Ttc[Dir + 4]) << 8 | Ttc[Dir + 5];
        for (size_t K = 0; K < Tables && Dir + 12 + 16 * K + 16 <= Ttc.size(); ++K) {
            const uint8_t* R = &Ttc[Dir + 12 + 16 * K];
            if (R[0] != 'n' || R[1] != 'a' || R[2] != 'm' || R[3] != 'e')
                continue;
            const size_t At = Be32(R + 8), Len = Be32(R + 12);
            if (Len == Name.size() && At <= Ttc.size() && Len <= Ttc.size() - At &&
                std::equal(Name.begin(), Name.end(), Ttc.begin() + ptrdiff_t(At)))
                return int(I);
        }
    }
    return 0;
}

// Whether FreeType finds the character in the font (for characters beyond the 16-bit range).
bool HasCharacter(const FontData& F, char32_t Ch)
{
    // A FreeType library is made and freed for each call; F.Bytes must stay alive while the face
    // is open, which holds because the face is closed here.
    FT_Library Lib = nullptr;
    if (FT_Init_FreeType(&Lib) != 0)
        return false;
    FT_Face Face = nullptr;
    bool Has = false;
    if (FT_New_Memory_Face(Lib, F.Bytes->data(), FT_Long(F.Bytes->size()), F.FaceIndex, &Face) == 0) {
        Has = FT_Get_Char_Index(Face, FT_ULong(Ch)) != 0;
        FT_Done_Face(Face);
    }
    FT_Done_FreeType(Lib);
    return Has;
}

// Keeps only TrueType families, skips the '@' vertical-writing names, and adds a name only if no
// case-insensitive match is already in the list, preset families included; returning 1 lets
// enumeration go on.
int CALLBACK AddFamily(const LOGFONTW* Lf, const TEXTMETRICW*, DWORD Type, LPARAM Into)
{
    auto& List = *reinterpret_cast<std::vector<std::wstring>*>(Into);
    if ((Type & TRUETYPE_FONTTYPE) && Lf->lfFaceName[0] != L'@') {
        std::wstring Name = Lf->lfFaceName;
        if (std::none_of(List.begin(), List.end(), [&](const std::wstring& N) { return SameName(N, Name); }))
            List.push_back(Name);
    }
    return 1;
}

}  // namespace

// A memory DC compatible with the screen; if creation fails FDc stays null and Select and
// Candidates give nothing.
GdiFontSource::GdiFontSource() : FDc(CreateCompatibleDC(nullptr)) {}

GdiFontSource::~GdiFontSource()
{
    if (FDc)
        DeleteDC(FDc);
}

// A function-local static, built on first call with thread-safe initialisation.
GdiFontSource& GdiFontSource::Shared()
{
    static GdiFontSource Instance;
    return Instance;
}

std::wstring GdiFontSource::LastFace() const
{
    return FLastFace;
}

std::optional<FontData> GdiFontSource::Find(const std::string& Family, bool Bold, bool Italic)
{
    const std::lock_guard<std::recursive_mutex> Lock(FMutex);
    // Not Exact and no character needed: whatever face the mapper substitutes for the name is
    // accepted.
    std::optional<Face> F = Select(wintext::Utf8ToWide(Family), Bold, Italic, false, 0);
    if (!F)
        return std::nullopt;
    FLastFace = F->Name;
    return F->Data;
}

std::optional<FontData> GdiFontSource::Fallback(char32_t Ch, bool Bold, bool Italic)
{
    const std::lock_guard<std::recursive_mutex> Lock(FMutex);
    // Exact selection is used throughout, so a family the mapper only substitutes for is rejected.
    if (!IsCjk(Ch))
        for (const wchar_t* Name : BroadFamilies)
            if (std::optional<Face> F = Select(Name, Bold, Italic, true, Ch)) {
                FLastFace = F->Name;
                return F->Data;
            }
    for (const std::wstring& Name : Candidates())
        if (std::optional<Face> F = Select(Name, Bold, Italic, true, Ch)) {
            FLastFace = F->Name;
            return F->Data;
        }
    return std::nullopt;
}

const std::vector<std::wstring>& GdiFontSource::Candidates()
{
    // FEnumerated is set before enumerating, so the list is built at most once, even if it ends up
    // empty.
    if (!FEnumerated && FDc) {
        FEnumerated = true;
        for (const wchar_t* N : CjkFamilies)
            FCandidates.push_back(N);
        for (const wchar_t* N : BroadFamilies)
            FCandidates.push_back(N);
        LOGFONTW Lf{};
        Lf.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(FDc, &Lf, AddFamily, reinterpret_cast<LPARAM>(&FCandidates), 0);
    }
    return FCandidates;
}

std::optional<GdiFontSource::Face> GdiFontSource::Select(const std::wstring& Family, bool Bold, bool Italic,
                                                         bool Exact, char32_t Need)
{
    if (!FDc || Family.empty())
        return std::nullopt;
    LOGFONTW Lf{};
    // A negative height asks for a character height of 64 units; OUT_TT_ONLY_PRECIS keeps the
    // mapper to TrueType fonts.
    Lf.lfHeight = -64;
    Lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
    Lf.lfItalic = Italic ? TRUE : FALSE;
    Lf.lfCharSet = DEFAULT_CHARSET;
    Lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    Lf.lfQuality = ANTIALIASED_QUALITY;
    // The name is cut to LF_FACESIZE - 1 characters; the zero-initialised array keeps the
    // terminator.
    Family.copy(Lf.lfFaceName, LF_FACESIZE - 1);
    HFONT Font = CreateFontIndirectW(&Lf);
    if (!Font)
        return std::nullopt;
    HGDIOBJ Old = SelectObject(FDc, Font);
    std::optional<Face> Out;
    wchar_t Name[LF_FACESIZE] = {};
    // The face actually selected, which may differ from the family asked for.
    GetTextFaceW(FDc, LF_FACESIZE, Name);
    bool Fits = !Exact || SameName(Name, Family);
    // Characters in the 16-bit range are checked here: GGI_MARK_NONEXISTING_GLYPHS reports a
    // missing glyph as 0xFFFF. Larger ones are checked after reading, through FreeType.
    if (Fits && Need && Need <= 0xFFFF) {
        const WCHAR C = WCHAR(Need);
        WORD Index = 0xFFFF;
        Fits = GetGlyphIndicesW(FDc, &C, 1, &Index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && Index != 0xFFFF;
    }
    if (Fits) {
        // The face's file, read once for each face and style.
        const std::wstring Key = std::wstring(Name) + (Bold ? L"|b" : L"|") + (Italic ? L"i" : L"");
        auto It = FFaces.find(Key);
        if (It == FFaces.end())
            It = FFaces.emplace(Key, Read(FDc)).first;
        Out = Face{Name, It->second};
        if (!Out->Data || (Need > 0xFFFF && !HasCharacter(*Out->Data, Need)))
            Out.reset();
    }
    // The old object goes back in before the font is deleted, so the DC never holds a deleted
    // font.
    SelectObject(FDc, Old);
    DeleteObject(Font);
    return Out;
}

std::optional<FontData> GdiFontSource::Read(HDC Dc)
{
    // With the 'ttcf' tag GetFontData gives the whole collection when the font lives in one; more
    // than 12 bytes are needed for FaceIndexIn to read the header. Tag 0 means the whole single
    // file.
    const DWORD CollectionSize = GetFontData(Dc, TagCollection, 0, nullptr, 0);
    const bool Collection = CollectionSize != GDI_ERROR && CollectionSize > 12;
    const DWORD Size = Collection ? CollectionSize : GetFontData(Dc, 0, 0, nullptr, 0);
    if (Size == GDI_ERROR || Size == 0 || Size > MaxFontBytes)
        return std::nullopt;
    // A file is known by its size and the checksum adjustment of its head table (a collection by
    // that of its first font), so that names and styles that lead to one file share its bytes.
    uint32_t Sum = 0;
    uint8_t First[4096] = {};
    const DWORD Probe = std::min<DWORD>(Size, sizeof First);
    if (GetFontData(Dc, Collection ? TagCollection : 0, 0, First, Probe) != Probe)
        return std::nullopt;
    // Sum = Sum * 31 + byte over up to the first 4096 bytes, wrapping at 32 bits; a single font's
    // head table adds its checksum adjustment at offset 8.
    for (DWORD I = 0; I < Probe; ++I)
        Sum = Sum * 31 + First[I];
    if (std::vector<uint8_t> Head = Table(Dc, TagHead); Head.size() >= 12 && !Collection)
        Sum ^= Be32(&Head[8]);
    const std::string Key = (Collection ? "gdi-ttc:" : "gdi:") + std::to_string(Size) + ":" + std::to_string(Sum);
    // operator[] inserts an empty entry, which is erased again if the full read fails.
    auto& Bytes = FFiles[Key];
    if (!Bytes) {
        auto All = std::make_shared<std::vector<uint8_t>>(Size);
        if (GetFontData(Dc, Collection ? TagCollection : 0, 0, All->data(), Size) != Size) {
            FFiles.erase(Key);
            return std::nullopt;
        }
        Bytes = std::move(All);
    }
    // In a collection the selected face's 'name' table picks its index; a single file is index 0.
    // The id becomes, for example, "gdi-ttc:…:…#2".
    const int Index = Collection ? FaceIndexIn(*Bytes, Table(Dc, TagName)) : 0;
    return FontData{Key + "#" + std::to_string(Index), Bytes, Index};
}

}  // namespace flashocx

// The shipped Windows binaries read back as Windows reads them: every one carries a version
// resource with the product's name, the publisher, its own description and file name and the
// project's version; the three programs carry the product icon as their first icon.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <set>
#include <string>
#include <vector>

#include "WinTest.h"

using namespace wintest;

namespace {

// FileName is the name expected in the OriginalFilename string and labels each failure trace;
// Program selects the expected file type (application or library) and whether the file must carry
// an icon.
struct Shipped {
    const char* Path;
    const wchar_t* FileName;
    bool Program;
};

// Both tests walk this table, and the description check compares the number of distinct
// descriptions with its length, so an entry added here is checked by every test at once.
const Shipped Files[] = {
    {OSD_FILE, L"OSD.dll", false},           {FLASH85_FILE, L"Flash85.ocx", false},
    {VIRTUALCARD_FILE, L"VirtualCard.dll", false}, {SETUP_FILE, L"TarnelSetup.exe", true},
    {OSDTEST_FILE, L"osdtest.exe", true},    {UNINST_FILE, L"uninst.exe", true},
};

// The version resource of a file, read as Explorer reads it.
class VersionInfo {
public:
    // Reads the whole version block into FData; when the file has no version resource or the read
    // fails, FData stays empty and Found reports false, so callers check Found before any query.
    explicit VersionInfo(const std::wstring& Path)
    {
        DWORD Handle = 0;
        const DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Handle);
        if (!Size)
            return;
        // GetFileVersionInfoW writes into the caller's buffer, so it must already hold the Size
        // bytes the first call reported.
        FData.resize(Size);
        if (!GetFileVersionInfoW(Path.c_str(), 0, Size, FData.data()))
            FData.clear();
    }
    bool Found() const { return !FData.empty(); }

    // The first translation: language and code page.
    std::pair<WORD, WORD> Translation() const
    {
        void* Value = nullptr;
        UINT Length = 0;
        // Fewer than 4 bytes means not even one language and code-page pair of WORDs; {0, 0} is
        // then returned, which names no string block.
        if (!VerQueryValueW(FData.data(), L"\\VarFileInfo\\Translation", &Value, &Length) || Length < 4)
            return {0, 0};
        const WORD* Pair = static_cast<const WORD*>(Value);
        return {Pair[0], Pair[1]};
    }

    // A string of the block the first translation names; "<none>" when it is missing.
    std::wstring Text(const wchar_t* Name) const
    {
        const auto [Language, CodePage] = Translation();
        wchar_t Query[96];
        // Each value becomes four hex digits: language 0x0804 with code page 1200 (0x04b0) gives
        // "\StringFileInfo\080404b0\" followed by the name. With "OriginalFilename", the longest
        // name used here, the query is 41 characters plus the terminator.
        wsprintfW(Query, L"\\StringFileInfo\\%04x%04x\\%s", Language, CodePage, Name);
        void* Value = nullptr;
        UINT Length = 0;
        if (!VerQueryValueW(FData.data(), Query, &Value, &Length))
            return L"<none>";
        // The value is taken up to its terminator; Length is not used.
        return std::wstring(static_cast<const wchar_t*>(Value));
    }

    // The "\" query names the root block, the fixed part; the pointer points into FData, so it is
    // valid only while this object lives.
    const VS_FIXEDFILEINFO* Fixed() const
    {
        void* Value = nullptr;
        UINT Length = 0;
        if (!VerQueryValueW(FData.data(), L"\\", &Value, &Length) || Length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(Value);
    }

private:
    // The raw block every VerQueryValueW call here reads from; empty when nothing was read.
    std::vector<uint8_t> FData;
};

// A module's resource bytes; empty when it has none of that name and type.
std::vector<uint8_t> ResourceBytes(HMODULE Module, const wchar_t* Name, const wchar_t* Type)
{
    // The bytes are copied into the vector, so the result does not depend on the module staying
    // loaded.
    HRSRC Found = FindResourceW(Module, Name, Type);
    if (!Found)
        return {};
    const auto* Data = static_cast<const uint8_t*>(LockResource(LoadResource(Module, Found)));
    return std::vector<uint8_t>(Data, Data + SizeofResource(Module, Found));
}

// Little-endian, read through at(), so an offset past the end throws std::out_of_range; bytes 0x34
// 0x12 give 0x1234.
uint32_t U16(const std::vector<uint8_t>& D, size_t At) { return D.at(At) | D.at(At + 1) << 8; }
// Low word first: bytes 01 00 00 00 give 1.
uint32_t U32(const std::vector<uint8_t>& D, size_t At) { return U16(D, At) | U16(D, At + 2) << 16; }

// Widens each char by its value, which maps ASCII text such as a version string one to one.
std::wstring Wide(const char* Text)
{
    std::wstring W;
    for (const char* C = Text; *C; ++C)
        W += wchar_t(*C);
    return W;
}

// "a.b.c.d" as the fixed part's two double words.
std::pair<DWORD, DWORD> VersionWords(const char* Text)
{
    unsigned A = 0, B = 0, C = 0, D = 0;
    // EXPECT rather than ASSERT: malformed text is reported, and any parts left unread stay 0.
    EXPECT_EQ(sscanf(Text, "%u.%u.%u.%u", &A, &B, &C, &D), 4) << Text;
    return {MAKELONG(B, A), MAKELONG(D, C)};
}

}  // namespace

TEST(VersionResource, EveryShippedFileNamesTheProductItselfAndTheVersion)
{
    // The version strings must equal the project's version text as written, while the fixed part
    // is compared word by word below.
    const std::wstring Version = Wide(TARNEL_VERSION);
    const auto [High, Low] = VersionWords(TARNEL_VERSION);
    // A set, so two files with the same description collapse into one entry and the size check at
    // the end fails.
    std::set<std::wstring> Descriptions;
    for (const Shipped& F : Files) {
        SCOPED_TRACE(Utf8(F.FileName));
        const VersionInfo V(WindowsPath(F.Path));
        // ASSERT ends the test at the first file without a block, since every query below would
        // read an empty buffer.
        ASSERT_TRUE(V.Found());
        // Text builds its block name from this pair, so the string checks below look only in the
        // block this translation names.
        EXPECT_EQ(V.Translation(), (std::pair<WORD, WORD>{0x0804, 1200})) << "Chinese (PRC), UTF-16";
        EXPECT_EQ(V.Text(L"ProductName"), L"TarnelOSD字幕控件");
        EXPECT_EQ(V.Text(L"CompanyName"), L"Ovix软件工作室");
        EXPECT_NE(V.Text(L"LegalCopyright").find(L"Ovix软件工作室"), std::wstring::npos);
        EXPECT_EQ(V.Text(L"OriginalFilename"), F.FileName);
        EXPECT_EQ(V.Text(L"FileVersion"), Version);
        EXPECT_EQ(V.Text(L"ProductVersion"), Version);
        const std::wstring Description = V.Text(L"FileDescription");
        EXPECT_NE(Description, L"<none>");
        EXPECT_NE(Description.find(L"TarnelOSD"), std::wstring::npos) << Utf8(Description);
        Descriptions.insert(Description);

        const VS_FIXEDFILEINFO* Fixed = V.Fixed();
        ASSERT_NE(Fixed, nullptr);
        // The fixed part's signature shows the pointer really addresses a VS_FIXEDFILEINFO.
        EXPECT_EQ(Fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(Fixed->dwFileVersionMS, High);
        EXPECT_EQ(Fixed->dwFileVersionLS, Low);
        EXPECT_EQ(Fixed->dwProductVersionMS, High);
        EXPECT_EQ(Fixed->dwProductVersionLS, Low);
        // The .ocx counts as a library, like the two DLLs.
        EXPECT_EQ(Fixed->dwFileType, DWORD(F.Program ? VFT_APP : VFT_DLL));
        // Only flags the mask declares as valid are counted.
        EXPECT_EQ(Fixed->dwFileFlags & Fixed->dwFileFlagsMask, 0u) << "a release: no debug or pre-release flag";
    }
    EXPECT_EQ(Descriptions.size(), std::size(Files)) << "one description per file";
}

TEST(ProgramIcon, TheThreeProgramsShowTheProductIconAndTheLibrariesNone)
{
    // The icon file's images by size: a program's icon resources must hold the same bytes.
    const std::vector<uint8_t> Ico = ReadBytes(WindowsPath(ICON_FILE));
    // An .ico starts with a 6-byte header whose image count is at offset 4, so at least that much
    // must be present.
    ASSERT_GT(Ico.size(), 6u);
    std::vector<std::pair<int, std::vector<uint8_t>>> Images;
    // Directory entries of 16 bytes follow the header: entry i starts at 6 + 16 * i (22 for the
    // second), its first byte is the width, and bytes 8 and 12 hold the image's size and its
    // offset in the file.
    for (uint32_t i = 0; i < U16(Ico, 4); ++i) {
        const size_t Entry = 6 + 16 * i;
        const uint32_t Bytes = U32(Ico, Entry + 8), Offset = U32(Ico, Entry + 12);
        Images.push_back({Ico.at(Entry), std::vector<uint8_t>(Ico.begin() + Offset, Ico.begin() + Offset + Bytes)});
    }
    // Exactly three sizes are expected, and each program's icon group must match them in number
    // and order.
    ASSERT_EQ(Images.size(), 3u);

    for (const Shipped& F : Files) {
        SCOPED_TRACE(Utf8(F.FileName));
        const std::wstring Path = WindowsPath(F.Path);
        // With index -1 and no output handles, ExtractIconExW returns the number of icons in the
        // file: one for each program, none for a library.
        EXPECT_EQ(ExtractIconExW(Path.c_str(), -1, nullptr, nullptr, 0), F.Program ? 1u : 0u) << "icons in the file";
        if (!F.Program)
            continue;
        HICON Large = nullptr, Small = nullptr;
        // Asking for one large and one small icon at index 0 returns the count of handles made, so
        // 2 means both were extracted.
        ASSERT_EQ(ExtractIconExW(Path.c_str(), 0, &Large, &Small, 1), 2u);
        EXPECT_TRUE(Large && Small);
        // The extracted handles belong to the caller and are destroyed here.
        DestroyIcon(Large);
        DestroyIcon(Small);

        // Loaded as a data file, so only its resources are read and none of its code runs.
        HMODULE M = LoadLibraryExW(Path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(M, nullptr);
        // Icon group 1 has the same 6-byte header layout as an .ico, with its count at offset 4.
        const std::vector<uint8_t> Group = ResourceBytes(M, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
        ASSERT_GE(Group.size(), 6u) << "icon group 1";
        ASSERT_EQ(U16(Group, 4), Images.size());
        for (size_t i = 0; i < Images.size(); ++i) {
            // Group entries are 14 bytes, not 16: the width is at 0, the bit count at 6, and at 12
            // the RT_ICON resource id takes the place of a file offset; the second entry starts at
            // 20.
            const size_t Entry = 6 + 14 * i;
            const int Size = Group.at(Entry);
            SCOPED_TRACE(Size);
            // The group must list its sizes in the same order as the icon file.
            EXPECT_EQ(Size, Images[i].first);
            EXPECT_EQ(U16(Group, Entry + 6), 32u) << "bits per pixel";
            // The image resource named by the entry's id must hold exactly the bytes the icon file
            // holds for that size.
            const std::vector<uint8_t> Image = ResourceBytes(M, MAKEINTRESOURCEW(U16(Group, Entry + 12)), reinterpret_cast<LPCWSTR>(RT_ICON));
            EXPECT_EQ(Image, Images[i].second) << "the image of the icon file";
            // Loaded as the system loads it for this size.
            HICON Icon = static_cast<HICON>(LoadImageW(M, MAKEINTRESOURCEW(1), IMAGE_ICON, Size, Size, 0));
            ASSERT_NE(Icon, nullptr);
            ICONINFO Info = {};
            ASSERT_TRUE(GetIconInfo(Icon, &Info));
            BITMAP Colour = {};
            // GetObjectW returns 0 on failure; a colour bitmap must exist and be readable before
            // its size is compared.
            ASSERT_TRUE(Info.hbmColor && GetObjectW(Info.hbmColor, sizeof Colour, &Colour));
            EXPECT_EQ(Colour.bmWidth, Size);
            EXPECT_EQ(Colour.bmHeight, Size);
            // GetIconInfo makes new bitmaps that the caller must delete, in addition to destroying
            // the icon.
            DeleteObject(Info.hbmColor);
            DeleteObject(Info.hbmMask);
            DestroyIcon(Icon);
        }
        FreeLibrary(M);
    }
}

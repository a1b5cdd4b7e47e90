// The shipped Windows binaries read back as Windows reads them: every one carries a version
// resource with the product's name, the publisher, its own description and file name and the
// project's version.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "WinTest.h"

using namespace wintest;

namespace {

struct Shipped {
    const char* Path;
    const wchar_t* FileName;
    bool Program;
};

const Shipped Files[] = {
    {OSD_FILE, L"OSD.dll", false},           {FLASH85_FILE, L"Flash85.ocx", false},
    {VIRTUALCARD_FILE, L"VirtualCard.dll", false}, {SETUP_FILE, L"TarnelSetup.exe", true},
    {OSDTEST_FILE, L"osdtest.exe", true},    {UNINST_FILE, L"uninst.exe", true},
};

// The version resource of a file, read as Explorer reads it.
class VersionInfo {
public:
    explicit VersionInfo(const std::wstring& Path)
    {
        DWORD Handle = 0;
        const DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Handle);
        if (!Size)
            return;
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
        wsprintfW(Query, L"\\StringFileInfo\\%04x%04x\\%s", Language, CodePage, Name);
        void* Value = nullptr;
        UINT Length = 0;
        if (!VerQueryValueW(FData.data(), Query, &Value, &Length))
            return L"<none>";
        return std::wstring(static_cast<const wchar_t*>(Value));
    }

    const VS_FIXEDFILEINFO* Fixed() const
    {
        void* Value = nullptr;
        UINT Length = 0;
        if (!VerQueryValueW(FData.data(), L"\\", &Value, &Length) || Length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(Value);
    }

private:
    std::vector<uint8_t> FData;
};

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
    EXPECT_EQ(sscanf(Text, "%u.%u.%u.%u", &A, &B, &C, &D), 4) << Text;
    return {MAKELONG(B, A), MAKELONG(D, C)};
}

}  // namespace

TEST(VersionResource, EveryShippedFileNamesTheProductItselfAndTheVersion)
{
    const std::wstring Version = Wide(TARNEL_VERSION);
    const auto [High, Low] = VersionWords(TARNEL_VERSION);
    std::set<std::wstring> Descriptions;
    for (const Shipped& F : Files) {
        SCOPED_TRACE(Utf8(F.FileName));
        const VersionInfo V(WindowsPath(F.Path));
        ASSERT_TRUE(V.Found());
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
        EXPECT_EQ(Fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(Fixed->dwFileVersionMS, High);
        EXPECT_EQ(Fixed->dwFileVersionLS, Low);
        EXPECT_EQ(Fixed->dwProductVersionMS, High);
        EXPECT_EQ(Fixed->dwProductVersionLS, Low);
        EXPECT_EQ(Fixed->dwFileType, DWORD(F.Program ? VFT_APP : VFT_DLL));
        EXPECT_EQ(Fixed->dwFileFlags & Fixed->dwFileFlagsMask, 0u) << "a release: no debug or pre-release flag";
    }
    EXPECT_EQ(Descriptions.size(), std::size(Files)) << "one description per file";
}

// The shell and registry helpers of U_setup, checked through the system's own reading functions:
// registry values with RegQueryValueExA (type and bytes), shortcut files through the shell link
// object.
#include <gtest/gtest.h>

#include <cstring>

#include "TestWorld.h"
#include "U_setupShell.h"

using namespace setuptest;

namespace {

// Found stays false when the key cannot be opened or the value is missing. Type and Bytes are as
// RegQueryValueExA reports them.
struct RawValue {
    bool Found = false;
    DWORD Type = 0;
    std::vector<uint8_t> Bytes;
};

// The value as the A function reads it: texts in the ANSI code page (936 here).
RawValue QueryA(HKEY Root, const std::wstring& Key, const char* Name)
{
    RawValue V;
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return V;
    DWORD Size = 0;
    // The first call, without a buffer, only asks for the size. The second fills Bytes, and the
    // resize after it keeps just the bytes the second call reports.
    if (RegQueryValueExA(K, Name, nullptr, &V.Type, nullptr, &Size) == ERROR_SUCCESS) {
        V.Bytes.resize(Size);
        V.Found = RegQueryValueExA(K, Name, nullptr, &V.Type, V.Bytes.data(), &Size) == ERROR_SUCCESS;
        V.Bytes.resize(Size);
    }
    RegCloseKey(K);
    return V;
}

// Each int is narrowed to uint8_t, so the tables can be written as plain numbers.
std::vector<uint8_t> B(std::initializer_list<int> L) { return std::vector<uint8_t>(L.begin(), L.end()); }

// Code is the type code given to WriteRegistryValue. Type and Bytes are what the registry must
// hold afterwards.
struct CodeCase {
    const char* Label;
    uint8_t Code;
    TVariant Value;
    DWORD Type;
    std::vector<uint8_t> Bytes;
};

}  // namespace

TEST(RegistryValues, EveryTypeCodeWritesTheBytesOfItsTable)
{
    ScratchKey Key(L"codes");
    // One or more cases for each code 0 to 9. Several feed text, integers or doubles to codes of
    // another kind, showing how the value is converted. For example, code 0 stores integer 7 like
    // true, and code 2 turns 2.5 into 2.
    const std::vector<CodeCase> Cases = {
        {"0 true", 0, TVariant(true), REG_DWORD, B({1, 0, 0, 0})},
        {"0 false", 0, TVariant(false), REG_DWORD, B({0, 0, 0, 0})},
        {"0 text true", 0, TVariant(L"True"), REG_DWORD, B({1, 0, 0, 0})},
        {"0 integer 7", 0, TVariant(int32_t(7)), REG_DWORD, B({1, 0, 0, 0})},
        {"1 Chinese", 1, TVariant(L"中文abc"), REG_SZ, B({0xD6, 0xD0, 0xCE, 0xC4, 'a', 'b', 'c', 0})},
        {"1 empty", 1, TVariant(L""), REG_SZ, B({0})},
        {"1 integer", 1, TVariant(int32_t(-42)), REG_SZ, B({'-', '4', '2', 0})},
        {"1 boolean", 1, TVariant(true), REG_SZ, B({'T', 'r', 'u', 'e', 0})},
        {"2 negative", 2, TVariant(int32_t(-2)), REG_DWORD, B({0xFE, 0xFF, 0xFF, 0xFF})},
        {"2 text", 2, TVariant(L"123"), REG_DWORD, B({0x7B, 0, 0, 0})},
        {"2 double rounds half to even", 2, TVariant(2.5), REG_DWORD, B({2, 0, 0, 0})},
        {"3 double", 3, TVariant(1.5), REG_BINARY, B({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"3 text", 3, TVariant(L"-0.125"), REG_BINARY, B({0, 0, 0, 0, 0, 0, 0xC0, 0xBF})},
        {"4 currency from double", 4, TVariant(1.5), REG_BINARY, B({0x98, 0x3A, 0, 0, 0, 0, 0, 0})},
        {"4 currency negative", 4, TVariant::FromCurrencyScaled(-12345678), REG_BINARY,
         B({0xB2, 0x9E, 0x43, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"5 date", 5, TVariant::FromDateTime(EncodeDate(2008, 5, 1)), REG_BINARY,
         B({0, 0, 0, 0, 0x20, 0x52, 0xE3, 0x40})},
        {"5 date text", 5, TVariant(L"2008-05-01"), REG_BINARY, B({0, 0, 0, 0, 0x20, 0x52, 0xE3, 0x40})},
        {"6 time text", 6, TVariant(L"12:00"), REG_BINARY, B({0, 0, 0, 0, 0, 0, 0xE0, 0x3F})},
        {"7 date and time text", 7, TVariant(L"2008-05-01 06:00:00"), REG_BINARY,
         B({0, 0, 0, 0, 0x28, 0x52, 0xE3, 0x40})},
        {"8 binary", 8, TVariant(int32_t(0x01020304)), REG_BINARY, B({4, 3, 2, 1})},
        {"8 binary negative", 8, TVariant(int32_t(-1)), REG_BINARY, B({0xFF, 0xFF, 0xFF, 0xFF})},
        {"9 expandable", 9, TVariant(L"%SystemRoot%\\御载"), REG_EXPAND_SZ,
         B({'%', 'S', 'y', 's', 't', 'e', 'm', 'R', 'o', 'o', 't', '%', '\\', 0xD3, 0xF9, 0xD4, 0xD8, 0})},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        const std::string Name = std::string("v ") + C.Label;
        // The labels are ASCII, so widening each char gives the same name the narrow QueryA reads
        // back.
        const std::wstring WName(Name.begin(), Name.end());
        // The key is given with a leading and a trailing backslash, and the value still lands in
        // Key.Path().
        ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, L"\\" + Key.Path() + L"\\", WName, C.Code, C.Value));
        const RawValue V = QueryA(HKEY_CURRENT_USER, Key.Path(), Name.c_str());
        ASSERT_TRUE(V.Found);
        EXPECT_EQ(V.Type, C.Type);
        EXPECT_EQ(V.Bytes, C.Bytes);
    }
    // As many values as cases: each case wrote its own value, and nothing else was written.
    EXPECT_EQ(RegValueCount(HKEY_CURRENT_USER, Key.Path()), Cases.size());
}

TEST(RegistryValues, CodesAboveNineCreateTheKeyAndWriteNothing)
{
    ScratchKey Key(L"unknown");
    // For codes 10 to 255 the call still returns true and creates the key, but no value appears in
    // it.
    for (int Code : {10, 11, 200, 255}) {
        SCOPED_TRACE(Code);
        const std::wstring Path = Key.Path() + L"\\code" + std::to_wstring(Code);
        EXPECT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, Path, L"x", uint8_t(Code), TVariant(L"data")));
        EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, Path)) << "the key is created all the same";
        EXPECT_EQ(RegValueCount(HKEY_CURRENT_USER, Path), 0u);
    }
}

TEST(RegistryValues, KeyPathsFromTheRootWithOrWithoutSlashesAndTheDefaultValue)
{
    ScratchKey Key(L"paths");
    // Missing parents are created; the four spellings name one key.
    const std::wstring Deep = Key.Path() + L"\\a\\b";
    // With and without the leading and trailing backslashes, all four calls must land in Deep,
    // creating a and b on the first.
    EXPECT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, L"\\" + Deep + L"\\", L"one", 2, TVariant(int32_t(1))));
    EXPECT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, L"\\" + Deep, L"two", 2, TVariant(int32_t(2))));
    EXPECT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, Deep + L"\\", L"three", 2, TVariant(int32_t(3))));
    EXPECT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, Deep, L"", 1, TVariant(L"默认")));
    // Three named values plus the default, written under the empty name.
    EXPECT_EQ(RegValueCount(HKEY_CURRENT_USER, Deep), 4u);
    const RawValue Default = QueryA(HKEY_CURRENT_USER, Deep, nullptr);
    EXPECT_EQ(Default.Type, DWORD(REG_SZ));
    EXPECT_EQ(Default.Bytes, B({0xC4, 0xAC, 0xC8, 0xCF, 0}));
}

TEST(RegistryValues, AKeyThatCanBeNeitherOpenedNorCreatedGivesFalseAndWritesNothing)
{
    ScratchKey Key(L"refused");
    // Below a volatile key the system refuses to create the writers' non-volatile keys.
    HKEY Volatile = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (Key.Path() + L"\\volatile").c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &Volatile, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(Volatile);
    const std::wstring Below = L"\\" + Key.Path() + L"\\volatile\\";
    // Both writers return false when the key below the volatile one cannot be created, and neither
    // subkey appears.
    EXPECT_FALSE(WriteRegistryValue(HKEY_CURRENT_USER, Below + L"sub\\", L"v", 1, TVariant(L"x")));
    EXPECT_FALSE(CreateRegistryKeyWithDefault(HKEY_CURRENT_USER, Below + L"parent\\", L"child", 1, TVariant(L"")));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Key.Path() + L"\\volatile\\sub"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Key.Path() + L"\\volatile\\parent"));
    // The volatile key itself exists and opens: it takes the value.
    EXPECT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, Below, L"v", 1, TVariant(L"x")));
    EXPECT_EQ(RegValueCount(HKEY_CURRENT_USER, Key.Path() + L"\\volatile"), 1u);

    // A root handle that is no key at all.
    const HKEY Bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
    // An invalid root handle gives false from both functions instead of an exception.
    EXPECT_FALSE(WriteRegistryValue(Bogus, L"\\a\\", L"v", 1, TVariant(L"x")));
    EXPECT_FALSE(CreateRegistryKeyWithDefault(Bogus, L"\\a\\", L"b", 1, TVariant(L"")));
}

TEST(RegistryValues, AValueOfTheWrongKindRaisesAndIsNotWritten)
{
    ScratchKey Key(L"convert");
    const struct {
        uint8_t Code;
        TVariant Value;
    } Cases[] = {{2, TVariant(L"abc")},          {0, TVariant(L"maybe")},      {3, TVariant(L"1,5")},
                 {5, TVariant(L"2008-02-30")},   {2, TVariant(3e10)},          {8, TVariant(L"0x10")},
                 {1, TVariant::Null()},          {7, TVariant(L"25:00")}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Code));
        EXPECT_THROW(WriteRegistryValue(HKEY_CURRENT_USER, Key.Path(), L"v", C.Code, C.Value), EVariantError);
    }
    // The conversion raises before any value is written, so the key stays empty.
    EXPECT_EQ(RegValueCount(HKEY_CURRENT_USER, Key.Path()), 0u);
}

TEST(RegistryKeys, CreateRegistryKeyWithDefaultMakesTheSubkeyWithItsDefaultValue)
{
    ScratchKey Key(L"withdefault");
    const std::wstring Parent = L"\\" + Key.Path() + L"\\Uninstall\\";
    // An empty text for code 1 becomes a default value holding only the terminating zero.
    ASSERT_TRUE(CreateRegistryKeyWithDefault(HKEY_CURRENT_USER, Parent, L"TarnelOSD字幕控件", 1, TVariant(L"")));
    const std::wstring Sub = Key.Path() + L"\\Uninstall\\TarnelOSD字幕控件";
    RawValue V = QueryA(HKEY_CURRENT_USER, Sub, nullptr);
    ASSERT_TRUE(V.Found);
    EXPECT_EQ(V.Type, DWORD(REG_SZ));
    EXPECT_EQ(V.Bytes, B({0}));

    // An existing subkey is opened: its other values stay, its default value is rewritten.
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, Sub, L"Keep", 2, TVariant(int32_t(5))));
    // Calling again on the existing subkey with code 2 changes the default's type to DWORD and
    // keeps the value Keep.
    ASSERT_TRUE(CreateRegistryKeyWithDefault(HKEY_CURRENT_USER, Parent, L"TarnelOSD字幕控件", 2, TVariant(int32_t(9))));
    V = QueryA(HKEY_CURRENT_USER, Sub, nullptr);
    EXPECT_EQ(V.Type, DWORD(REG_DWORD));
    EXPECT_EQ(V.Bytes, B({9, 0, 0, 0}));
    EXPECT_EQ(QueryA(HKEY_CURRENT_USER, Sub, "Keep").Bytes, B({5, 0, 0, 0}));

    // A code above 9 leaves the default value out but still makes the key.
    ASSERT_TRUE(CreateRegistryKeyWithDefault(HKEY_CURRENT_USER, Parent, L"Other", 12, TVariant(L"x")));
    // A code above 9 here, as with WriteRegistryValue, creates the key and writes no default
    // value.
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, Key.Path() + L"\\Uninstall\\Other"));
    EXPECT_EQ(RegValueCount(HKEY_CURRENT_USER, Key.Path() + L"\\Uninstall\\Other"), 0u);
}

TEST(SpecialFolders, ProgramsResolvesAndAnUnknownNumberLeavesThePath)
{
    ComApartment Com;
    std::wstring Programs;
    // The resolved folder exists and has no trailing backslash, so callers have to add one
    // themselves.
    GetSpecialFolderPath(FolderPrograms, Programs);
    ASSERT_FALSE(Programs.empty());
    EXPECT_TRUE(IsFolder(Programs)) << Utf8(Programs);
    EXPECT_NE(Programs.back(), L'\\');

    std::wstring Path = L"unchanged";
    // For a folder number the shell does not know, the output string is left untouched rather than
    // cleared.
    GetSpecialFolderPath(0x7F, Path);  // no such folder
    EXPECT_EQ(Path, L"unchanged");
}

TEST(Shortcuts, CreateShortcutInFolderWritesNameDotLNKWithTargetFolderAndArguments)
{
    ComApartment Com;
    TempFolder Root(L"links");
    const std::wstring Programs = Root.Path() + L"\\程序\\";
    const std::wstring Group = Root.Path() + L"\\Group\\";
    CreateDirectoryW(Programs.c_str(), nullptr);
    CreateDirectoryW(Group.c_str(), nullptr);
    const std::wstring Target = Programs + L"osdtest.exe";
    WriteBytes(Target, {'M', 'Z'});

    // The arguments keep their quotes. The folder ends in a backslash, and the file is named Name
    // plus ".LNK".
    ASSERT_TRUE(CreateShortcutInFolder(L"御载TarnelOSD字幕演示", Target, L"-a \"b c\"", Group));
    const auto Names = FolderEntries(Group);
    ASSERT_EQ(Names.size(), 1u);
    EXPECT_EQ(Names[0], L"御载TarnelOSD字幕演示.LNK") << "upper-case extension";
    const LinkInfo L = ReadLink(Group + Names[0]);
    ASSERT_TRUE(L.Loaded);
    EXPECT_EQ(L.Path, Target);
    // The working directory is the target's folder, with its trailing backslash.
    EXPECT_EQ(L.WorkingDirectory, Programs);
    EXPECT_EQ(L.Arguments, L"-a \"b c\"");

    // Saving again replaces the file; a folder that does not exist gives false.
    EXPECT_TRUE(CreateShortcutInFolder(L"御载TarnelOSD字幕演示", Target, L"", Group));
    EXPECT_EQ(ReadLink(Group + Names[0]).Arguments, L"");
    // In a folder that does not exist the save fails, and false is returned without creating the
    // folder.
    EXPECT_FALSE(CreateShortcutInFolder(L"x", Target, L"", Root.Path() + L"\\missing\\"));
    EXPECT_FALSE(IsFile(Root.Path() + L"\\missing\\x.LNK"));
}

TEST(Shortcuts, DesktopShortcutSavesAndDeletesInTheDesktopFolder)
{
    ComApartment Com;
    TempFolder Root(L"desk");
    const std::wstring Desktop = Root.Path() + L"\\Desktop";
    CreateDirectoryW(Desktop.c_str(), nullptr);
    const std::wstring Target = Root.Path() + L"\\安装\\osdtest.exe";
    CreateDirectoryW((Root.Path() + L"\\安装").c_str(), nullptr);
    WriteBytes(Target, {'M', 'Z'});
    ShellFolderRedirect Redirect(L"Desktop", Desktop);

    // The name starts with a backslash and already carries ".lnk", and it is saved as given in the
    // desktop folder. Passing true as the last argument deletes that file instead.
    DesktopShortcut(Target, L"", L"\\TarnelOSD字幕演示.lnk", false);
    const std::wstring File = Desktop + L"\\TarnelOSD字幕演示.lnk";
    ASSERT_EQ(FolderEntries(Desktop), std::vector<std::wstring>{L"TarnelOSD字幕演示.lnk"});
    const LinkInfo L = ReadLink(File);
    ASSERT_TRUE(L.Loaded);
    EXPECT_EQ(L.Path, Target);
    EXPECT_EQ(L.WorkingDirectory, Root.Path() + L"\\安装\\");
    EXPECT_EQ(L.Arguments, L"");

    DesktopShortcut(Target, L"", L"\\TarnelOSD字幕演示.lnk", true);
    EXPECT_TRUE(FolderEntries(Desktop).empty());
}

TEST(Shortcuts, WithoutADesktopFolderDesktopShortcutWritesNothingAnywhere)
{
    ComApartment Com;
    TempFolder Root(L"nodesk");
    const std::wstring Target = Root.Path() + L"\\osdtest.exe";
    WriteBytes(Target, {'M', 'Z'});
    // Redirecting the desktop to a missing folder makes the shell report no desktop path, which
    // the next assertion checks.
    ShellFolderRedirect Redirect(L"Desktop", Root.Path() + L"\\no such folder");
    std::wstring Probe;
    GetSpecialFolderPath(FolderDesktopDirectory, Probe);
    ASSERT_TRUE(Probe.empty()) << "the shell still finds a desktop: " << Utf8(Probe);

    wchar_t Current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, Current);
    // With an empty desktop path, joining "\name" would point at the root of the current drive.
    // For example, a current directory under "C:\" gives "C:\TarnelOSD字幕演示-test.lnk", which must
    // not appear.
    const std::wstring DriveRootLink = std::wstring(Current).substr(0, 3) + L"TarnelOSD字幕演示-test.lnk";
    // Deleting before and after keeps a link left from an earlier test run from deciding the
    // outcome or from lingering.
    DeleteFileW(DriveRootLink.c_str());
    DesktopShortcut(Target, L"", L"\\TarnelOSD字幕演示-test.lnk", false);
    EXPECT_FALSE(IsFile(DriveRootLink)) << "no link in the root of the current drive";
    EXPECT_EQ(FolderEntries(Root.Path()), std::vector<std::wstring>{L"osdtest.exe"});
    DeleteFileW(DriveRootLink.c_str());
}

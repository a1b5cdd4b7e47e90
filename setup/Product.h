// What the setup program installs and the uninstaller removes: one table, one set of names, one
// uninstall key, shared by both programs so that they cannot disagree.
#pragma once

inline constexpr int PayloadCount = 5;

// Columns of five entries each; row i is the file carried as payload resource i.
struct TPayloadTable {
    const wchar_t* FileName[PayloadCount];
    bool Register[PayloadCount];             // register as a COM server after extraction
    bool RunAfter[PayloadCount];             // start at the end of the run
    const wchar_t* RunParameters[PayloadCount];
    bool DesktopLink[PayloadCount];
    const wchar_t* DesktopLinkName[PayloadCount];
    bool MenuLink[PayloadCount];             // shortcut in the program-menu group folder
    const wchar_t* MenuLinkName[PayloadCount];
};

inline constexpr TPayloadTable PayloadTable = {
    {L"ovixosd-test.swf", L"Flash85.ocx", L"OSD.dll", L"osdtest.exe", L"uninst.exe"},
    {false, true, true, false, false},
    {false, false, false, false, false},
    {L"", L"", L"", L"", L""},
    {false, false, false, true, false},
    {L"", L"", L"", L"TarnelOSD字幕演示", L""},
    {false, false, false, true, true},
    {L"", L"", L"", L"TarnelOSD字幕演示", L"御载TarnelOSD字幕演示"},
};

inline constexpr wchar_t ProductName[] = L"TarnelOSD字幕控件";
inline constexpr wchar_t Publisher[] = L"Ovix软件工作室";
// The version the build gives the binaries' version resources (major.minor.patch.tweak).
inline constexpr wchar_t ProductVersion[] = L"" TARNEL_VERSION;
// Below HKEY_LOCAL_MACHINE; the product's key is this followed by ProductName.
inline constexpr wchar_t UninstallKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Below the program-menu folder.
inline constexpr wchar_t GroupFolder[] = L"\\Ovix软件";
inline constexpr wchar_t TestProgramName[] = L"osdtest.exe";
inline constexpr wchar_t UninstallerName[] = L"uninst.exe";

// Payload i is the resource "sFileName" + i of the type "sType" (names match without regard to
// case; the resource script spells them SFILENAME0..SFILENAME4 and STYPE).
inline constexpr wchar_t PayloadResourceType[] = L"sType";
inline constexpr wchar_t PayloadResourcePrefix[] = L"sFileName";

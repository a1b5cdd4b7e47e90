// The world of the installation tests: a recording stand-in for the wizard, the payloads linked
// into the test program (the control's place taken by a small COM server that regsvr32 really
// registers, the uninstaller's by the real uninst.exe), the desktop and program-menu folders
// redirected into a scratch folder, and what a complete installation leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FakeServer.h"
#include "TestWorld.h"
#include "U_setupShell.h"
#include "Unit2.h"
#include "WinUtils.h"

using namespace setuptest;

inline const std::wstring ProductKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnelOSD字幕控件";
// The class id that the control's payload registers: the stand-in server's, or with the real
// payloads the control's own (the build defines REGISTERED_CLSID then).
#ifdef REGISTERED_CLSID
inline const std::wstring ControlClassKey = std::wstring(L"CLSID\\") + REGISTERED_CLSID;
inline constexpr bool StandInPayloads = false;
#else
inline const std::wstring ControlClassKey = std::wstring(L"CLSID\\") + FakeServerClsid;
inline constexpr bool StandInPayloads = true;
#endif

// Records what the run asks of the wizard, in order.
class TRecordingView : public TInstallView {
public:
    std::wstring Folder;
    std::vector<std::wstring> Events;
    int Pumps = 0;

    std::wstring FolderText() override { return Folder; }
    void SetFolderText(const std::wstring& Text) override
    {
        Folder = Text;
        Events.push_back(L"folder " + Text);
    }
    void ShowProgressPage() override { Events.push_back(L"progress page"); }
    void SetStepText(const std::wstring& Text) override { Events.push_back(L"step " + Text); }
    int ProgressMax() override { return 4; }
    void SetProgress(int Position) override { Events.push_back(L"position " + std::to_wstring(Position)); }
    void SetPercentText(const std::wstring& Text) override { Events.push_back(L"label " + Text); }
    void ShowClosingPage() override { Events.push_back(L"closing page"); }
    void ProcessMessages() override
    {
        ++Pumps;
        DispatchWaiting();
    }
};

inline std::vector<std::wstring> SuccessfulRun(const std::wstring& FolderSet)
{
    std::vector<std::wstring> E;
    if (!FolderSet.empty())
        E.push_back(L"folder " + FolderSet);
    E.push_back(L"progress page");
    const wchar_t* Percent[] = {L"20%", L"40%", L"60%", L"80%", L"100%"};
    for (int I = 0; I < 5; ++I) {
        E.push_back(L"position " + std::to_wstring(I + 1));
        E.push_back(std::wstring(L"label ") + Percent[I]);
    }
    E.push_back(L"step 安装进度 注册组件");
    E.push_back(L"position 20");
    E.push_back(L"label 100%");
    E.push_back(L"closing page");
    return E;
}

// The build outputs the payload resources were made from, by row (the build defines PAYLOAD_0
// to PAYLOAD_4).
inline std::vector<uint8_t> PayloadSource(int Row)
{
    const char* Files[] = {PAYLOAD_0, PAYLOAD_1, PAYLOAD_2, PAYLOAD_3, PAYLOAD_4};
    return ReadBytes(WindowsPath(Files[Row]));
}

// A scratch world: desktop and program menu redirected, the product's uninstall key and the
// stand-in server's registration removed before and after.
class InstallRun : public testing::Test {
protected:
    ComApartment Com;
    TempFolder Root{L"run"};
    std::wstring Desktop = Root.Path() + L"\\Desktop";
    std::wstring Programs = Root.Path() + L"\\Programs";
    std::unique_ptr<ShellFolderRedirect> DesktopRedirect, ProgramsRedirect;
    std::wstring ServerLog = Root.Path() + L"\\server.log";

    void SetUp() override
    {
        CreateDirectoryW(Desktop.c_str(), nullptr);
        CreateDirectoryW(Programs.c_str(), nullptr);
        DesktopRedirect = std::make_unique<ShellFolderRedirect>(L"Desktop", Desktop);
        ProgramsRedirect = std::make_unique<ShellFolderRedirect>(L"Programs", Programs);
        ProgramsFolderPath.clear();
        GetSpecialFolderPath(FolderPrograms, ProgramsFolderPath);
        ASSERT_TRUE(SameText(ProgramsFolderPath, Programs)) << Utf8(ProgramsFolderPath);
        Clean();
        SetEnvironmentVariableW(L"FAKESERVER_LOG", ServerLog.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"FAKESERVER_LOG", nullptr);
        Clean();
        ProgramsFolderPath.clear();
    }
    static void Clean()
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, ProductKey.c_str());
        if (StandInPayloads)
            RegDeleteTreeW(HKEY_CLASSES_ROOT, ControlClassKey.c_str());
    }

    // What the run leaves in folder T (ending in "\"), checked in full.
    void ExpectInstalled(const std::wstring& T)
    {
        std::vector<std::wstring> Names = FolderEntries(T.substr(0, T.size() - 1));
        std::sort(Names.begin(), Names.end());
        EXPECT_EQ(Names, (std::vector<std::wstring>{L"Flash85.ocx", L"OSD.dll", L"osdtest.exe", L"ovixosd-test.swf",
                                                    L"uninst.exe"}))
            << "the five files and no temporary file";
        for (int Row = 0; Row < PayloadCount; ++Row)
            EXPECT_EQ(ReadBytes(T + PayloadTable.FileName[Row]), PayloadSource(Row)) << Utf8(PayloadTable.FileName[Row]);

        const struct {
            const wchar_t* Name;
            std::wstring Text;
        } Values[] = {{nullptr, L""},
                      {L"DisplayIcon", T + L"osdtest.exe"},
                      {L"DisplayName", L"TarnelOSD字幕控件"},
                      {L"UninstallString", T + L"uninst.exe"},
                      {L"URLInfoAbout", L"http://www.example.com/"},
                      {L"Publisher", L"Ovix软件工作室"},
                      {L"DisplayVersion", ProductVersion}};
        for (const auto& V : Values) {
            const RegTextValue Got = ReadRegText(HKEY_LOCAL_MACHINE, ProductKey, V.Name);
            EXPECT_TRUE(Got.Found) << Utf8(V.Name ? V.Name : L"(default)");
            EXPECT_EQ(Got.Type, DWORD(REG_SZ));
            EXPECT_EQ(Got.Text, V.Text);
        }
        // EstimatedSize: the kilobytes of the five files, rounded up, as a DWORD.
        uint64_t Bytes = 0;
        for (int Row = 0; Row < PayloadCount; ++Row)
            Bytes += PayloadSource(Row).size();
        ASSERT_GT(Bytes, 5000u);
        const RegDwordValue Size = ReadRegDword(HKEY_LOCAL_MACHINE, ProductKey, L"EstimatedSize");
        EXPECT_TRUE(Size.Found);
        EXPECT_EQ(Size.Type, DWORD(REG_DWORD));
        EXPECT_EQ(Size.Value, DWORD((Bytes + 1023) / 1024));
        EXPECT_EQ(RegValueCount(HKEY_LOCAL_MACHINE, ProductKey), 8u);

        const struct {
            std::wstring File, Target;
        } Links[] = {{Desktop + L"\\TarnelOSD字幕演示.lnk", T + L"osdtest.exe"},
                     {Programs + L"\\Ovix软件\\TarnelOSD字幕演示.LNK", T + L"osdtest.exe"},
                     {Programs + L"\\Ovix软件\\御载TarnelOSD字幕演示.LNK", T + L"uninst.exe"}};
        for (const auto& L : Links) {
            SCOPED_TRACE(Utf8(L.File));
            ASSERT_TRUE(IsFile(L.File));
            const LinkInfo Info = ReadLink(L.File);
            EXPECT_TRUE(Info.Loaded);
            EXPECT_EQ(Info.Path, L.Target);
            EXPECT_EQ(Info.WorkingDirectory, T);
            EXPECT_EQ(Info.Arguments, L"");
        }
        EXPECT_EQ(FolderEntries(Desktop).size(), 1u);
        EXPECT_EQ(FolderEntries(Programs + L"\\Ovix软件").size(), 2u);
    }

    // Waits until the control's class id leads to Path.
    bool RegisteredAs(const std::wstring& Path)
    {
        return WaitFor([&] {
            const RegTextValue V = ReadRegText(HKEY_CLASSES_ROOT, ControlClassKey + L"\\InprocServer32", nullptr);
            return V.Found && SameText(V.Text, Path);
        });
    }
};


// The installation run: what Next on the wizard's folder page does. It makes the folder, switches
// to the progress page, records the uninstall entry, writes the five payload files carried as
// resources, registers the COM components, makes the shortcuts and ends on the closing page.
//
// The run talks to the wizard through TInstallView, so that it can also run without a window.
#pragma once

#include <string>

#include <windows.h>

#include "Product.h"
#include "SysUtils.h"

// An error the run shows in the framework's error box; its texts end in "!".
class EInstallError : public Exception {
public:
    explicit EInstallError(const std::wstring& Message);
};

// What the run needs of the wizard.
class TInstallView {
public:
    virtual ~TInstallView() = default;

    // The text of the folder edit box.
    virtual std::wstring FolderText() = 0;
    virtual void SetFolderText(const std::wstring& Text) = 0;
    // Folder page hidden, progress page shown, Back, Next and Cancel disabled.
    virtual void ShowProgressPage() = 0;
    // The progress page's step text, bar and percentage.
    virtual void SetStepText(const std::wstring& Text) = 0;
    virtual int ProgressMax() = 0;
    virtual void SetProgress(int Position) = 0;
    virtual void SetPercentText(const std::wstring& Text) = 0;
    // Progress page hidden, closing page shown, Cancel reading "完成" and enabled.
    virtual void ShowClosingPage() = 0;
    // Let the window handle the messages waiting now (repainting, clicks on the exit hot spot).
    virtual void ProcessMessages() = 0;

    // The installation folder followed by the test program's and the uninstaller's file names;
    // empty until the run sets them.
    std::wstring TestProgramPath;
    std::wstring UninstallerPath;
};

// The folder text with one trailing "\" (added when missing).
std::wstring WithTrailingBackslash(const std::wstring& Folder);

// Raises EInstallError unless Folder (ending in "\") is an absolute path beginning with a drive
// letter and colon ("C:\...") or a network share ("\\server\share\..."), with no empty, "." or
// ".." level and no character a file name cannot hold, short enough for every payload file.
void CheckInstallFolder(const std::wstring& Folder);

// The drive part of Folder with its "\": "C:\" or "\\server\share\".
std::wstring FolderRoot(const std::wstring& Folder);

// Creates the missing levels of Folder (ending in "\") below its root, one at a time from the
// top; raises EInstallError "创建" + level + "目录失败!" for the first that cannot be made.
void CreateFolderLevels(const std::wstring& Folder);

// The steps of the run in order (the folder-page branch of Next). Folder errors are raised before
// the page switch; a missing payload resource or a shell link object that cannot be created
// raises from the progress page. Payloads are read from Module (nullptr: the program itself).
void RunInstallation(TInstallView& View, HMODULE Module = nullptr);

// The uninstall key with an empty default value, its six string values and EstimatedSize, the
// kilobytes of the payloads carried by Module (nullptr: the program itself) as a DWORD.
void WriteUninstallEntry(const TInstallView& View, const std::wstring& ProductName, HMODULE Module = nullptr);

// The size of the payload resources of Module in kilobytes, rounded up; missing ones count 0.
int PayloadKilobytes(HMODULE Module = nullptr);

// Writes payloads 0..4 into Folder, advancing the progress after each whatever became of the
// file; true once all rows are done. A missing resource raises.
bool ExtractPayloadFiles(TInstallView& View, const std::wstring& Folder, HMODULE Module = nullptr);

// Registration, shortcuts and run-after commands; true when done. Each register command starts
// once its unregister command has ended (or after UnregisterWaitMs), the window handling its
// messages meanwhile.
bool RunPostInstallSteps(TInstallView& View, const std::wstring& Folder);

inline constexpr DWORD UnregisterWaitMs = 60000;

// The percentage after N of the rows: round(100 / (Max + 1) * N), halves to even, and "%".
std::wstring PercentText(int Max, int N);

// The test program's window: an edit box for a subtitle line, a button that shows it
// (OSDTextout), a button that opens a movie file (OpenFlash), and a status line that tells what
// each call of OSD.dll returned, followed by whether a card bridge is registered on this machine
// (looked up when the window is made). OSD.dll is loaded from the program's own folder when the window
// is made (then InitOSD and OpenFlashStream) and closed when it goes (CloseOSD).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Forms.h"
#include "StdCtrls.h"

// The six functions of OSD.dll: stdcall, one-byte Boolean results.
struct TOsdFunctions {
    uint8_t(__stdcall* CloseOSD)() = nullptr;
    uint8_t(__stdcall* OSDTextout)(const char* Text) = nullptr;
    uint8_t(__stdcall* OSDOFF)(uint8_t Off) = nullptr;
    uint8_t(__stdcall* OpenFlash)(const char* Path) = nullptr;
    uint8_t(__stdcall* InitOSD)() = nullptr;
    uint8_t(__stdcall* OpenFlashStream)() = nullptr;
};

class TOsdTestForm : public TForm {
public:
    explicit TOsdTestForm(TComponent* AOwner);
    ~TOsdTestForm() override;

private:
    void FormCreate(TObject* Sender);
    void ShowClick(TObject* Sender);
    void OpenClick(TObject* Sender);
    void SetStatus(const std::wstring& Text);

    TLabel* FPrompt;
    TEdit* FText;
    TButton* FShow;
    TButton* FOpen;
    TLabel* FStatus;

    HMODULE FLibrary = nullptr;
    TOsdFunctions FOsd;
    bool FInitialized = false;
    bool FBridgeRegistered = false;
};

// True when the card bridge's class (CLSID_RmBridge) has an in-process server registered under
// HKEY_CLASSES_ROOT\CLSID.
bool CardBridgeRegistered();

// The text of a call's result for the status line: "InitOSD: true".
std::wstring CallResult(const wchar_t* Name, uint8_t Result);
// A path in the ANSI code page, as OSD.dll takes it (texts go through WideToAnsi). A path that
// the code page cannot hold is given by its short (8.3) form when the file system has one.
std::string PathToAnsi(const std::wstring& Path);

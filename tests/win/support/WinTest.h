// What the Windows tests share: paths CTest passes (Unix paths under Wine) in Windows form, texts
// for messages, scratch folders and files, programs run to their end (regsvr32 among them),
// registry values read back, waiting, message pumping and the thread's COM apartment.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

// ---- Paths and texts ---------------------------------------------------------------------------

// The Windows form of a path: a Unix path as Wine shows it (Z:\...), any other as it stands.
std::wstring WindowsPath(const std::string& Path);
std::string Utf8(const std::wstring& Text);
std::string Ansi(const std::wstring& Text);  // the ANSI code page, as the system's A functions take texts

// The Windows paths of the files a test program is given, argv[1] to argv[Count] (after
// GoogleTest has taken its options). False, with the usage line or the missing file printed,
// when they are not all there.
bool FileArguments(int argc, char** argv, int Count, const char* Usage, std::vector<std::wstring>& Paths);

// ---- Folders and files -------------------------------------------------------------------------

// A new empty folder "<temporary folder>\tarnel-<Tag>-<process>-<n>" without a trailing "\";
// "" when it cannot be made.
std::wstring MakeTempDir(const std::wstring& Tag);
// Path and everything in it, read-only files too.
void RemoveTree(const std::wstring& Path);

// A folder from MakeTempDir, removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& Tag = L"t") : FPath(MakeTempDir(Tag)) {}
    ~TempFolder() { RemoveTree(FPath); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return FPath; }

private:
    std::wstring FPath;
};

bool IsFile(const std::wstring& Path);
bool IsFolder(const std::wstring& Path);
// Names of the entries of a folder, without "." and "..", in the order the system gives them.
std::vector<std::wstring> FolderEntries(const std::wstring& Folder);

// The whole file (up to 64 MiB), opened so that its writer may keep it open; false when it cannot
// be read.
bool ReadFileBytes(const std::wstring& Path, std::vector<uint8_t>& Bytes);
// The file's bytes, none when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::wstring& Path);
bool WriteFileBytes(const std::wstring& Path, const std::vector<uint8_t>& Bytes);
// The file's lines without their "\n"; a last line without one ends in "<no end of line>".
std::vector<std::string> FileLines(const std::wstring& Path);

// ---- Programs ----------------------------------------------------------------------------------

// Runs a command line and waits for its exit code: -1 when it cannot start, -2 when it is still
// running after TimeoutMs.
int Run(const std::wstring& CommandLine, DWORD TimeoutMs = 120000);
// regsvr32 with Options (L"/s", L"/u /s") on File.
int Regsvr32(const std::wstring& Options, const std::wstring& File);

// ---- The registry ------------------------------------------------------------------------------

// A value read with the W function (texts up to 2047 characters); Found false when there is none.
struct RegTextValue {
    bool Found = false;
    DWORD Type = 0;
    std::wstring Text;
};
RegTextValue ReadRegText(HKEY Root, const std::wstring& Key, const wchar_t* Name);
// A 32-bit value (REG_DWORD or 4 bytes of another type); Found false when there is none.
struct RegDwordValue {
    bool Found = false;
    DWORD Type = 0;
    DWORD Value = 0;
};
RegDwordValue ReadRegDword(HKEY Root, const std::wstring& Key, const wchar_t* Name);
bool RegKeyExists(HKEY Root, const std::wstring& Key);
// The number of values of the key; DWORD(-1) when it cannot be opened.
DWORD RegValueCount(HKEY Root, const std::wstring& Key);

// ---- Waiting and messages ----------------------------------------------------------------------

// Asks Done every StepMs until it says true (true) or GuardMs have passed (false).
template <class F>
bool WaitFor(F Done, DWORD GuardMs = 20000, DWORD StepMs = 50)
{
    const DWORD Start = GetTickCount();
    while (!Done()) {
        if (GetTickCount() - Start > GuardMs)
            return false;
        Sleep(StepMs);
    }
    return true;
}

// Dispatches the thread's waiting messages.
void DispatchWaiting();
// Dispatches the thread's messages until Done says so (true) or about Ms milliseconds have passed
// (false).
template <class F>
bool PumpUntil(DWORD Ms, F Done)
{
    const DWORD Start = GetTickCount();
    for (;;) {
        DispatchWaiting();
        if (Done())
            return true;
        if (GetTickCount() - Start >= Ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The windows of this thread.
int ThreadWindowCount();

// COM for the test thread, apartment threaded, as the system's programs have it.
class ComApartment {
public:
    ComApartment() : FResult(CoInitialize(nullptr)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(FResult))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT Result() const { return FResult; }

private:
    HRESULT FResult;
};

}  // namespace wintest

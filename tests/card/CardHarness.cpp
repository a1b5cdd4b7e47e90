#include "CardHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cardtest {

std::wstring DllPath;
VirtualCardApi Card;

std::string Utf8(const std::wstring& Text)
{
    int N = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string Result(N > 0 ? N - 1 : 0, '\0');
    if (N > 1)
        WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, Result.data(), N, nullptr, nullptr);
    return Result;
}

void SetEnv(const char* Name, const char* Value)
{
    SetEnvironmentVariableA(Name, Value);
}

void SetEnv(const char* Name, const std::wstring& Value)
{
    std::wstring W(Name, Name + std::strlen(Name));
    SetEnvironmentVariableW(W.c_str(), Value.c_str());
}

void ClearCardEnv()
{
    for (const char* Name : {"VIRTUALCARD_DIR", "VIRTUALCARD_MODE", "VIRTUALCARD_PROP446", "VIRTUALCARD_PROP422"})
        SetEnvironmentVariableA(Name, nullptr);
}

int Run(const std::wstring& CommandLine)
{
    std::wstring Line = CommandLine;
    STARTUPINFOW Si = {};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi = {};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
        return -1;
    WaitForSingleObject(Pi.hProcess, 60000);
    DWORD Code = static_cast<DWORD>(-1);
    GetExitCodeProcess(Pi.hProcess, &Code);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return static_cast<int>(Code);
}

int Regsvr32(const wchar_t* Options)
{
    return Run(std::wstring(L"regsvr32.exe ") + Options + L" \"" + DllPath + L"\"");
}

std::wstring MakeTempDir()
{
    wchar_t Base[MAX_PATH];
    GetTempPathW(MAX_PATH, Base);
    static LONG Serial = 0;
    for (;;) {
        wchar_t Name[MAX_PATH + 64];
        std::swprintf(Name, MAX_PATH + 64, L"%lsvirtualcard-%lu-%ld", Base, GetCurrentProcessId(),
                      InterlockedIncrement(&Serial));
        if (CreateDirectoryW(Name, nullptr))
            return Name;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
}

void RemoveTree(const std::wstring& Dir)
{
    if (Dir.empty())
        return;
    for (const std::wstring& Name : FilesIn(Dir))
        DeleteFileW((Dir + L"\\" + Name).c_str());
    RemoveDirectoryW(Dir.c_str());
}

std::vector<std::wstring> FilesIn(const std::wstring& Dir)
{
    std::vector<std::wstring> Names;
    WIN32_FIND_DATAW Found;
    HANDLE Find = FindFirstFileW((Dir + L"\\*").c_str(), &Found);
    if (Find == INVALID_HANDLE_VALUE)
        return Names;
    do {
        if (!(Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            Names.push_back(Found.cFileName);
    } while (FindNextFileW(Find, &Found));
    FindClose(Find);
    std::sort(Names.begin(), Names.end());
    return Names;
}

bool ReadFileBytes(const std::wstring& Path, std::vector<uint8_t>& Bytes)
{
    Bytes.clear();
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER Size;
    bool Ok = GetFileSizeEx(F, &Size) && Size.QuadPart < (64 << 20);
    if (Ok) {
        Bytes.resize(static_cast<size_t>(Size.QuadPart));
        DWORD Got = 0;
        Ok = Bytes.empty() || (ReadFile(F, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Got, nullptr) &&
                               Got == Bytes.size());
    }
    CloseHandle(F);
    return Ok;
}

std::vector<std::string> LogLines(const std::wstring& Dir)
{
    std::vector<uint8_t> Bytes;
    std::vector<std::string> Lines;
    if (!ReadFileBytes(Dir + L"\\calls.log", Bytes))
        return Lines;
    std::string Line;
    for (uint8_t B : Bytes) {
        if (B == '\n') {
            Lines.push_back(Line);
            Line.clear();
        } else {
            Line += static_cast<char>(B);
        }
    }
    if (!Line.empty())
        Lines.push_back(Line + "<no end of line>");
    return Lines;
}

std::vector<std::string> RecordedCalls(LONG From)
{
    std::vector<std::string> Lines;
    const LONG N = Card.CallCount();
    for (LONG I = From; I < N; ++I) {
        const LONG Len = Card.Call(I, nullptr, 0);
        std::string Text(Len > 0 ? Len : 0, '\0');
        Card.Call(I, Text.data(), Len + 1);
        Lines.push_back(Text);
    }
    EXPECT_EQ(Card.Call(N, nullptr, 0), -1);
    return Lines;
}

std::vector<RecordedFrame> RecordedFrames()
{
    std::vector<RecordedFrame> Frames;
    const LONG N = Card.FrameCount();
    for (LONG I = 0; I < N; ++I) {
        RecordedFrame F;
        Card.Frame(I, &F.Info, nullptr, 0);
        F.Bytes.resize(F.Info.Kept ? F.Info.ByteCount : 0);
        const LONG Got = Card.Frame(I, nullptr, F.Bytes.data(), static_cast<ULONG>(F.Bytes.size()));
        EXPECT_EQ(Got, static_cast<LONG>(F.Bytes.size())) << "frame " << I;
        Frames.push_back(std::move(F));
    }
    EXPECT_EQ(Card.Frame(N, nullptr, nullptr, 0), -1);
    return Frames;
}

PageBuffer::PageBuffer(size_t Size, uint8_t Seed) : N(Size)
{
    P = static_cast<uint8_t*>(VirtualAlloc(nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!P)
        return;
    for (size_t I = 0; I < Size; ++I)
        P[I] = static_cast<uint8_t>(I * 7 + (I >> 11) + Seed);
    static const uint8_t Header[8] = {0x3E, 0x04, 0xB4, 0x08, 0x02, 0x80, 0x01, 0xE0};
    std::memcpy(P, Header, Size < 8 ? Size : 8);
}

PageBuffer::~PageBuffer() { Free(); }

void PageBuffer::Free()
{
    if (P)
        VirtualFree(P, 0, MEM_RELEASE);
    P = nullptr;
}

void Connection::Connect()
{
    CreateHr = CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                                reinterpret_cast<void**>(&Root));
    if (FAILED(CreateHr))
        return;
    FindHr = Root->FindPin(RmPinIndex, RmPinKind, RmCategoryPinOsd, IID_IRmStream, reinterpret_cast<void**>(&Stream));
    Root->Release();
    Root = nullptr;
    if (FAILED(FindHr))
        return;
    Stream->Init();
    ControlHr = Stream->QueryInterface(IID_IRmControlNode, reinterpret_cast<void**>(&Control));
    if (FAILED(ControlHr))
        return;
    MapMemHr = Stream->QueryInterface(IID_IRmMapMem, reinterpret_cast<void**>(&MapMem));
    if (FAILED(MapMemHr))
        return;
    Control->GetProperty(RmProperty446, &A);
    Control->GetProperty(RmProperty422, &B);
    Control->SetProperty(RmProperty422, Mode422(A, B));
}

DWORD Connection::Submit(const void* Buffer, ULONG Size, DWORD WaitMs)
{
    RmBufferDescriptor D = RmMakeDescriptor(Buffer, Size);
    RmCompletion C = {};
    C.Event = NewEvent();
    DWORD Result = WAIT_FAILED;
    if (Stream) {
        const HRESULT Hr = Stream->SubmitBuffer(&D, &C);
        Result = SUCCEEDED(Hr) ? WaitForSingleObject(C.Event, WaitMs) : static_cast<DWORD>(Hr);
    }
    if (Control) {
        Control->SetProperty(RmPropertyOsdWindow, reinterpret_cast<RmPropertyValue>(&Window));
        Control->SetProperty(RmProperty824, 1);
    }
    CloseHandle(C.Event);
    return Result;
}

void Connection::Stop()
{
    if (Stream)
        Stream->Stop();
    if (Control)
        Control->SetProperty(RmProperty825, 1);
}

void Connection::Release()
{
    for (IUnknown** P : {reinterpret_cast<IUnknown**>(&Stream), reinterpret_cast<IUnknown**>(&Control),
                         reinterpret_cast<IUnknown**>(&MapMem), reinterpret_cast<IUnknown**>(&Root)})
        if (*P) {
            (*P)->Release();
            *P = nullptr;
        }
}

RmPropertyValue Mode422(RmPropertyValue A, RmPropertyValue B)
{
    uint32_t V = (static_cast<uint32_t>(B) & ~0x40u) | 0x01u;
    if (static_cast<int32_t>(A) >= 9)
        V = (V | 0x80000000u) & ~0x20u;
    return V;
}

void CardTest::SetUp()
{
    ASSERT_TRUE(Card.Reset) << "VirtualCard.dll is not loaded";
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ClearCardEnv();
    Card.Reset();
    Dir = MakeTempDir();
    ASSERT_FALSE(Dir.empty());
}

void CardTest::TearDown()
{
    ClearCardEnv();
    Card.Reset();  // closes calls.log so the folder can go
    RemoveTree(Dir);
    CoUninitialize();
}

HANDLE NewEvent(const wchar_t* Name)
{
    return CreateEventW(nullptr, TRUE, FALSE, Name);
}

bool EventExists(const wchar_t* Name)
{
    HANDLE H = OpenEventW(SYNCHRONIZE, FALSE, Name);
    if (!H)
        return false;
    CloseHandle(H);
    return true;
}

}  // namespace cardtest

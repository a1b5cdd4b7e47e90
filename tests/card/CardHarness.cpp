/*
 * Implements the VirtualCard test harness around two shared globals, the DLL path and the card's
 * record API, which the record readers, Regsvr32 and the fixture all use. A Connection is driven
 * in order Connect, Submit, Stop, Release. Connect stops at the first failed HRESULT, so later
 * interface pointers stay null, and Submit and Stop check each pointer before use. CardTest resets
 * the card and environment around each test and owns its temporary folder.
 */
#include "CardHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cardtest {

std::wstring DllPath;
VirtualCardApi Card;

void SetEnv(const char* Name, const char* Value)
{
    SetEnvironmentVariableA(Name, Value);
}

void SetEnv(const char* Name, const std::wstring& Value)
{
    // Each char is widened on its own, so only ASCII names carry over unchanged.
    std::wstring W(Name, Name + std::strlen(Name));
    SetEnvironmentVariableW(W.c_str(), Value.c_str());
}

int Regsvr32(const wchar_t* Options)
{
    return wintest::Regsvr32(Options, DllPath);
}

std::vector<std::wstring> FilesIn(const std::wstring& Dir)
{
    std::vector<std::wstring> Names;
    for (const std::wstring& Name : FolderEntries(Dir))
        if (IsFile(Dir + L"\\" + Name))
            Names.push_back(Name);
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::vector<std::string> RecordedCalls(LONG From)
{
    std::vector<std::string> Lines = CardCalls(Card, From);
    // Asking for the call one past the last must report -1, which shows the count and the record
    // agree.
    EXPECT_EQ(Card.Call(Card.CallCount(), nullptr, 0), -1);
    return Lines;
}

std::vector<CardFrame> RecordedFrames()
{
    std::vector<CardFrame> Frames = CardFrames(Card);
    for (size_t I = 0; I < Frames.size(); ++I)
        EXPECT_EQ(Frames[I].Copied, static_cast<LONG>(Frames[I].Bytes.size())) << "frame " << I;
    EXPECT_EQ(Card.Frame(Card.FrameCount(), nullptr, nullptr, 0), -1);
    return Frames;
}

PageBuffer::PageBuffer(size_t Size, uint8_t Seed) : N(Size)
{
    P = static_cast<uint8_t*>(VirtualAlloc(nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!P)
        return;
    // The byte pattern shifts every 2048 bytes as well as with Seed, so buffers with different
    // seeds or offsets differ. For example, I = 2048 with Seed 0 gives (14336 + 1) mod 256 = 1.
    for (size_t I = 0; I < Size; ++I)
        P[I] = static_cast<uint8_t>(I * 7 + (I >> 11) + Seed);
    static const uint8_t Header[8] = {0x3E, 0x04, 0xB4, 0x08, 0x02, 0x80, 0x01, 0xE0};
    // The header overwrites only as many bytes as exist, so buffers shorter than 8 bytes stay in
    // bounds.
    std::memcpy(P, Header, Size < 8 ? Size : 8);
}

PageBuffer::~PageBuffer() { Free(); }

void PageBuffer::Free()
{
    if (P)
        VirtualFree(P, 0, MEM_RELEASE);
    // Nulling P lets the destructor run after an explicit Free without releasing the pages twice.
    P = nullptr;
}

void Connection::Connect()
{
    CreateHr = CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                                reinterpret_cast<void**>(&Root));
    if (FAILED(CreateHr))
        return;
    FindHr = Root->FindPin(RmPinIndex, RmPinKind, RmCategoryPinOsd, IID_IRmStream, reinterpret_cast<void**>(&Stream));
    // Root is needed only to find the pin, so it is released here and Release later skips it.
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
        // A failed submit returns its HRESULT cast to DWORD instead of a wait code. With no
        // stream, the result stays WAIT_FAILED.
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
    // Example: with B = 0x60 this gives 0x21, and with A = 9 the next step yields 0x80000001.
    uint32_t V = (static_cast<uint32_t>(B) & ~0x40u) | 0x01u;
    if (static_cast<int32_t>(A) >= 9)
        V = (V | 0x80000000u) & ~0x20u;
    return V;
}

void CardTest::SetUp()
{
    ASSERT_TRUE(Card.Reset) << "VirtualCard.dll is not loaded";
    // Card.Reset is checked first, so a missing DLL fails before COM is initialised.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ClearCardEnv();
    Card.Reset();
    Dir = MakeTempDir(L"card");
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
    // The probe's own handle is closed so the check itself does not keep the event alive.
    CloseHandle(H);
    return true;
}

}  // namespace cardtest

// Soak: OSDTextout over and over with the engine's ticks in between leaves the process's handles,
// GDI and USER objects and heap blocks where they were. OSD_SOAK_CALLS sets the number of calls
// (default 10,000).
#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LibraryHarness.h"
#include "TestMovies.h"

using namespace osdtest;

namespace {

struct TCounts {
    DWORD Handles = 0;
    DWORD Gdi = 0;
    DWORD User = 0;
    long long HeapBlocks = 0;
    long long HeapBytes = 0;
};

// The process's kernel handles: GetProcessHandleCount where the system answers it; Wine answers 0,
// so then the process's entries in the system's handle list.
DWORD HandleCount()
{
    DWORD N = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &N) && N > 0)
        return N;
    using QuerySystem = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    auto Query = reinterpret_cast<QuerySystem>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!Query)
        return 0;
    struct Entry {  // SYSTEM_HANDLE_ENTRY
        ULONG OwnerPid;
        BYTE ObjectType;
        BYTE HandleFlags;
        USHORT HandleValue;
        void* ObjectPointer;
        ULONG AccessMask;
    };
    std::vector<BYTE> Buffer(1 << 20);
    ULONG Length = 0;
    LONG Status;
    while ((Status = Query(16 /* SystemHandleInformation */, Buffer.data(), static_cast<ULONG>(Buffer.size()),
                           &Length)) == static_cast<LONG>(0xC0000004) /* STATUS_INFO_LENGTH_MISMATCH */)
        Buffer.resize(Buffer.size() * 2);
    if (Status != 0)
        return 0;
    const ULONG Count = *reinterpret_cast<ULONG*>(Buffer.data());
    const auto* E = reinterpret_cast<const Entry*>(Buffer.data() + sizeof(void*));
    for (ULONG i = 0; i < Count; ++i)
        N += E[i].OwnerPid == GetCurrentProcessId();
    return N;
}

// GDI objects: GetGuiResources where the system answers it; under Wine, which answers 0, the live
// entries of the GDI handle table that the process environment block points to.
DWORD GdiCount()
{
    const DWORD N = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (N > 0)
        return N;
    struct Entry {  // Wine's GDI_HANDLE_ENTRY
        UINT64 Object;
        ULONG Owner;
        USHORT Unique;
        UCHAR Type;
        UCHAR Flags;
        UINT64 UserPointer;
    };
    static_assert(sizeof(Entry) == 24);
    const auto* Peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const auto* Table = *reinterpret_cast<const Entry* const*>(Peb + (sizeof(void*) == 8 ? 0xF8 : 0x94));
    DWORD Live = 0;
    if (Table)
        for (int i = 0; i < 0x10000; ++i)
            Live += Table[i].Type != 0;
    return Live;
}

BOOL CALLBACK CountWindows(HWND Wnd, LPARAM Count)
{
    ++*reinterpret_cast<DWORD*>(Count);
    EnumChildWindows(Wnd, CountWindows, Count);
    return TRUE;
}

// USER objects: GetGuiResources where the system answers it; under Wine the thread's windows.
DWORD UserCount()
{
    DWORD N = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (N > 0)
        return N;
    EnumThreadWindows(GetCurrentThreadId(), CountWindows, reinterpret_cast<LPARAM>(&N));
    return N;
}

TCounts Measure()
{
    TCounts C;
    C.Handles = HandleCount();
    C.Gdi = GdiCount();
    C.User = UserCount();
    HANDLE Heaps[256];
    const DWORD N = GetProcessHeaps(256, Heaps);
    for (DWORD i = 0; i < N && i < 256; ++i) {
        if (!HeapLock(Heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY E = {};
        while (HeapWalk(Heaps[i], &E))
            if (E.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                ++C.HeapBlocks;
                C.HeapBytes += E.cbData;
            }
        HeapUnlock(Heaps[i]);
    }
    return C;
}

void Print(const char* When, const TCounts& C)
{
    std::printf("%-7s handles %lu, GDI objects %lu, windows %lu, heap blocks %lld (%lld bytes)\n", When,
                C.Handles, C.Gdi, C.User, C.HeapBlocks, C.HeapBytes);
}

int Calls()
{
    const char* Text = std::getenv("OSD_SOAK_CALLS");
    const int N = Text ? std::atoi(Text) : 0;
    return N > 0 ? N : 10000;
}

TEST_F(LibraryTest, ManyTextsLeaveHandlesGdiObjectsAndHeapFlat)
{
    const int N = Calls();
    ASSERT_EQ(Osd.InitOSD(), 1);
    // A subtitle movie without per-frame scripts: the built-in movie's clock makes new script
    // objects all the time, and how the control keeps those is the control's matter.
    const std::wstring Dir = TempDir();
    const std::wstring Movie = Dir + L"\\subtitle.swf";
    ASSERT_TRUE(WriteFileBytes(Movie, StaticMovie({{"w", 1024}, {"h", 100}}, true, 1024, 100)));
    ASSERT_EQ(Osd.OpenFlash(Ansi(Movie).c_str()), 1);
    const char* Texts[] = {"Soak \xB2\xE2\xCA\xD4", "A longer subtitle line for the soak test", ""};
    // Warm up: first-use allocations of the control, the card and the system settle here.
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(Osd.OSDTextout(Texts[i % 3]), 1);
        Pump(0);
    }
    ASSERT_EQ(PumpTicks(2, 5000), 2);
    Card.Reset();
    const TCounts Before = Measure();
    Print("before", Before);

    const DWORD Start = GetTickCount();
    int Ticks = 0;
    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(Osd.OSDTextout(Texts[i % 3]), 1) << "call " << i;
        Pump(0);
        if (i % 100 == 99) {
            Ticks += PumpTicks(1, 5000);  // a tick between shows, every hundred calls
            Card.Reset();                // the card's record of calls and frames goes
        }
    }
    ASSERT_EQ(PumpTicks(1, 5000), 1);
    Card.Reset();
    const TCounts After = Measure();
    Print("after", After);
    std::printf("%d calls and %d ticks in %lu ms\n", N, Ticks, GetTickCount() - Start);
    EXPECT_EQ(Ticks, N / 100);

    EXPECT_LE(After.Handles, Before.Handles + 2);
    EXPECT_LE(After.Gdi, Before.Gdi + 2);
    EXPECT_LE(After.User, Before.User + 2);
    EXPECT_LE(After.HeapBlocks, Before.HeapBlocks + 64);
    EXPECT_LE(After.HeapBytes, Before.HeapBytes + 256 * 1024);
    ASSERT_EQ(Osd.CloseOSD(), 1);
    RemoveTree(Dir);
}

}  // namespace

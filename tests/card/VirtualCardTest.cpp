// VirtualCard.dll driven through COM and the bridge declarations as the engine drives it.
#include <cstring>
#include <set>
#include <thread>

#include "CardHarness.h"

using namespace cardtest;

namespace {

// Builds the dump file name the card is expected to use: the number is zero-padded to six digits,
// so N = 8 gives "frame-000008.osd" inside Dir. Thirty-two wide characters hold the name even for
// the longest int.
std::wstring FrameFile(const std::wstring& Dir, int N)
{
    wchar_t Name[32];
    std::swprintf(Name, 32, L"frame-%06d.osd", N);
    return Dir + L"\\" + Name;
}

// A failed read is reported with the path but does not stop the test. The empty vector returned
// then fails whatever comparison follows.
std::vector<uint8_t> FileBytes(const std::wstring& Path)
{
    std::vector<uint8_t> Bytes;
    EXPECT_TRUE(ReadFileBytes(Path, Bytes)) << Utf8(Path);
    return Bytes;
}

// Reads the card's last error text through the record exports. Tests expect "" after a clean
// session and a leading reason after a refused creation.
std::string LastError()
{
    char Text[512];
    Card.LastError(Text, sizeof Text);
    return Text;
}

// Reads the Index-th 32-bit word in host byte order, which is little-endian on Windows. memcpy
// avoids an unaligned read through a cast pointer.
uint32_t Word(const uint8_t* Bytes, int Index)
{
    uint32_t W;
    std::memcpy(&W, Bytes + Index * 4, 4);
    return W;
}

}  // namespace

// The engine's whole life with the card: connect, start, one frame, stop.
TEST_F(CardTest, EngineSessionIsRecordedAndDumped)
{
    // The folder must be set before the bridge object is created, because settings are read at
    // creation. BadSettingsRefuseCreation shows creation failing on bad values.
    SetEnv("VIRTUALCARD_DIR", Dir);
    PageBuffer Frame(FrameSize);
    const std::vector<uint8_t> Sent = Frame.Copy();
    // Built before the session from the same address and size, so it shows that the card stored
    // the submitted descriptor unchanged.
    RmBufferDescriptor Sentinel = RmMakeDescriptor(Frame.Data(), FrameSize);
    {
        Connection C;
        C.Connect();
        ASSERT_EQ(C.CreateHr, S_OK);
        ASSERT_EQ(C.FindHr, S_OK);
        ASSERT_EQ(C.ControlHr, S_OK);
        ASSERT_EQ(C.MapMemHr, S_OK);
        EXPECT_EQ(C.A, 9u);
        EXPECT_EQ(C.B, 0x60u);
        EXPECT_EQ(C.Stream->Start(), S_OK);
        EXPECT_EQ(C.Submit(Frame.Data(), FrameSize), WAIT_OBJECT_0);
        C.Stop();

        // Properties keep what was written.
        RmPropertyValue V = 0;
        EXPECT_EQ(C.Control->GetProperty(RmProperty422, &V), S_OK);
        // 0x80000001 is the value Connect writes when 446 and 422 read their defaults, 9 and 0x60.
        // It matches the first row of PropertiesComeFromTheEnvironment.
        EXPECT_EQ(V, 0x80000001u);
        EXPECT_EQ(C.Control->GetProperty(RmProperty824, &V), S_OK);
        EXPECT_EQ(V, 1u);
        EXPECT_EQ(C.Control->GetProperty(RmPropertyOsdWindow, &V), S_OK);
        // Property 822 holds the address of the window record C passed, not a copy. The log line
        // "SetProperty 822 0 0 640 480" shows the card read that record's contents.
        EXPECT_EQ(V, reinterpret_cast<RmPropertyValue>(&C.Window));
    }
    // The full order the engine produces. The 822, 824 and 825 writes come after the frame, and
    // the last three reads are the checks above. Any extra or reordered bridge call fails this
    // comparison.
    const std::vector<std::string> Expected = {
        "FindPin 0 -2 CATEGORY_PIN_OSD", "Init", "GetProperty 446", "GetProperty 422",
        "SetProperty 422 0x80000001", "Start", "SubmitBuffer 308232", "SetProperty 822 0 0 640 480",
        "SetProperty 824 1", "Stop", "SetProperty 825 1", "GetProperty 422", "GetProperty 824",
        "GetProperty 822"};
    EXPECT_EQ(RecordedCalls(), Expected);
    // calls.log holds exactly the lines of the in-memory record, one per call.
    EXPECT_EQ(CallsLog(Dir), Expected);

    const auto Frames = RecordedFrames();
    ASSERT_EQ(Frames.size(), 1u);
    EXPECT_EQ(Frames[0].Info.ByteCount, FrameSize);
    EXPECT_EQ(Frames[0].Info.FileNumber, 1);
    EXPECT_EQ(Frames[0].Info.Kept, 1);
    EXPECT_EQ(Frames[0].Info.Signalled, 1);
    // 56 is the descriptor size checked in DescriptorLayout. The recorded copy must match byte for
    // byte.
    EXPECT_EQ(std::memcmp(Frames[0].Info.Descriptor, &Sentinel, 56), 0);
    EXPECT_TRUE(Frames[0].Bytes == Sent);
    EXPECT_TRUE(FileBytes(FrameFile(Dir, 1)) == Sent);
    // Only the log and one frame file appear. The file number 1 starts from an empty folder.
    EXPECT_EQ(FilesIn(Dir), (std::vector<std::wstring>{L"calls.log", L"frame-000001.osd"}));
    EXPECT_EQ(LastError(), "");
}

// Frame files go on after the highest one present; calls.log grows; a second bridge object in
// the same folder goes on numbering.
TEST_F(CardTest, DumpsAppendToWhatTheFolderHolds)
{
    {
        // Pre-fills the folder. Only frame-000007.osd fits the frame name pattern. frame-x.osd has
        // no number and the .bak file has a different ending, so neither may raise the next number
        // above 8.
        HANDLE F = CreateFileW((Dir + L"\\calls.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        DWORD W;
        WriteFile(F, "earlier\n", 8, &W, nullptr);
        CloseHandle(F);
        for (const wchar_t* Name : {L"\\frame-000007.osd", L"\\frame-x.osd", L"\\frame-000003.osd.bak"})
            CloseHandle(CreateFileW((Dir + Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    }
    // The three buffers use different sizes and seeds, so each dump file can be matched to its
    // buffer.
    SetEnv("VIRTUALCARD_DIR", Dir);
    PageBuffer One(1000, 1), Two(2000, 2), Three(3000, 3);
    {
        Connection C;
        C.Connect();
        ASSERT_EQ(C.FindHr, S_OK);
        EXPECT_EQ(C.Submit(One.Data(), 1000), WAIT_OBJECT_0);
        EXPECT_EQ(C.Submit(Two.Data(), 2000), WAIT_OBJECT_0);
    }
    {
        // A second bridge object in the same folder must rescan it. Its first frame becomes 10,
        // after the 8 and 9 written by the first object.
        Connection C;
        C.Connect();
        ASSERT_EQ(C.FindHr, S_OK);
        EXPECT_EQ(C.Submit(Three.Data(), 3000), WAIT_OBJECT_0);
    }
    EXPECT_TRUE(FileBytes(FrameFile(Dir, 8)) == One.Copy());
    EXPECT_TRUE(FileBytes(FrameFile(Dir, 9)) == Two.Copy());
    EXPECT_TRUE(FileBytes(FrameFile(Dir, 10)) == Three.Copy());
    const auto Lines = CallsLog(Dir);
    ASSERT_GE(Lines.size(), 2u);
    // The existing log content is kept and new lines are appended after it, not written over it.
    EXPECT_EQ(Lines[0], "earlier");
    EXPECT_EQ(Lines[1], "FindPin 0 -2 CATEGORY_PIN_OSD");
    // Exactly one SubmitBuffer line with count 2000 shows each submit is logged once, even across
    // two objects.
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "SubmitBuffer 2000"), 1);
    const auto Frames = RecordedFrames();
    ASSERT_EQ(Frames.size(), 3u);
    // The in-memory record counts frames from this process only, three of them. The file number
    // still follows the folder.
    EXPECT_EQ(Frames[2].Info.FileNumber, 10);
}

// Without a folder the record is kept in memory only.
TEST_F(CardTest, NoFolderNoFiles)
{
    PageBuffer Frame(FrameSize);
    Connection C;
    C.Connect();
    ASSERT_EQ(C.FindHr, S_OK);
    EXPECT_EQ(C.Submit(Frame.Data(), FrameSize), WAIT_OBJECT_0);
    const auto Frames = RecordedFrames();
    ASSERT_EQ(Frames.size(), 1u);
    // FileNumber 0 marks a frame that was not written to disk. Bytes are still kept in memory.
    EXPECT_EQ(Frames[0].Info.FileNumber, 0);
    EXPECT_TRUE(Frames[0].Bytes == Frame.Copy());
    EXPECT_TRUE(FilesIn(Dir).empty());
}

// What 446 and 422 read, from the environment, and the 422 the engine writes from them.
TEST_F(CardTest, PropertiesComeFromTheEnvironment)
{
    // Each row sets both environment values. A nullptr means unset. A and B are what Connect reads
    // back from 446 and 422, and Written is the fifth recorded call. The rows cover decimal, hex
    // with either prefix case, negative values and the full 32-bit range.
    const struct {
        const char* Prop446;
        const char* Prop422;
        RmPropertyValue A, B;
        const char* Written;
    } Cases[] = {
        {nullptr, nullptr, 9, 0x60, "SetProperty 422 0x80000001"},
        {"", "", 9, 0x60, "SetProperty 422 0x80000001"},
        {"8", "0x41", 8, 0x41, "SetProperty 422 0x1"},
        {"9", "0", 9, 0, "SetProperty 422 0x80000001"},
        {"-1", "0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF, "SetProperty 422 0xFFFFFFBF"},
        {"0x7FFFFFFF", "0X20", 0x7FFFFFFF, 0x20, "SetProperty 422 0x80000001"},
        {"-2147483648", "4294967295", 0x80000000, 0xFFFFFFFF, "SetProperty 422 0xFFFFFFBF"},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(std::string("446=") + (K.Prop446 ? K.Prop446 : "(unset)") + " 422=" +
                     (K.Prop422 ? K.Prop422 : "(unset)"));
        // Clears the record so Calls[4] is this iteration's SetProperty 422, after FindPin, Init
        // and the two reads.
        Card.Reset();
        // SetEnv with nullptr removes the variable. The first row then tests the defaults, while
        // the second row tests empty strings, which also give the defaults.
        SetEnv("VIRTUALCARD_PROP446", K.Prop446);
        SetEnv("VIRTUALCARD_PROP422", K.Prop422);
        Connection C;
        C.Connect();
        ASSERT_EQ(C.MapMemHr, S_OK);
        EXPECT_EQ(C.A, K.A);
        // Negative input wraps into 32 bits. For example, "-1" reads as 0xFFFFFFFF and
        // "-2147483648" as 0x80000000.
        EXPECT_EQ(C.B, K.B);
        const auto Calls = RecordedCalls();
        ASSERT_EQ(Calls.size(), 5u);
        EXPECT_EQ(Calls[4], K.Written);
    }
}

// "fail" makes a read fail and leaves the caller's value alone; a write afterwards reads back.
TEST_F(CardTest, PropertyReadsCanFail)
{
    // "fail" is accepted at creation but makes GetProperty return E_FAIL for that property.
    SetEnv("VIRTUALCARD_PROP446", "fail");
    SetEnv("VIRTUALCARD_PROP422", "fail");
    Connection C;
    C.Connect();
    ASSERT_EQ(C.MapMemHr, S_OK);
    RmPropertyValue V = 0x1234;
    EXPECT_EQ(C.Control->GetProperty(RmProperty446, &V), E_FAIL);
    // On failure the out value stays 0x1234; the card does not write to it.
    EXPECT_EQ(V, 0x1234u);
    EXPECT_EQ(C.Control->GetProperty(RmProperty422, &V), S_OK);  // Connect wrote it
    // Both reads failed, so Connect worked from zeros, and the value it wrote equals Mode422(0,
    // 0).
    EXPECT_EQ(V, Mode422(0, 0));
    // A property never written and with no environment default reads as E_INVALIDARG. V is again
    // left alone.
    EXPECT_EQ(C.Control->GetProperty(777, &V), E_INVALIDARG);  // never written
    EXPECT_EQ(V, Mode422(0, 0));
    // A null out pointer is checked before anything else and gives E_POINTER.
    EXPECT_EQ(C.Control->GetProperty(RmProperty446, nullptr), E_POINTER);
}

// Values the card does not understand stop it being created, with the reason.
TEST_F(CardTest, BadSettingsRefuseCreation)
{
    // Each row sets one bad variable. The mode must be a known word or a delay in range, and
    // matching is case-sensitive: "Hang" is refused where "hang" works. Numbers must fit 32 bits
    // signed or unsigned, with no trailing text. The folder must exist.
    const struct {
        const char* Name;
        const char* Value;
        const char* Said;
    } Cases[] = {
        {"VIRTUALCARD_MODE", "sometimes", "VIRTUALCARD_MODE is \"sometimes\""},
        {"VIRTUALCARD_MODE", "-5", "VIRTUALCARD_MODE is \"-5\""},
        {"VIRTUALCARD_MODE", "3600001", "VIRTUALCARD_MODE is \"3600001\""},
        {"VIRTUALCARD_MODE", "Hang", "VIRTUALCARD_MODE is \"Hang\""},
        {"VIRTUALCARD_PROP446", "nine", "VIRTUALCARD_PROP446 is \"nine\""},
        {"VIRTUALCARD_PROP446", "0x", "VIRTUALCARD_PROP446 is \"0x\""},
        {"VIRTUALCARD_PROP422", "0x100000000", "VIRTUALCARD_PROP422 is \"0x100000000\""},
        {"VIRTUALCARD_PROP422", "-2147483649", "VIRTUALCARD_PROP422 is \"-2147483649\""},
        {"VIRTUALCARD_PROP422", "12 ", "VIRTUALCARD_PROP422 is \"12 \""},
        {"VIRTUALCARD_DIR", "C:\\no\\such\\folder", "VIRTUALCARD_DIR is \"C:\\no\\such\\folder\", which is not a folder"},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(std::string(K.Name) + "=" + K.Value);
        // Only the variable under test is set, so no earlier row's value can cause the refusal.
        ClearCardEnv();
        Card.Reset();
        SetEnv(K.Name, K.Value);
        IRmRoot* Root = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                                   reinterpret_cast<void**>(&Root)),
                  E_INVALIDARG);
        // A refused creation leaves the out pointer null.
        EXPECT_EQ(Root, nullptr);
        // rfind with position 0 checks that the error text starts with the expected reason. More
        // may follow.
        EXPECT_EQ(LastError().rfind(K.Said, 0), 0u) << LastError();
        // Refusal happens before any bridge call is recorded.
        EXPECT_EQ(Card.CallCount(), 0);
    }
}

// The four faults, each as the engine meets it.
TEST_F(CardTest, FaultModes)
{
    PageBuffer Frame(FrameSize);
    SetEnv("VIRTUALCARD_DIR", Dir);

    // "absent" fails creation itself with CLASS_E_CLASSNOTAVAILABLE, which the engine sees as no
    // card. Nothing is recorded.
    SetEnv("VIRTUALCARD_MODE", "absent");
    {
        Connection C;
        C.Connect();
        EXPECT_EQ(C.CreateHr, CLASS_E_CLASSNOTAVAILABLE) << std::hex << C.CreateHr;
        EXPECT_EQ(C.Root, nullptr);
        EXPECT_EQ(Card.CallCount(), 0);
    }

    Card.Reset();
    // "nopin" creates the root, but FindPin fails and is still logged.
    SetEnv("VIRTUALCARD_MODE", "nopin");
    {
        Connection C;
        C.Connect();
        EXPECT_EQ(C.CreateHr, S_OK);
        EXPECT_TRUE(FAILED(C.FindHr));
        EXPECT_EQ(C.Stream, nullptr);
        EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"FindPin 0 -2 CATEGORY_PIN_OSD"});
    }

    Card.Reset();
    // "nocontrol" denies only the control node. The stream and map-memory interfaces are still
    // served, and the session runs without any property calls.
    SetEnv("VIRTUALCARD_MODE", "nocontrol");
    {
        Connection C;
        C.Connect();
        EXPECT_EQ(C.FindHr, S_OK);
        EXPECT_EQ(C.ControlHr, E_NOINTERFACE);
        EXPECT_EQ(C.Control, nullptr);
        IRmMapMem* MapMem = nullptr;
        // QueryInterface on the stream still yields IRmMapMem in this mode.
        EXPECT_EQ(C.Stream->QueryInterface(IID_IRmMapMem, reinterpret_cast<void**>(&MapMem)), S_OK);
        if (MapMem)
            MapMem->Release();
        // The stream works without the node.
        C.Stream->Start();
        EXPECT_EQ(C.Submit(Frame.Data(), FrameSize), WAIT_OBJECT_0);
        C.Stop();
        EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"FindPin 0 -2 CATEGORY_PIN_OSD", "Init", "Start",
                                                              "SubmitBuffer 308232", "Stop"}));
        EXPECT_EQ(Card.FrameCount(), 1);
    }

    Card.Reset();
    // "nomapmem" denies only IRmMapMem. Connect then stops after Init, so no property calls are
    // recorded.
    SetEnv("VIRTUALCARD_MODE", "nomapmem");
    {
        Connection C;
        C.Connect();
        EXPECT_EQ(C.ControlHr, S_OK);
        EXPECT_EQ(C.MapMemHr, E_NOINTERFACE);
        EXPECT_EQ(C.MapMem, nullptr);
        // The node is reached from the stream, and the stream from the node.
        IRmStream* Again = nullptr;
        EXPECT_EQ(C.Control->QueryInterface(IID_IRmStream, reinterpret_cast<void**>(&Again)), S_OK);
        // QueryInterface from the node returns the same stream pointer, so the node and stream are
        // one object.
        EXPECT_EQ(Again, C.Stream);
        if (Again)
            Again->Release();
        EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"FindPin 0 -2 CATEGORY_PIN_OSD", "Init"}));
    }
}

// FindPin finds the one OSD pin only.
TEST_F(CardTest, FindPinFindsTheOsdPinOnly)
{
    IRmRoot* Root = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                               reinterpret_cast<void**>(&Root)),
              S_OK);
    const struct {
        LONG Index;
        const char* Category;
        const IID* Riid;
        bool Found;
        const char* Line;
    } Cases[] = {
        {0, "CATEGORY_PIN_OSD", &IID_IRmStream, true, "FindPin 0 -2 CATEGORY_PIN_OSD"},
        {0, "CATEGORY_PIN_OSD", &IID_IRmControlNode, true, "FindPin 0 -2 CATEGORY_PIN_OSD"},
        {0, "CATEGORY_PIN_VIDEO", &IID_IRmStream, false, "FindPin 0 -2 CATEGORY_PIN_VIDEO"},
        {0, "category_pin_osd", &IID_IRmStream, false, "FindPin 0 -2 category_pin_osd"},
        {0, "", &IID_IRmStream, false, "FindPin 0 -2 "},
        {0, "CATEGORY_PIN_OSD\n", &IID_IRmStream, false, "FindPin 0 -2 CATEGORY_PIN_OSD\\x0A"},
        {1, "CATEGORY_PIN_OSD", &IID_IRmStream, false, "FindPin 1 -2 CATEGORY_PIN_OSD"},
        {0, nullptr, &IID_IRmStream, false, "FindPin 0 -2 (null)"},
        {0, "CATEGORY_PIN_OSD", &IID_IRmRoot, false, "FindPin 0 -2 CATEGORY_PIN_OSD"},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Line);
        Card.Reset();
        // A non-null starting value shows that a failed FindPin clears the out pointer.
        IUnknown* Pin = reinterpret_cast<IUnknown*>(1);
        // Only index 0, the exact case-sensitive category "CATEGORY_PIN_OSD" and a stream or node
        // IID succeed. Every call, found or not, is logged with its raw arguments.
        const HRESULT Hr = Root->FindPin(K.Index, RmPinKind, K.Category, *K.Riid, reinterpret_cast<void**>(&Pin));
        EXPECT_EQ(SUCCEEDED(Hr), K.Found) << std::hex << Hr;
        EXPECT_EQ(Pin != nullptr, K.Found);
        if (Pin)
            Pin->Release();
        // A control character in the category is logged escaped, for example "\x0A" for the
        // newline. A null category is logged as "(null)".
        EXPECT_EQ(RecordedCalls(), std::vector<std::string>{K.Line});
    }
    // An unreadable category and a missing out pointer are refused, not read.
    Card.Reset();
    void* Pin = nullptr;
    // A reserved, uncommitted page, so any read of the category would fault. The card must detect
    // this, refuse the call and log "(unreadable)".
    char* NoAccess = static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
    EXPECT_TRUE(FAILED(Root->FindPin(0, RmPinKind, NoAccess, IID_IRmStream, &Pin)));
    // The out pointer is checked too, and this call is still logged under its category.
    EXPECT_EQ(Root->FindPin(0, RmPinKind, RmCategoryPinOsd, IID_IRmStream, nullptr), E_POINTER);
    VirtualFree(NoAccess, 0, MEM_RELEASE);
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"FindPin 0 -2 (unreadable)", "FindPin 0 -2 CATEGORY_PIN_OSD"}));
    Root->Release();
}

// hang: the buffer is taken and recorded, the event never signalled; the stream can still go.
TEST_F(CardTest, HangNeverSignals)
{
    SetEnv("VIRTUALCARD_MODE", "hang");
    PageBuffer Frame(FrameSize);
    // A named event lets EventExists check, after this test closes its handle, whether any handle
    // to it still exists.
    const wchar_t* Name = L"VirtualCardTestHang";
    {
        Connection C;
        C.Connect();
        ASSERT_EQ(C.FindHr, S_OK);
        RmBufferDescriptor D = RmMakeDescriptor(Frame.Data(), FrameSize);
        RmCompletion Done = {};
        Done.Event = NewEvent(Name);
        ASSERT_EQ(C.Stream->SubmitBuffer(&D, &Done), S_OK);
        // In hang mode SubmitBuffer succeeds and the frame is recorded, but the event is never
        // set. A 1.5 s wait shows that.
        EXPECT_EQ(WaitForSingleObject(Done.Event, 1500), static_cast<DWORD>(WAIT_TIMEOUT));
        CloseHandle(Done.Event);
        // The named event disappears once the last handle closes. If it still exists, the card
        // kept a handle it will never use.
        EXPECT_FALSE(EventExists(Name)) << "the card holds a handle to an event it never signals";
    }
    const auto Frames = RecordedFrames();
    ASSERT_EQ(Frames.size(), 1u);
    EXPECT_EQ(Frames[0].Info.Signalled, 0);
    EXPECT_TRUE(Frames[0].Bytes == Frame.Copy());
}

// A delay postpones the signal; the card signals its own handle, so the caller may close its
// handle and free the completion record (as after a time-out) without harm.
TEST_F(CardTest, DelayedSignal)
{
    // A numeric mode delays the signal by that many milliseconds. It is read when the object is
    // created.
    SetEnv("VIRTUALCARD_MODE", "400");
    PageBuffer Frame(FrameSize);
    Connection C;
    C.Connect();
    ASSERT_EQ(C.FindHr, S_OK);

    LARGE_INTEGER Freq, T0, T1;
    QueryPerformanceFrequency(&Freq);
    QueryPerformanceCounter(&T0);
    EXPECT_EQ(C.Submit(Frame.Data(), FrameSize), WAIT_OBJECT_0);
    QueryPerformanceCounter(&T1);
    // Allows 10 ms below the 400 ms delay for timer granularity.
    EXPECT_GE((T1.QuadPart - T0.QuadPart) * 1000 / Freq.QuadPart, 390);
    EXPECT_EQ(RecordedFrames().at(0).Info.Signalled, 1);

    // The caller gives up at once: its handle and record are gone before the card signals.
    const wchar_t* Name = L"VirtualCardTestDelay";
    RmBufferDescriptor D = RmMakeDescriptor(Frame.Data(), FrameSize);
    // A separate page holds the completion record, so that once it is released, any later read of
    // the record by the card would fault.
    auto* Done = static_cast<RmCompletion*>(VirtualAlloc(nullptr, sizeof(RmCompletion), MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(Done, nullptr);
    Done->Event = NewEvent(Name);
    ASSERT_EQ(C.Stream->SubmitBuffer(&D, Done), S_OK);
    // Closing and freeing right after SubmitBuffer models a caller that timed out. The card must
    // already hold its own handle.
    CloseHandle(Done->Event);
    VirtualFree(Done, 0, MEM_RELEASE);
    // Opening by name succeeds only if the card's handle still keeps the event alive.
    HANDLE Again = OpenEventW(SYNCHRONIZE, FALSE, Name);
    ASSERT_NE(Again, nullptr) << "the card keeps no handle of its own to the event";
    EXPECT_EQ(WaitForSingleObject(Again, 10000), WAIT_OBJECT_0);
    CloseHandle(Again);
    // After signalling, the card closes its handle, so the named event soon disappears.
    EXPECT_TRUE(Eventually([&] { return !EventExists(Name); })) << "the card did not close its handle";
    EXPECT_EQ(RecordedFrames().at(1).Info.Signalled, 1);

    // The stream goes while a signal is pending: the event is left unsignalled and closed.
    SetEnv("VIRTUALCARD_MODE", "60000");
    Connection Slow;
    Slow.Connect();
    ASSERT_EQ(Slow.FindHr, S_OK);
    RmCompletion Pending = {};
    Pending.Event = NewEvent(Name);
    ASSERT_EQ(Slow.Stream->SubmitBuffer(&D, &Pending), S_OK);
    // Releasing the stream while the 60 s signal is pending ends the wait. The event must stay
    // unsignalled and the card's handle must be closed.
    Slow.Release();
    EXPECT_EQ(WaitForSingleObject(Pending.Event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(Pending.Event);
    EXPECT_FALSE(EventExists(Name));
    EXPECT_EQ(RecordedFrames().at(2).Info.Signalled, 0);
}

// The card copies the buffer before it signals and never reads it afterwards: the caller
// overwrites and frees it right after the wait, and the record and the dump hold the original.
TEST_F(CardTest, BufferIsCopiedBeforeTheSignal)
{
    SetEnv("VIRTUALCARD_DIR", Dir);
    // The empty mode signals at once; "150" signals after 150 ms. The seed is Mode[0], so it is 0
    // for "" and '1' for "150", giving each pass distinct bytes.
    for (const char* Mode : {"", "150"}) {
        SCOPED_TRACE(std::string("mode ") + Mode);
        SetEnv("VIRTUALCARD_MODE", Mode);
        PageBuffer Frame(FrameSize, static_cast<uint8_t>(Mode[0]));
        const std::vector<uint8_t> Sent = Frame.Copy();
        Connection C;
        C.Connect();
        ASSERT_EQ(C.FindHr, S_OK);
        RmBufferDescriptor D = RmMakeDescriptor(Frame.Data(), FrameSize);
        RmCompletion Done = {};
        Done.Event = NewEvent();
        ASSERT_EQ(C.Stream->SubmitBuffer(&D, &Done), S_OK);
        ASSERT_EQ(WaitForSingleObject(Done.Event, 10000), WAIT_OBJECT_0);
        // Overwriting and then freeing the buffer after the wait means the record and the dump
        // hold the submitted bytes only if they were copied before the signal.
        std::memset(Frame.Data(), 0xEE, FrameSize);
        Frame.Free();
        CloseHandle(Done.Event);
        C.Release();  // the worker is joined here; it would fault on the freed pages
        const auto Frames = RecordedFrames();
        ASSERT_FALSE(Frames.empty());
        EXPECT_TRUE(Frames.back().Bytes == Sent);
        // The dump file name comes from the recorded number, so each pass finds its own file.
        EXPECT_TRUE(FileBytes(FrameFile(Dir, Frames.back().Info.FileNumber)) == Sent);
    }
}

// Descriptors and completion records the card cannot use: refused with E_INVALIDARG and a
// logged reason, nothing recorded, nothing signalled.
TEST_F(CardTest, BadSubmitsAreRefused)
{
    SetEnv("VIRTUALCARD_DIR", Dir);
    Connection C;
    C.Connect();
    ASSERT_EQ(C.FindHr, S_OK);
    PageBuffer Frame(FrameSize);
    // Two pages, the second decommitted; and a reserved, never committed region.
    auto* Half = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // Only the first page stays committed, so a range that crosses offset 4096 is partly
    // unreadable.
    VirtualFree(Half + 4096, 4096, MEM_DECOMMIT);
    void* Reserved = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
    // A guard page faults on first touch and then loses PAGE_GUARD. Checking the flag later shows
    // whether the card read it.
    void* Guarded = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_GUARD);

    // These values select the pointers passed. Descriptor uses the locals as changed; the others
    // pass null or the unreadable reserved region.
    enum class Use { Descriptor, NoDescriptor, DescriptorAt, NoCompletion, CompletionAt };
    const struct {
        const char* Why;
        void (*Change)(RmBufferDescriptor&, RmCompletion&);
        Use How;
    } Cases[] = {
        {"no descriptor", nullptr, Use::NoDescriptor},
        {"descriptor not readable", nullptr, Use::DescriptorAt},
        {"descriptor size 0, not 56", [](RmBufferDescriptor& D, RmCompletion&) { D.Size = 0; }, Use::Descriptor},
        {"descriptor size 55, not 56", [](RmBufferDescriptor& D, RmCompletion&) { D.Size = 55; }, Use::Descriptor},
        {"descriptor size 57, not 56", [](RmBufferDescriptor& D, RmCompletion&) { D.Size = 57; }, Use::Descriptor},
        {"byte count 0", [](RmBufferDescriptor& D, RmCompletion&) { D.ByteCount = 0; }, Use::Descriptor},
        {"byte count 16777217 over 16777216",
         [](RmBufferDescriptor& D, RmCompletion&) { D.ByteCount = 16777217; }, Use::Descriptor},
        {"byte count 4294967295 over 16777216",
         [](RmBufferDescriptor& D, RmCompletion&) { D.ByteCount = 0xFFFFFFFF; }, Use::Descriptor},
        {"no buffer address", [](RmBufferDescriptor& D, RmCompletion&) { D.Address = 0; }, Use::Descriptor},
        {"no completion record", nullptr, Use::NoCompletion},
        {"completion record not readable", nullptr, Use::CompletionAt},
        {"no completion event", [](RmBufferDescriptor&, RmCompletion& R) { R.Event = nullptr; }, Use::Descriptor},
        {"completion event is not a handle",
         [](RmBufferDescriptor&, RmCompletion& R) { R.Event = reinterpret_cast<HANDLE>(0x7FF0); }, Use::Descriptor},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Why);
        // RecordedCalls(Mark) returns only the calls recorded after this count, so each case sees
        // its own single line.
        const LONG Mark = Card.CallCount();
        RmBufferDescriptor D = RmMakeDescriptor(Frame.Data(), FrameSize);
        RmCompletion Done = {};
        HANDLE Event = NewEvent();
        Done.Event = Event;
        if (K.Change)
            K.Change(D, Done);
        HRESULT Hr;
        switch (K.How) {
        case Use::NoDescriptor: Hr = C.Stream->SubmitBuffer(nullptr, &Done); break;
        case Use::DescriptorAt: Hr = C.Stream->SubmitBuffer(static_cast<RmBufferDescriptor*>(Reserved), &Done); break;
        case Use::NoCompletion: Hr = C.Stream->SubmitBuffer(&D, nullptr); break;
        case Use::CompletionAt: Hr = C.Stream->SubmitBuffer(&D, static_cast<RmCompletion*>(Reserved)); break;
        default: Hr = C.Stream->SubmitBuffer(&D, &Done); break;
        }
        EXPECT_EQ(Hr, E_INVALIDARG);
        EXPECT_EQ(RecordedCalls(Mark), std::vector<std::string>{std::string("SubmitBuffer rejected: ") + K.Why});
        EXPECT_EQ(Card.FrameCount(), 0);
        // A refused submit must not set the event the caller passed.
        EXPECT_EQ(WaitForSingleObject(Event, 200), static_cast<DWORD>(WAIT_TIMEOUT));
        CloseHandle(Event);
    }

    // Buffers that are not all readable.
    const struct {
        const void* At;
        ULONG Count;
    } Unreadable[] = {{Half, 8192}, {Half + 4095, 2}, {Reserved, 16}, {Guarded, 16}, {Frame.Data(), FrameSize + 8192}};
    for (const auto& U : Unreadable) {
        const LONG Mark = Card.CallCount();
        RmBufferDescriptor D = RmMakeDescriptor(U.At, U.Count);
        RmCompletion Done = {};
        Done.Event = NewEvent();
        EXPECT_EQ(C.Stream->SubmitBuffer(&D, &Done), E_INVALIDARG);
        const auto Calls = RecordedCalls(Mark);
        ASSERT_EQ(Calls.size(), 1u);
        // The reason starts with the buffer address in hex. The rest is not fixed here.
        EXPECT_EQ(Calls[0].rfind("SubmitBuffer rejected: buffer at 0x", 0), 0u) << Calls[0];
        EXPECT_EQ(Card.FrameCount(), 0);
        CloseHandle(Done.Event);
    }
    // The first page of Half alone is fine, and the guard page was not touched.
    EXPECT_EQ(C.Submit(Half, 4096), WAIT_OBJECT_0);
    MEMORY_BASIC_INFORMATION Info;
    VirtualQuery(Guarded, &Info, sizeof Info);
    EXPECT_TRUE(Info.Protect & PAGE_GUARD);
    // None of the refused submits left a frame file.
    EXPECT_EQ(FilesIn(Dir), (std::vector<std::wstring>{L"calls.log", L"frame-000001.osd"}));
    // calls.log holds the reasons too.
    const auto Lines = CallsLog(Dir);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "SubmitBuffer rejected: byte count 0"), 1);

    // 822 with an address that cannot be read.
    const LONG Mark = Card.CallCount();
    // 822 takes a pointer to a window record, and a zero value is refused as unreadable at 0x0.
    EXPECT_EQ(C.Control->SetProperty(RmPropertyOsdWindow, 0), E_INVALIDARG);
    // Half + 4090 leaves only six readable bytes before the decommitted page, so the record cannot
    // be read whole.
    EXPECT_EQ(C.Control->SetProperty(RmPropertyOsdWindow, reinterpret_cast<RmPropertyValue>(Half + 4090)),
              E_INVALIDARG);
    const auto Calls = RecordedCalls(Mark);
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0], "SetProperty 822 rejected: window record at 0x0 not readable");
    EXPECT_EQ(Calls[1].rfind("SetProperty 822 rejected: window record at 0x", 0), 0u);

    VirtualFree(Half, 0, MEM_RELEASE);
    VirtualFree(Reserved, 0, MEM_RELEASE);
    VirtualFree(Guarded, 0, MEM_RELEASE);
}

// The called slots, by raw vtable index: a shifted declaration calls the wrong method here.
TEST_F(CardTest, SlotsByIndex)
{
    IRmRoot* Root = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                               reinterpret_cast<void**>(&Root)),
              S_OK);
    // Reads the vtable pointer stored at the start of a COM object and returns the entry at Index.
    // Slots 0 to 2 are IUnknown's.
    auto Slot = [](void* Object, int Index) { return (*reinterpret_cast<void***>(Object))[Index]; };
    using FindPinFn = HRESULT(STDMETHODCALLTYPE*)(void*, LONG, LONG, const char*, REFIID, void**);
    using NoArgFn = HRESULT(STDMETHODCALLTYPE*)(void*);
    using SubmitFn = HRESULT(STDMETHODCALLTYPE*)(void*, RmBufferDescriptor*, RmCompletion*);
    using SetFn = HRESULT(STDMETHODCALLTYPE*)(void*, ULONG, RmPropertyValue);
    using GetFn = HRESULT(STDMETHODCALLTYPE*)(void*, ULONG, RmPropertyValue*);

    void* Stream = nullptr;
    // FindPin is slot 4 on the root. The root is released right away, and the stream stays valid
    // through its own reference.
    ASSERT_EQ(reinterpret_cast<FindPinFn>(Slot(Root, 4))(Root, 0, -2, "CATEGORY_PIN_OSD", IID_IRmStream, &Stream), S_OK);
    Root->Release();
    ASSERT_NE(Stream, nullptr);
    void* Control = nullptr;
    ASSERT_EQ(static_cast<IUnknown*>(Stream)->QueryInterface(IID_IRmControlNode, &Control), S_OK);

    // Init is called before Start, in the order the engine uses.
    EXPECT_EQ(reinterpret_cast<NoArgFn>(Slot(Stream, 6))(Stream), S_OK);  // Init
    EXPECT_EQ(reinterpret_cast<NoArgFn>(Slot(Stream, 3))(Stream), S_OK);  // Start
    PageBuffer Frame(FrameSize);
    RmBufferDescriptor D = RmMakeDescriptor(Frame.Data(), FrameSize);
    RmCompletion Done = {};
    Done.Event = NewEvent();
    EXPECT_EQ(reinterpret_cast<SubmitFn>(Slot(Stream, 12))(Stream, &D, &Done), S_OK);
    EXPECT_EQ(WaitForSingleObject(Done.Event, 10000), WAIT_OBJECT_0);
    CloseHandle(Done.Event);
    EXPECT_EQ(reinterpret_cast<SetFn>(Slot(Control, 6))(Control, 824, 1), S_OK);  // SetProperty
    RmPropertyValue V = 0;
    EXPECT_EQ(reinterpret_cast<GetFn>(Slot(Control, 7))(Control, 446, &V), S_OK);  // GetProperty
    EXPECT_EQ(V, 9u);
    EXPECT_EQ(reinterpret_cast<NoArgFn>(Slot(Stream, 5))(Stream), S_OK);  // Stop
    static_cast<IUnknown*>(Control)->Release();
    static_cast<IUnknown*>(Stream)->Release();

    // The log names the methods the card ran, so a mismatch between a slot and its declaration
    // shows up here as the wrong name.
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"FindPin 0 -2 CATEGORY_PIN_OSD", "Init", "Start",
                                                          "SubmitBuffer 308232", "SetProperty 824 1",
                                                          "GetProperty 446", "Stop"}));
    EXPECT_EQ(RecordedFrames().at(0).Bytes, Frame.Copy());

    // Ties the rmslot constants in the bridge declarations to the indices used above. If they
    // change, this stops compiling.
    static_assert(rmslot::FindPin == 4 && rmslot::Start == 3 && rmslot::Stop == 5 && rmslot::Init == 6 &&
                  rmslot::SubmitBuffer == 12 && rmslot::SetProperty == 6 && rmslot::GetProperty == 7);
}

// Every placeholder slot answers E_NOTIMPL and is logged by interface and slot.
TEST_F(CardTest, ReservedSlotsAreLogged)
{
    Connection C;
    C.Connect();
    ASSERT_EQ(C.MapMemHr, S_OK);
    // Clears the record after Connect, so only the placeholder calls remain to compare.
    Card.Reset();
    // All thirteen placeholders are called once, in the order of the expected log.
    const HRESULT Results[] = {
        C.Stream->BridgeSlot4(),  C.Stream->BridgeSlot7(),  C.Stream->BridgeSlot8(),  C.Stream->BridgeSlot9(),
        C.Stream->StreamSlot10(), C.Stream->StreamSlot11(), C.Stream->StreamSlot13(), C.Stream->StreamSlot14(),
        C.Stream->StreamSlot15(), C.Control->NodeSlot3(),   C.Control->NodeSlot5(),   C.MapMem->MapMemSlot3(),
        C.MapMem->MapMemSlot8()};
    for (HRESULT Hr : Results)
        EXPECT_EQ(Hr, E_NOTIMPL);
    // Each line names the interface that declares the slot, so the stream's slots 4, 7, 8 and 9
    // appear under IRmBridge.
    EXPECT_EQ(RecordedCalls(),
              (std::vector<std::string>{"Reserved IRmBridge 4", "Reserved IRmBridge 7", "Reserved IRmBridge 8",
                                        "Reserved IRmBridge 9", "Reserved IRmStream 10", "Reserved IRmStream 11",
                                        "Reserved IRmStream 13", "Reserved IRmStream 14", "Reserved IRmStream 15",
                                        "Reserved IRmControlNode 3", "Reserved IRmControlNode 5",
                                        "Reserved IRmMapMem 3", "Reserved IRmMapMem 8"}));
}

// Submits from several threads at once (the class is registered free-threaded): every frame is
// recorded whole, once, with its own file.
TEST_F(CardTest, ConcurrentSubmits)
{
    SetEnv("VIRTUALCARD_DIR", Dir);
    Connection C;
    C.Connect();
    ASSERT_EQ(C.FindHr, S_OK);
    constexpr int Threads = 4, PerThread = 25;
    constexpr ULONG Size = 4096;
    std::vector<std::thread> Workers;
    // One counter per thread, so the workers never write the same element.
    std::vector<int> Failures(Threads, 0);
    for (int T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            for (int I = 0; I < PerThread; ++I) {
                PageBuffer B(Size, static_cast<uint8_t>(T * PerThread + I));
                RmBufferDescriptor D = RmMakeDescriptor(B.Data(), Size);
                RmCompletion Done = {};
                Done.Event = NewEvent();
                if (C.Stream->SubmitBuffer(&D, &Done) != S_OK || WaitForSingleObject(Done.Event, 10000) != WAIT_OBJECT_0)
                    ++Failures[T];
                CloseHandle(Done.Event);
                // Reads the record while other threads add to it.
                Card.CallCount();  // readers too
            }
        });
    for (auto& W : Workers)
        W.join();
    EXPECT_EQ(Failures, std::vector<int>(Threads, 0));

    const auto Frames = RecordedFrames();
    ASSERT_EQ(Frames.size(), static_cast<size_t>(Threads * PerThread));
    std::set<int> Seeds, Numbers;
    for (const auto& F : Frames) {
        EXPECT_EQ(F.Info.Signalled, 1);
        Numbers.insert(F.Info.FileNumber);
        // Which buffer this is: the seed shows in byte 8 (8 * 7 + 0 + Seed).
        const int Seed = static_cast<uint8_t>(F.Bytes.at(8) - 56);
        Seeds.insert(Seed);
        PageBuffer Expected(Size, static_cast<uint8_t>(Seed));
        EXPECT_TRUE(F.Bytes == Expected.Copy()) << "seed " << Seed;
        EXPECT_TRUE(FileBytes(FrameFile(Dir, F.Info.FileNumber)) == F.Bytes);
    }
    // One hundred distinct seeds across one hundred frames means no frame was lost, duplicated or
    // mixed with another.
    EXPECT_EQ(Seeds.size(), Frames.size());
    EXPECT_EQ(Numbers.size(), Frames.size());
    EXPECT_EQ(*Numbers.begin(), 1);
    // One hundred distinct numbers from 1 to 100 means the file numbers are unique and leave no
    // gaps.
    EXPECT_EQ(*Numbers.rbegin(), Threads * PerThread);
    const auto Lines = CallsLog(Dir);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "SubmitBuffer 4096"), Threads * PerThread);
}

// The largest buffer is taken; the record keeps the newest frames' bytes within its limit and
// the details of all.
TEST_F(CardTest, RetainedBytesAreBounded)
{
    // 16 MiB equals the largest byte count SubmitBuffer accepts, as shown in BadSubmitsAreRefused.
    constexpr ULONG Max = 16u << 20;
    PageBuffer Big(Max);
    Connection C;
    C.Connect();
    ASSERT_EQ(C.FindHr, S_OK);
    for (int I = 0; I < 6; ++I) {
        // Byte 100 tags each submit with its index, so kept bytes can be matched to their frame.
        Big.Data()[100] = static_cast<uint8_t>(I);
        EXPECT_EQ(C.Submit(Big.Data(), Max), WAIT_OBJECT_0);
    }
    ASSERT_EQ(Card.FrameCount(), 6);
    std::vector<uint8_t> Bytes(Max);
    for (LONG I = 0; I < 6; ++I) {
        VirtualCardFrameInfo Info;
        // Frame returns the number of bytes copied, or 0 when the frame's bytes were dropped. Info
        // is filled either way.
        const LONG Got = Card.Frame(I, &Info, Bytes.data(), Max);
        EXPECT_EQ(Info.ByteCount, Max);
        EXPECT_EQ(Info.Signalled, 1);
        // Only the newest four of six frames keep bytes: the first two are dropped to stay within
        // the limit, while their details remain.
        EXPECT_EQ(Info.Kept, I >= 2 ? 1 : 0) << "frame " << I;
        EXPECT_EQ(Got, I >= 2 ? static_cast<LONG>(Max) : 0);
        if (Got > 0) {
            EXPECT_EQ(Bytes[100], I);
            EXPECT_EQ(Bytes[Max - 1], Big.Data()[Max - 1]);
        }
    }
}

// The server stays loaded while an object or a lock is held.
TEST_F(CardTest, UnloadsOnlyWhenIdle)
{
    // The DLL is already loaded by main, so this finds it without loading it again.
    HMODULE Module = GetModuleHandleW(DllPath.c_str());
    ASSERT_NE(Module, nullptr);
    using CanUnloadFn = HRESULT(STDAPICALLTYPE*)();
    using GetClassFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto CanUnload = reinterpret_cast<CanUnloadFn>(reinterpret_cast<void*>(GetProcAddress(Module, "DllCanUnloadNow")));
    auto GetClass = reinterpret_cast<GetClassFn>(reinterpret_cast<void*>(GetProcAddress(Module, "DllGetClassObject")));
    ASSERT_TRUE(CanUnload && GetClass);
    // Any object left over from an earlier test would make this S_FALSE.
    EXPECT_EQ(CanUnload(), S_OK);
    {
        Connection C;
        C.Connect();
        ASSERT_EQ(C.FindHr, S_OK);
        // The stream alone keeps the server loaded, since Connect has already released the root.
        EXPECT_EQ(CanUnload(), S_FALSE);  // the stream alone; the root is gone
    }
    EXPECT_EQ(CanUnload(), S_OK);

    IClassFactory* Factory = nullptr;
    ASSERT_EQ(GetClass(CLSID_RmBridge, IID_IClassFactory, reinterpret_cast<void**>(&Factory)), S_OK);
    Factory->LockServer(TRUE);
    EXPECT_EQ(CanUnload(), S_FALSE);
    Factory->LockServer(FALSE);
    EXPECT_EQ(CanUnload(), S_OK);
    // Any non-null outer object counts as aggregation, which the factory refuses while clearing
    // the out pointer.
    IUnknown* Outer = reinterpret_cast<IUnknown*>(Factory);
    void* Obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(Factory->CreateInstance(Outer, IID_IUnknown, &Obj), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(Obj, nullptr);
    Factory->Release();

    void* Other = reinterpret_cast<void*>(1);
    // A wrong CLSID gives no class object and clears the out pointer.
    EXPECT_EQ(GetClass(IID_IRmRoot, IID_IClassFactory, &Other), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(Other, nullptr);
    // absent: no class object, and a factory got earlier creates nothing.
    ASSERT_EQ(GetClass(CLSID_RmBridge, IID_IClassFactory, reinterpret_cast<void**>(&Factory)), S_OK);
    // "absent" is read at each call, so it affects a factory already obtained. That factory's
    // CreateInstance then returns REGDB_E_CLASSNOTREG.
    SetEnv("VIRTUALCARD_MODE", "absent");
    EXPECT_EQ(GetClass(CLSID_RmBridge, IID_IClassFactory, &Other), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(Other, nullptr);
    EXPECT_EQ(Factory->CreateInstance(nullptr, IID_IRmRoot, &Obj), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Obj, nullptr);
    Factory->Release();
    // Releasing the factory leaves nothing held, so the server may unload again.
    EXPECT_EQ(CanUnload(), S_OK);
}

// The descriptor the engine builds: 32-bit little-endian words, all zero but five.
TEST(RmBridge, DescriptorLayout)
{
    // Static so that its address stays the same for the whole test.
    static uint8_t Buffer[16];
    const RmBufferDescriptor D = RmMakeDescriptor(Buffer, 308232);
    uint8_t Bytes[56];
    static_assert(sizeof D == sizeof Bytes);
    std::memcpy(Bytes, &D, 56);
    const uint64_t Address = reinterpret_cast<uintptr_t>(Buffer);
    // The descriptor has fourteen words. Word 0 is the size, 56; word 10 is the byte count; words
    // 12 and 13 are the low and high halves of the address. Words 1 and 2 hold 1 and 48, and all
    // others are zero.
    for (int I = 0; I < 14; ++I) {
        uint32_t Expected = 0;
        switch (I) {
        case 0: Expected = 56; break;
        case 1: Expected = 1; break;
        case 2: Expected = 48; break;
        case 10: Expected = 308232; break;
        case 12: Expected = static_cast<uint32_t>(Address); break;
        // On a 32-bit build the high half is zero.
        case 13: Expected = static_cast<uint32_t>(Address >> 32); break;
        }
        EXPECT_EQ(Word(Bytes, I), Expected) << "offset " << I * 4;
    }
}

// Flash85.ocx as a container sees it: created by its class id (registered by regsvr32 in the
// test prefix), in-place activated in a hidden window, playing the subtitle movies, painting
// into an 8-bit halftone bitmap, saving and loading its state, and answering a host that calls
// its vtable slots by number and its properties through IDispatch. The tests that watch the
// control's window or step its frames get the same code linked in with a probe (FlashProbe.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "Capture.h"
#include "ColourTable.h"
#include "OcxMovies.h"
#include "OleHost.h"

using namespace olehost;

namespace {

// Reads the whole file as raw bytes. If the file cannot be opened, the range is empty and the
// result is an empty vector, with no error raised.
std::vector<uint8_t> ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Both paths are built on SOURCE_DIR, which is a macro the build supplies. The tests read these
// files as they are on disk.
const std::string BuiltIn = SOURCE_DIR "/osd/resources/ovixosd.swf";
const std::string TestMovie = SOURCE_DIR "/setup/resources/ovixosd-test.swf";

// A CWS movie inflated into its FWS form, as the host control does before loading it.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& Cws)
{
    // Bytes 4 to 7 of the header hold the inflated file's total length, little-endian, including
    // its own 8 bytes. For example, 10 27 00 00 gives 10000. The top byte is widened before its
    // shift by 24, so that it never shifts into the sign bit of an int.
    const uint32_t L = uint32_t(Cws[4] | Cws[5] << 8 | Cws[6] << 16 | uint32_t(Cws[7]) << 24);
    // The 8 header bytes are kept as they are, and only the first signature letter changes. The
    // length field already describes the inflated file.
    std::vector<uint8_t> Out(Cws.begin(), Cws.begin() + 8);
    Out[0] = 'F';
    // Growing to L leaves exactly L - 8 bytes after the header for uncompress to fill.
    Out.resize(L);
    uLongf N = L - 8;
    // These are EXPECTs rather than ASSERTs because the function returns a value. A failed inflate
    // is recorded, and the zero-padded vector is still returned.
    EXPECT_EQ(uncompress(Out.data() + 8, &N, Cws.data() + 8, uLong(Cws.size() - 8)), Z_OK);
    // N comes back as the count actually written. A stream that inflates short of the header's
    // length would otherwise pass, leaving zeros at the end.
    EXPECT_EQ(N, L - 8);
    return Out;
}

// The ComApartment member is built before each test body and destroyed after it. Every Host that
// is local to a test body is therefore gone before the apartment is.
struct Apartment : testing::Test {
    ComApartment Com;
};

// The registered control, Flash85.ocx from dist/.
using Control = Apartment;

// The control's code with the test probe, served in this program for the Flash class id.
struct ProbedControl : Apartment {
    // Probed is a member, so it is constructed before SetUp and outlives every Host in the body.
    // SetUp stops the test before its body if the probed class could not be served.
    flashprobe::ProbedClass Probed;
    void SetUp() override { ASSERT_HRESULT_SUCCEEDED(Probed.Result()); }
};

// The nearest entry of the table to a colour, as GDI maps colours into a bitmap with a table.
uint32_t Nearest(const std::vector<RGBQUAD>& Table, uint32_t Rgb)
{
    // This is the squared distance in RGB space, and the first entry at the least distance wins
    // because the comparison is strict. The largest distance, 3 × 255² = 195075, stays far below
    // INT_MAX. An empty table gives 0.
    const int R = int(Rgb >> 16), G = int(Rgb >> 8 & 255), B = int(Rgb & 255);
    int Best = INT_MAX;
    uint32_t Found = 0;
    for (const RGBQUAD& Q : Table) {
        const int D = (Q.rgbRed - R) * (Q.rgbRed - R) + (Q.rgbGreen - G) * (Q.rgbGreen - G) +
                      (Q.rgbBlue - B) * (Q.rgbBlue - B);
        if (D < Best) {
            Best = D;
            Found = uint32_t(Q.rgbRed) << 16 | uint32_t(Q.rgbGreen) << 8 | Q.rgbBlue;
        }
    }
    return Found;
}

// Returns null when the interface is refused. Otherwise the caller owns the returned reference and
// must Release it.
template <class I>
I* Query(IUnknown* U, REFIID Iid)
{
    I* P = nullptr;
    return SUCCEEDED(U->QueryInterface(Iid, reinterpret_cast<void**>(&P))) ? P : nullptr;
}

// Stays -1 if the probe writes nothing. It is only meaningful for hosts made while a ProbedClass
// is serving the class.
long Frames(Host& H)
{
    long N = -1;
    H.Probe->FramesPlayed(&N);
    return N;
}

// ---- the OLE rules

TEST_F(Control, InPlaceActivationFollowsTheOleRules)
{
    // With false, the Host creates the control without activating it, as the window check at 599
    // confirms.
    Host H(640, 62, false);
    ASSERT_HRESULT_SUCCEEDED(H.Created);
    // These are the interfaces a container queries before activation. Each reference is released
    // at once, since only its presence is checked.
    const IID Interfaces[] = {IID_IDispatch, flashcom::IID_IShockwaveFlash, IID_IOleObject, IID_IOleWindow,
                              IID_IOleInPlaceObject, IID_IOleInPlaceActiveObject, IID_IOleControl, IID_IViewObject,
                              IID_IViewObject2, IID_IPersist, IID_IPersistStreamInit, IID_IConnectionPointContainer};
    for (const IID& I : Interfaces) {
        IUnknown* P = Query<IUnknown>(H.Object, I);
        EXPECT_TRUE(P) << "an interface a container asks for";
        if (P)
            P->Release();
    }
    EXPECT_FALSE(H.ControlWindow()) << "no window before activation";

    // When the site refuses activation, DoVerb has to fail without counting an activation and
    // without creating a window.
    H.TheSite->Allow = false;
    EXPECT_HRESULT_FAILED(H.Object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, H.TheSite, 0, H.Window, nullptr));
    EXPECT_EQ(H.TheSite->Activations, 0);
    EXPECT_FALSE(H.ControlWindow());

    H.TheSite->Allow = true;
    ASSERT_HRESULT_SUCCEEDED(H.Object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, H.TheSite, 0, H.Window, nullptr));
    // Two calls are expected because the counter is not reset: one came from the refused attempt
    // and one from this one.
    EXPECT_EQ(H.TheSite->CanActivateCalls, 2);
    EXPECT_EQ(H.TheSite->Activations, 1);
    EXPECT_EQ(H.TheSite->ContextCalls, 1);
    const HWND W = H.ControlWindow();
    ASSERT_TRUE(W);
    EXPECT_EQ(GetParent(W), H.Window);
    RECT R{};
    GetClientRect(W, &R);
    EXPECT_EQ(R.right, 640);
    EXPECT_EQ(R.bottom, 62) << "the site's position rectangle";

    IOleInPlaceObject* InPlace = Query<IOleInPlaceObject>(H.Object, IID_IOleInPlaceObject);
    ASSERT_TRUE(InPlace);
    // The window rectangle is in screen coordinates. Mapping its two corners into the host window
    // gives (10, 5) and a size of 410 - 10 = 400 by 205 - 5 = 200.
    const RECT Moved{10, 5, 410, 205};
    ASSERT_HRESULT_SUCCEEDED(InPlace->SetObjectRects(&Moved, &Moved));
    GetWindowRect(W, &R);
    MapWindowPoints(nullptr, H.Window, reinterpret_cast<POINT*>(&R), 2);
    EXPECT_EQ(R.left, 10);
    EXPECT_EQ(R.top, 5);
    EXPECT_EQ(R.right - R.left, 400);
    EXPECT_EQ(R.bottom - R.top, 200);

    // Showing an active control does not activate it again.
    ASSERT_HRESULT_SUCCEEDED(H.Object->DoVerb(OLEIVERB_SHOW, nullptr, H.TheSite, 0, H.Window, nullptr));
    EXPECT_EQ(H.TheSite->Activations, 1);
    EXPECT_EQ(H.ControlWindow(), W);

    // Deactivation destroys the window. After that, GetWindow must fail rather than return the
    // stale handle.
    ASSERT_HRESULT_SUCCEEDED(InPlace->InPlaceDeactivate());
    EXPECT_EQ(H.TheSite->Deactivations, 1);
    EXPECT_FALSE(IsWindow(W));
    EXPECT_FALSE(H.ControlWindow());
    HWND None = nullptr;
    EXPECT_HRESULT_FAILED(InPlace->GetWindow(&None));
    InPlace->Release();
}

TEST_F(Control, TheContainersReleaseFreesEverything)
{
    // The handle is taken inside the scope and used after the Host is gone. GetModuleHandleW adds
    // no reference, so it does not keep the module loaded.
    HMODULE Module = nullptr;
    {
        Host H(400, 200);
        ASSERT_HRESULT_SUCCEEDED(H.Activated);
        ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::MouseMovie()));
        const HWND W = H.ControlWindow();
        ASSERT_TRUE(W);
        Module = GetModuleHandleW(L"Flash85.ocx");
        ASSERT_TRUE(Module) << "the class was served from Flash85.ocx";
        // The IShockwaveFlash reference is released first, so that H.Object holds the last
        // reference. Close and then SetClientSite(nullptr) make the control drop its site before
        // the final Release.
        H.Flash->Release();
        H.Flash = nullptr;
        ASSERT_HRESULT_SUCCEEDED(H.Object->Close(OLECLOSE_NOSAVE));
        EXPECT_FALSE(IsWindow(W));
        EXPECT_EQ(H.TheSite->Deactivations, 1);
        ASSERT_HRESULT_SUCCEEDED(H.Object->SetClientSite(nullptr));
        EXPECT_EQ(H.Object->Release(), 0u) << "the container held the last reference";
        H.Object = nullptr;
        // The one reference left is the test's own, which shows the control holds none of its own
        // on the site.
        EXPECT_EQ(H.TheSite->Refs, 1) << "the control let go of its sites";
    }
    // The function pointer is cast through void (*)(), which turns the FARPROC into the typed
    // pointer without a cast between unrelated function types.
    auto CanUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(Module, "DllCanUnloadNow")));
    ASSERT_TRUE(CanUnload);
    EXPECT_EQ(CanUnload(), S_OK) << "no object of the module is left";
}

// The file an object's code comes from (its vtable's module).
std::wstring ModuleOf(IUnknown* Object)
{
    // The first pointer-sized word of a COM object is its vtable pointer. Asking which module
    // contains that address names the file whose code made the object. The UNCHANGED_REFCOUNT flag
    // means no FreeLibrary is needed, and a failure returns an empty string.
    HMODULE M = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            *reinterpret_cast<LPCWSTR*>(Object), &M))
        return L"";
    wchar_t Path[MAX_PATH] = L"";
    GetModuleFileNameW(M, Path, MAX_PATH);
    return Path;
}

bool SameFile(const std::wstring& A, const std::wstring& B)
{
    // A length of -1 means the strings are null-terminated, and TRUE makes the comparison ignore
    // case.
    return CompareStringOrdinal(A.c_str(), -1, B.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST_F(Control, TheShippedControlHasNoTestProbe)
{
    {
        // What CoCreateInstance gives is made by the file regsvr32 registered: dist's Flash85.ocx.
        Host H(640, 62, false);
        ASSERT_HRESULT_SUCCEEDED(H.Created);
        EXPECT_TRUE(SameFile(ModuleOf(H.Object), WindowsPath(OCX_FILE))) << Utf8(ModuleOf(H.Object));
        // P starts out non-null, so the check at 697 shows that the failed QueryInterface cleared
        // the out pointer.
        IUnknown* P = reinterpret_cast<IUnknown*>(&H);
        EXPECT_EQ(H.Object->QueryInterface(flashprobe::IID_IFlashProbe, reinterpret_cast<void**>(&P)), E_NOINTERFACE);
        EXPECT_EQ(P, nullptr);
    }
    // The tests' probed control answers it, made by the test program itself.
    flashprobe::ProbedClass Probed;
    // The inner scope has already destroyed the registered control's Host, so this Host is made
    // while the probed class is being served.
    ASSERT_HRESULT_SUCCEEDED(Probed.Result());
    Host H(640, 62, false);
    ASSERT_HRESULT_SUCCEEDED(H.Created);
    EXPECT_NE(H.Probe, nullptr);
    // A null module handle gives the path of the test program itself.
    wchar_t Program[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, Program, MAX_PATH);
    EXPECT_TRUE(SameFile(ModuleOf(H.Object), Program)) << Utf8(ModuleOf(H.Object));
}

TEST_F(Control, AnswersTheContainersQuestions)
{
    Host H;
    ASSERT_HRESULT_SUCCEEDED(H.Activated);
    IConnectionPointContainer* Cpc = Query<IConnectionPointContainer>(H.Object, IID_IConnectionPointContainer);
    ASSERT_TRUE(Cpc);
    // Fetched is preset to 99, so the check shows that Next wrote 0. An empty enumerator answers
    // S_FALSE.
    IEnumConnectionPoints* E = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Cpc->EnumConnectionPoints(&E));
    IConnectionPoint* Point = nullptr;
    ULONG Fetched = 99;
    EXPECT_EQ(E->Next(1, &Point, &Fetched), S_FALSE);
    EXPECT_EQ(Fetched, 0u);
    E->Release();
    // The event interface has no connection point, and the out pointer is left null.
    EXPECT_EQ(Cpc->FindConnectionPoint(flashcom::DIID_ShockwaveFlashEvents, &Point), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(Point, nullptr);
    Cpc->Release();

    // The count is preset to 9, so the check shows the call wrote it.
    UINT Count = 9;
    ASSERT_HRESULT_SUCCEEDED(H.Flash->GetTypeInfoCount(&Count));
    EXPECT_EQ(Count, 1u);  // IShockwaveFlash's, from the type library
    CLSID Class{};
    ASSERT_HRESULT_SUCCEEDED(H.Object->GetUserClassID(&Class));
    EXPECT_TRUE(IsEqualCLSID(Class, flashcom::CLSID_ShockwaveFlash));
    DWORD Status = 0;
    ASSERT_HRESULT_SUCCEEDED(H.Object->GetMiscStatus(DVASPECT_CONTENT, &Status));
    EXPECT_TRUE(Status & OLEMISC_SETCLIENTSITEFIRST);
    EXPECT_TRUE(Status & OLEMISC_INSIDEOUT);
    // The extent is stored as given: 1000 by 500 comes back unchanged.
    SIZEL Extent{1000, 500}, Back{};
    ASSERT_HRESULT_SUCCEEDED(H.Object->SetExtent(DVASPECT_CONTENT, &Extent));
    ASSERT_HRESULT_SUCCEEDED(H.Object->GetExtent(DVASPECT_CONTENT, &Back));
    EXPECT_EQ(Back.cx, 1000);
    EXPECT_EQ(Back.cy, 500);
    IOleControl* Ctl = Query<IOleControl>(H.Object, IID_IOleControl);
    ASSERT_TRUE(Ctl);
    CONTROLINFO Info{};
    // cb has to be set before GetControlInfo. A control without accelerators reports a count of 0.
    Info.cb = sizeof Info;
    ASSERT_HRESULT_SUCCEEDED(Ctl->GetControlInfo(&Info));
    EXPECT_EQ(Info.cAccel, 0);
    Ctl->Release();
}

// ---- movies from memory and files

TEST_F(ProbedControl, BothMoviesPlayFromMemoryCompressedOrNot)
{
    // Only the built-in movie is checked for size and for compression. The test movie is used as
    // read.
    const std::vector<uint8_t> BuiltInCws = ReadFile(BuiltIn), TestCws = ReadFile(TestMovie);
    ASSERT_GT(BuiltInCws.size(), 8u);
    ASSERT_EQ(BuiltInCws[0], 'C') << "the built-in movie is compressed";
    struct Case {
        const char* What;
        std::vector<uint8_t> Movie;
        // Sized marks the movie that defines w, h and osdstr. For the test movie, reading those
        // variables has to fail.
        bool Sized;
    } Cases[] = {{"built-in, CWS", BuiltInCws, true},
                 {"built-in, FWS", Inflated(BuiltInCws), true},
                 {"test movie, CWS", TestCws, false},
                 {"test movie, FWS", Inflated(TestCws), false}};
    // Each case gets a fresh host, so variables and frames from one movie never carry into the
    // next.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Host H(640, 62);
        ASSERT_HRESULT_SUCCEEDED(H.Activated);
        ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(C.Movie));
        ASSERT_HRESULT_SUCCEEDED(H.Flash->Play());
        long Total = 0, State = 0, Percent = 0;
        H.Flash->get_TotalFrames(&Total);
        H.Flash->get_ReadyState(&State);
        H.Flash->PercentLoaded(&Percent);
        EXPECT_EQ(Total, 2);
        // A movie given from memory is complete at once, so it reports ready state 4 and 100
        // percent loaded.
        EXPECT_EQ(State, 4);
        EXPECT_EQ(Percent, 100);
        HRESULT R = S_OK;
        if (C.Sized) {
            EXPECT_EQ(H.Variable(L"w"), L"1024");
            EXPECT_EQ(H.Variable(L"h"), L"100");
            EXPECT_EQ(H.Variable(L"osdstr"), L"ovix工作室硬解控件");
        } else {
            // On failure GetVariable leaves the BSTR null, which is checked at 787.
            Bstr Name(L"w"), Value;
            EXPECT_HRESULT_FAILED(H.Flash->GetVariable(Name, &Value)) << "the test movie reports no size";
            EXPECT_EQ(Value.B, nullptr);
            H.Variable(L"osdstr", &R);
            EXPECT_HRESULT_FAILED(R);
        }
        // The frame counter reads 0 until frames are stepped (see 932), so three steps give
        // exactly 3.
        ASSERT_HRESULT_SUCCEEDED(H.Probe->StepFrames(3));
        EXPECT_EQ(Frames(H), 3);
    }
}

// The layout of the built-in movie in a 640 x 62 control (its stage scaled by 0.625).
struct Layout {
    // Rectangles are in control pixels, with left and top included and right and bottom excluded,
    // as the loops in Capture8 use them. For example, Plate covers 173 × 38 = 6574 pixels.
    static constexpr RECT ClockText{36, 12, 144, 40}, Plate{2, 6, 175, 44}, Ticker{183, 10, 532, 35},
        Emblem{546, 5, 638, 57};
};

TEST_F(ProbedControl, PaintsTheTickerAndTheClockWhereTheMoviePlacesThemAndWhiteElsewhere)
{
    // LoadFromMemory is called without checking Activated, and the capture needs the control's
    // window.
    Host H(640, 62);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ReadFile(BuiltIn)));
    H.Flash->Play();
    H.Probe->StepFrames(2);
    // The capture is 80 rows tall for a control 62 rows high. Rows 62 to 79 show whether the
    // control painted past its own size.
    const Capture8 C = PaintTo8Bit(H.ControlWindow(), 640, 80);
    auto Area = [](const RECT& R) { return int((R.right - R.left) * (R.bottom - R.top)); };
    // The clock: red digits on the plate.
    EXPECT_GT(C.Exactly(36, 12, 144, 40, 0xFF0000), 150) << "the clock's red digits";
    // 6574 × 9 / 10 truncates to 5916, so more than 5916 of the plate's pixels must be non-white.
    // The emblem needs more than 92 × 52 / 3 = 1594.
    EXPECT_GT(C.Inked(2, 6, 175, 44), Area(Layout::Plate) * 9 / 10) << "the clock plate";
    // The ticker: the default text, entering from the right of its field.
    EXPECT_GT(C.Inked(450, 10, 532, 35), 150) << "the ticker's text";
    EXPECT_GT(C.Inked(546, 5, 638, 57), Area(Layout::Emblem) / 3) << "the emblem";
    // White where the movie is empty, and below the control, which paints only its own size.
    EXPECT_EQ(C.Inked(177, 0, 182, 62), 0);
    // After two frames the text has only entered at the right, so columns 190 to 439 are still
    // blank. The text itself is looked for at 450 to 531.
    EXPECT_EQ(C.Inked(190, 0, 440, 62), 0) << "51 spaces lead the ticker's text";
    EXPECT_EQ(C.Inked(0, 58, 640, 62), 0);
    EXPECT_EQ(C.Inked(0, 62, 640, 80), 0);
}

TEST_F(Control, ColoursArriveAsTheNearestEntriesOfTheHalftoneTable)
{
    Host H(400, 200);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::MouseMovie()));
    const Capture8 C = PaintTo8Bit(H.ControlWindow(), 400, 200);
    EXPECT_EQ(C.Rgb(200, 100), 0xFF0000u) << "red is in the table";
    // 0x336699 is not in the table, so the stage arrives as the nearest entry: R 51, G 102, B 153
    // matched by squared distance.
    EXPECT_EQ(C.Rgb(20, 20), Nearest(C.Table, 0x336699));
    EXPECT_EQ(C.Rgb(390, 190), Nearest(C.Table, 0x336699));
    // A colour of the movie's own set as the control's background.
    ASSERT_HRESULT_SUCCEEDED(H.Flash->put_BackgroundColor(0x808000));
    // With scale mode 3, the corner at (20, 20) shows the control's background rather than the
    // stage, as the check at 836 expects.
    ASSERT_HRESULT_SUCCEEDED(H.Flash->put_ScaleMode(3));
    const Capture8 D = PaintTo8Bit(H.ControlWindow(), 400, 200);
    EXPECT_EQ(D.Rgb(200, 100), 0xFF0000u);
    EXPECT_EQ(D.Rgb(20, 20), Nearest(D.Table, 0x808000));
}

TEST(ColourTable, ChoosesTheEntriesGdiChoosesForEveryColour)
{
    // Every 24-bit colour drawn at 32 bits a pixel into an 8-bit bitmap with the halftone table,
    // a quarter of them at a time, against the control's own matching.
    const std::vector<RGBQUAD> Table = HalftoneTable();
    // Map is the control's own matcher, built over the same 256 entries that GDI is given in
    // Eight's colour table.
    flashocx::ColourTable Map(reinterpret_cast<const flashocx::TableEntry*>(Table.data()), Table.size());
    // 4096 × 1024 = 2^22 pixels. Four passes with the quarter number in bits 22 and 23 cover all
    // 2^24 colours exactly once.
    constexpr int W = 4096, H = 1024;
    Section Eight(W, H, 8, Table, 0);
    std::vector<uint32_t> Colours(size_t(W) * H);
    BITMAPINFO Info{};
    Info.bmiHeader = dib::Header(W, H, 32);
    long Differ = 0;
    for (uint32_t Quarter = 0; Quarter < 4; ++Quarter) {
        for (size_t I = 0; I < Colours.size(); ++I)
            Colours[I] = Quarter << 22 | uint32_t(I);
        SetDIBitsToDevice(Eight.Dc, 0, 0, W, H, 0, 0, 0, H, Colours.data(), &Info, DIB_RGB_COLORS);
        const std::vector<uint8_t> Got = Eight.Rows();
        for (size_t I = 0; I < Colours.size(); ++I) {
            const uint32_t C = Colours[I];
            // The 32-bit pixels are read as 0x00RRGGBB. Differ counts every colour for which GDI
            // and the control choose different indexes.
            Differ += Got[I] != Map.Index(uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C));
        }
    }
    EXPECT_EQ(Differ, 0);
}

TEST_F(ProbedControl, AnEightBitBitmapGetsWhatGdiMakesOfTheFullColourPicture)
{
    // The control matches its picture to an 8-bit bitmap's colour table itself. What arrives must
    // be what GDI makes of the same picture painted at 32 bits a pixel and then drawn into the
    // 8-bit bitmap: for the halftone table, another full one with repeats, and a small one; at the
    // origin and moved, with the control's size as the clip.
    uint32_t Noise = 3;
    // This is a linear congruential generator with a fixed seed of 3, so the random table is the
    // same on every run.
    auto Next = [&Noise] { return Noise = Noise * 1664525u + 1013904223u; };
    std::vector<std::vector<RGBQUAD>> Tables{HalftoneTable(), {}, {}};
    for (int I = 0; I < 256; ++I) {
        const uint32_t C = Next();
        // Each entry takes its blue, green and red from bits 8 to 31 of the next value.
        Tables[1].push_back(RGBQUAD{uint8_t(C >> 8), uint8_t(C >> 16), uint8_t(C >> 24), 0});
    }
    // Entries 200 to 231 repeat entries 0 to 31. Among equal colours, the control must pick the
    // same index GDI picks.
    for (int I = 0; I < 32; ++I)
        Tables[1][size_t(200 + I)] = Tables[1][size_t(I)];
    for (int I = 0; I < 16; ++I)
        Tables[2].push_back(RGBQUAD{uint8_t(I * 17), uint8_t(I * 60 % 256), uint8_t(255 - I * 17), 0});
    struct Place {
        int X, Y;
    } Places[] = {{0, 0}, {7, 3}};
    for (const std::string& Movie : {BuiltIn, TestMovie}) {
        Host H(640, 62);
        ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ReadFile(Movie)));
        H.Flash->Play();
        for (int Step = 0; Step < 6; ++Step) {
            // The first step plays 2 frames and each later one plays 9, so frames 2, 11, 20, 29,
            // 38 and 47 are compared.
            H.Probe->StepFrames(Step == 0 ? 2 : 9);
            for (const auto& Table : Tables)
                for (const Place& P : Places) {
                    // Both 8-bit sections are 660 × 70 and filled with index 1. At offset (7, 3)
                    // the control still fits inside them, and everything outside it must stay at 1
                    // in both.
                    Section Direct(660, 70, 8, Table, 1), Full(640, 62, 32, {}, 0), Matched(660, 70, 8, Table, 1);
                    PaintAt(H.ControlWindow(), Direct.Dc, P.X, P.Y, 640, 62);
                    PaintAt(H.ControlWindow(), Full.Dc, 0, 0, 640, 62);
                    BITMAPINFO Info{};
                    // The flag is true, as Section passes it for its own headers, so these rows
                    // are laid out the same way as Full.Bits.
                    Info.bmiHeader = dib::Header(640, 62, 32, true);
                    // GDI may batch drawing, so it is flushed before Full.Bits is read directly by
                    // the CPU.
                    GdiFlush();
                    SetDIBitsToDevice(Matched.Dc, P.X, P.Y, 640, 62, 0, 0, 0, 62, Full.Bits, &Info, DIB_RGB_COLORS);
                    // Direct is the control's own 8-bit matching. Matched is GDI converting the
                    // control's 32-bit picture, placed at the same offset with the same clip.
                    ASSERT_EQ(Direct.Rows(), Matched.Rows())
                        << Movie << ", step " << Step << ", table of " << Table.size() << ", at " << P.X << "," << P.Y;
                }
        }
    }
}

TEST_F(ProbedControl, NewTextShowsAtTheNextFramesOnly)
{
    // Both hosts are stepped alike, so the only difference between them is the text that A
    // receives.
    Host A(640, 62), B(640, 62);
    for (Host* H : {&A, &B}) {
        ASSERT_HRESULT_SUCCEEDED(H->LoadFromMemory(ReadFile(BuiltIn)));
        H->Flash->Play();
        H->Probe->StepFrames(2);
    }
    Bstr Name(L"osdstr"), Text(L"新字幕 WWWWWWWWWWWWWWWWWWWW");
    ASSERT_HRESULT_SUCCEEDED(A.Flash->SetVariable(Name, Text));
    // The variable reads back at once, even though nothing on screen has changed yet.
    EXPECT_EQ(A.Variable(L"osdstr"), Text.Str());
    auto Ticker = [](Host& H) {
        return PaintTo8Bit(H.ControlWindow(), 640, 62).Region(Layout::Ticker.left, Layout::Ticker.top,
                                                             Layout::Ticker.right, Layout::Ticker.bottom);
    };
    // Right after SetVariable the two tickers are still pixel for pixel equal. Two more frames
    // each are needed for them to differ.
    EXPECT_EQ(Ticker(A), Ticker(B)) << "the ticker takes the text at its next pass";
    A.Probe->StepFrames(2);
    B.Probe->StepFrames(2);
    EXPECT_NE(Ticker(A), Ticker(B)) << "then it shows it";
}

TEST_F(ProbedControl, TheTimerAdvancesTheMovieWhileMessagesAreDispatched)
{
    Host H(640, 62);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ReadFile(BuiltIn)));
    H.Flash->Play();
    // Play alone advances nothing: frames come only from the timer while messages are dispatched,
    // or from StepFrames.
    EXPECT_EQ(Frames(H), 0);
    const auto Before = PaintTo8Bit(H.ControlWindow(), 640, 62).Region(183, 10, 532, 35);
    // Waits up to 10000 ms of dispatching messages for four frames to be played.
    EXPECT_TRUE(PumpUntil(10000, [&] { return Frames(H) >= 4; })) << "frames played: " << Frames(H);
    EXPECT_NE(PaintTo8Bit(H.ControlWindow(), 640, 62).Region(183, 10, 532, 35), Before) << "the ticker moved on";
    // Without a window there is no timer: a control that is not active stands still.
    IOleInPlaceObject* InPlace = Query<IOleInPlaceObject>(H.Object, IID_IOleInPlaceObject);
    // Deactivation destroys the window and its timer. With 300 ms of pumping after that, the count
    // must not move.
    InPlace->InPlaceDeactivate();
    InPlace->Release();
    const long Stopped = Frames(H);
    Pump(300);
    EXPECT_EQ(Frames(H), Stopped);
}

TEST_F(Control, PaintsItsWindowWhenShown)
{
    Host H(400, 200);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::MouseMovie()));
    // SW_SHOWNA shows the window without activating it, and UpdateWindow makes it paint now.
    // GetPixel reads the screen, so the window has to be visible until the pixels are taken.
    ShowWindow(H.Window, SW_SHOWNA);
    UpdateWindow(H.Window);
    Pump(100);
    HDC Dc = GetDC(H.ControlWindow());
    const COLORREF Box = GetPixel(Dc, 200, 100), Stage = GetPixel(Dc, 20, 20);
    ReleaseDC(H.ControlWindow(), Dc);
    ShowWindow(H.Window, SW_HIDE);
    EXPECT_EQ(Box, RGB(255, 0, 0));
    EXPECT_EQ(Stage, RGB(0x33, 0x66, 0x99));
}

TEST_F(Control, DrawPaintsIntoTheGivenContextAndBounds)
{
    // The control is inactive and has no window, so Draw must work from the given context alone.
    Host H(400, 200, false);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::MouseMovie()));
    IViewObject2* View = Query<IViewObject2>(H.Object, IID_IViewObject2);
    ASSERT_TRUE(View);
    BITMAPINFO Bi{};
    Bi.bmiHeader = dib::Header(300, 150, 32);
    void* Bits = nullptr;
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Bmp = CreateDIBSection(Dc, &Bi, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Dc, Bmp);
    std::fill_n(static_cast<uint32_t*>(Bits), 300 * 150, 0x00FFFFFFu);
    // The bounds are 200 × 100, half of the control's 400 × 200. The control's (200, 100) lands at
    // (100 + 100, 50 + 50) = (200, 100), and its (20, 20) lands at (110, 60).
    const RECTL Bounds{100, 50, 300, 150};  // half size, at (100, 50)
    ASSERT_HRESULT_SUCCEEDED(
        View->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, Dc, &Bounds, nullptr, nullptr, 0));
    GdiFlush();
    // The alpha byte is masked off, so the comparisons are against 0xRRGGBB. Pixels outside the
    // bounds keep the white fill.
    auto At = [&](int X, int Y) { return static_cast<uint32_t*>(Bits)[Y * 300 + X] & 0xFFFFFF; };
    EXPECT_EQ(At(200, 100), 0xFF0000u) << "the box's middle";
    EXPECT_EQ(At(110, 60), 0x336699u) << "the stage's corner";
    EXPECT_EQ(At(50, 100), 0xFFFFFFu) << "outside the bounds";
    // Only the content aspect is drawn, and the icon aspect is refused with DV_E_DVASPECT.
    EXPECT_EQ(View->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, Dc, &Bounds, nullptr, nullptr, 0),
              DV_E_DVASPECT);
    SelectObject(Dc, Old);
    DeleteObject(Bmp);
    DeleteDC(Dc);
    View->Release();
}

// ---- persistence

TEST_F(Control, SaveThenLoadRoundTripsTheProperties)
{
    Host A(400, 200);
    ASSERT_HRESULT_SUCCEEDED(A.LoadFromMemory(ocxmovies::MouseMovie()));
    IShockwaveFlash* F = A.Flash;
    // The base path holds non-ASCII characters, so its round trip also checks how wide text is
    // saved.
    Bstr Base(L"Z:\\tmp\\电影");
    ASSERT_HRESULT_SUCCEEDED(F->put_Quality(5));
    ASSERT_HRESULT_SUCCEEDED(F->put_ScaleMode(2));
    ASSERT_HRESULT_SUCCEEDED(F->put_AlignMode(5));
    ASSERT_HRESULT_SUCCEEDED(F->put_BackgroundColor(0x123456));
    ASSERT_HRESULT_SUCCEEDED(F->put_Loop(VARIANT_FALSE));
    ASSERT_HRESULT_SUCCEEDED(F->put_Menu(VARIANT_FALSE));
    ASSERT_HRESULT_SUCCEEDED(F->put_Base(Base));
    ASSERT_HRESULT_SUCCEEDED(F->put_EmbedMovie(VARIANT_TRUE));
    // The movie is stopped before saving, so the loaded control must report Playing false (see
    // 1054).
    ASSERT_HRESULT_SUCCEEDED(F->Stop());
    IPersistStreamInit* P = Query<IPersistStreamInit>(A.Object, IID_IPersistStreamInit);
    ASSERT_TRUE(P);
    // Setting properties marks the control dirty. Saving with TRUE clears that mark, which the
    // check at 1017 confirms.
    EXPECT_EQ(P->IsDirty(), S_OK);
    ULARGE_INTEGER Max{};
    ASSERT_HRESULT_SUCCEEDED(P->GetSizeMax(&Max));
    // Saved after five bytes of something else, and loaded from there.
    IStream* S = MemoryStream({1, 2, 3, 4, 5});
    LARGE_INTEGER Five{};
    Five.QuadPart = 5;
    S->Seek(Five, STREAM_SEEK_SET, nullptr);
    ASSERT_HRESULT_SUCCEEDED(P->Save(S, TRUE));
    EXPECT_EQ(P->IsDirty(), S_FALSE);
    P->Release();
    const std::vector<uint8_t> Saved = StreamBytes(S);
    // The state written is exactly GetSizeMax bytes long.
    ASSERT_EQ(Saved.size(), 5 + Max.QuadPart) << "GetSizeMax is what Save writes";
    // The first byte of the state is the one that the damaged-stream test writes as its signature
    // and changes to make "another signature".
    EXPECT_EQ(Saved[5], 0x66);

    Host B(400, 200);
    // B holds the built-in movie before loading, so a readable downs variable shows the embedded
    // movie replaced it.
    ASSERT_HRESULT_SUCCEEDED(B.LoadFromMemory(ReadFile(BuiltIn)));
    IPersistStreamInit* Q = Query<IPersistStreamInit>(B.Object, IID_IPersistStreamInit);
    S->Seek(Five, STREAM_SEEK_SET, nullptr);
    ASSERT_HRESULT_SUCCEEDED(Q->Load(S));
    ULARGE_INTEGER End{};
    LARGE_INTEGER Zero{};
    // Seeking 0 from the current position reports where Load stopped. This must be the end, so
    // nothing after the state was consumed.
    S->Seek(Zero, STREAM_SEEK_CUR, &End);
    EXPECT_EQ(End.QuadPart, Saved.size()) << "Load reads its state and no more";
    Q->Release();
    S->Release();
    int Quality = 0, Scale = 0, Align = 0;
    long Colour = 0;
    VARIANT_BOOL Loop = VARIANT_TRUE, Menu = VARIANT_TRUE, Embed = VARIANT_FALSE, Playing = VARIANT_TRUE;
    Bstr BaseBack;
    B.Flash->get_Quality(&Quality);
    B.Flash->get_ScaleMode(&Scale);
    B.Flash->get_AlignMode(&Align);
    B.Flash->get_BackgroundColor(&Colour);
    B.Flash->get_Loop(&Loop);
    B.Flash->get_Menu(&Menu);
    B.Flash->get_EmbedMovie(&Embed);
    B.Flash->get_Playing(&Playing);
    B.Flash->get_Base(&BaseBack);
    EXPECT_EQ(Quality, 5);
    EXPECT_EQ(Scale, 2);
    EXPECT_EQ(Align, 5);
    EXPECT_EQ(Colour, 0x123456);
    EXPECT_EQ(Loop, VARIANT_FALSE);
    EXPECT_EQ(Menu, VARIANT_FALSE);
    EXPECT_EQ(Embed, VARIANT_TRUE);
    EXPECT_EQ(Playing, VARIANT_FALSE);
    EXPECT_EQ(BaseBack.Str(), Base.Str());
    EXPECT_EQ(B.Variable(L"downs"), L"0") << "the embedded movie replaced the built-in one";
    HRESULT R = S_OK;
    B.Variable(L"w", &R);
    // w belongs only to the built-in movie, so reading it fails once the embedded movie has
    // replaced that movie.
    EXPECT_HRESULT_FAILED(R);

    // Without EmbedMovie the state carries no movie: loading it leaves the control without one.
    A.Flash->put_EmbedMovie(VARIANT_FALSE);
    P = Query<IPersistStreamInit>(A.Object, IID_IPersistStreamInit);
    IStream* T = MemoryStream();
    ASSERT_HRESULT_SUCCEEDED(P->Save(T, FALSE));
    P->Release();
    // Without the movie, the saved state is more than 1000 bytes shorter than the size reported
    // with it.
    EXPECT_LT(StreamBytes(T).size(), size_t(Max.QuadPart) - 1000) << "no movie inside";
    LARGE_INTEGER Start{};
    T->Seek(Start, STREAM_SEEK_SET, nullptr);
    Q = Query<IPersistStreamInit>(B.Object, IID_IPersistStreamInit);
    ASSERT_HRESULT_SUCCEEDED(Q->Load(T));
    Q->Release();
    T->Release();
    B.Variable(L"downs", &R);
    // After this load, downs cannot be read: B is left with no movie at all.
    EXPECT_HRESULT_FAILED(R);
}

TEST_F(ProbedControl, DamagedLoadStreamsFailAndTheMoviePlaysOn)
{
    Host H(640, 62);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ReadFile(BuiltIn)));
    H.Flash->Play();
    // Each failed load below must leave scale mode 1 and the built-in movie exactly as they are.
    ASSERT_HRESULT_SUCCEEDED(H.Flash->put_ScaleMode(1));

    // A template from another control, whose properties differ, around a movie.
    Host Other;
    // Other has a different scale mode, so a successful load shows itself through the mode
    // changing to 2.
    Other.Flash->put_ScaleMode(2);
    IPersistStreamInit* OP = Query<IPersistStreamInit>(Other.Object, IID_IPersistStreamInit);
    IStream* TS = MemoryStream();
    OP->Save(TS, TRUE);
    OP->Release();
    const std::vector<uint8_t> T = StreamBytes(TS);
    TS->Release();
    // The state is built as the template's first four bytes with the first replaced by 0x66, then
    // Length as four little-endian bytes, then the movie, then the rest of the template from byte
    // 4. For example, a length of 1000 is written E8 03 00 00.
    auto Layout = [&](const std::vector<uint8_t>& Movie, uint32_t Length) {
        std::vector<uint8_t> S{0x66, T[1], T[2], T[3]};
        for (int I = 0; I < 4; ++I)
            S.push_back(uint8_t(Length >> (8 * I)));
        S.insert(S.end(), Movie.begin(), Movie.end());
        S.insert(S.end(), T.begin() + 4, T.end());
        return S;
    };
    const std::vector<uint8_t> Mouse = ocxmovies::MouseMovie();
    // Good carries a length that matches the movie, so only this stream should load.
    const std::vector<uint8_t> Good = Layout(Mouse, uint32_t(Mouse.size()));
    // NotAMovie has the mouse movie's size but holds only 0x41 bytes.
    std::vector<uint8_t> NotAMovie(Mouse.size(), 0x41);
    std::vector<uint8_t> BadSignature = Good;
    BadSignature[0] = 0x65;
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    } Cases[] = {
        {"empty", {}},
        {"cut inside the movie", std::vector<uint8_t>(Good.begin(), Good.begin() + 8 + Mouse.size() / 2)},
        {"cut inside the properties", std::vector<uint8_t>(Good.begin(), Good.end() - 3)},
        {"a length beyond the stream", Layout(Mouse, uint32_t(Mouse.size() + 100000))},
        {"a length of 2 GB", Layout(Mouse, 0x7FFFFFF0)},
        {"a length short of the movie", Layout(Mouse, uint32_t(Mouse.size() - 7))},
        {"no movie in its place", Layout(NotAMovie, uint32_t(NotAMovie.size()))},
        {"another signature", BadSignature},
    };
    // One interface pointer is used for every case. After each failure the test checks the movie,
    // the properties and that one step still advances one frame.
    IPersistStreamInit* P = Query<IPersistStreamInit>(H.Object, IID_IPersistStreamInit);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        IStream* S = MemoryStream(C.Bytes);
        EXPECT_HRESULT_FAILED(P->Load(S));
        S->Release();
        EXPECT_EQ(H.Variable(L"w"), L"1024") << "the built-in movie is still there";
        int Mode = 0;
        H.Flash->get_ScaleMode(&Mode);
        EXPECT_EQ(Mode, 1) << "and the properties are as they were";
        const long Before = Frames(H);
        H.Probe->StepFrames(1);
        EXPECT_EQ(Frames(H), Before + 1) << "and it plays on";
    }
    // The good stream loads, with the other control's properties.
    IStream* S = MemoryStream(Good);
    // The good stream brings in the mouse movie, which downs identifies, and the other control's
    // scale mode.
    EXPECT_HRESULT_SUCCEEDED(P->Load(S));
    S->Release();
    P->Release();
    EXPECT_EQ(H.Variable(L"downs"), L"0");
    int Mode = 0;
    H.Flash->get_ScaleMode(&Mode);
    EXPECT_EQ(Mode, 2);
}

// ---- a host that knows the vtable slots

TEST_F(Control, AHostCallsTheSlotsByNumber)
{
    // The control is created directly, with no site and no window, as a host that only calls
    // methods would create it.
    IUnknown* U = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(flashcom::CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IUnknown, reinterpret_cast<void**>(&U)));
    void* F = nullptr;
    ASSERT_HRESULT_SUCCEEDED(U->QueryInterface(flashcom::IID_IShockwaveFlash, &F));
    // Slot N is entry N of the vtable F points to. The entries count from the start, so the three
    // IUnknown and four IDispatch methods come before the interface's own.
    auto Slot = [&](int N) { return (*static_cast<void***>(F))[N]; };
    using PlayFn = HRESULT(STDMETHODCALLTYPE*)(void*);
    using LoadMovieFn = HRESULT(STDMETHODCALLTYPE*)(void*, int, BSTR);
    using SetVariableFn = HRESULT(STDMETHODCALLTYPE*)(void*, BSTR, BSTR);
    using GetVariableFn = HRESULT(STDMETHODCALLTYPE*)(void*, BSTR, BSTR*);
    // Each call goes through a raw function pointer with F as its first argument. A slot number
    // that disagrees with the interface's order would call a different method.
    auto Play = reinterpret_cast<PlayFn>(Slot(28));
    auto LoadMovie = reinterpret_cast<LoadMovieFn>(Slot(58));
    auto SetVariable = reinterpret_cast<SetVariableFn>(Slot(65));
    auto GetVariable = reinterpret_cast<GetVariableFn>(Slot(66));

    Bstr Path(WindowsPath(BuiltIn)), W(L"w"), Osd(L"osdstr"), Text(L"字幕 subtitle");
    // A layer of 0 with a file path loads the built-in movie, which defines w.
    ASSERT_EQ(LoadMovie(F, 0, Path), S_OK);
    ASSERT_EQ(Play(F), S_OK);
    Bstr Value;
    ASSERT_EQ(GetVariable(F, W, &Value), S_OK);
    EXPECT_EQ(Value.Str(), L"1024");
    ASSERT_EQ(SetVariable(F, Osd, Text), S_OK);
    Bstr Back;
    ASSERT_EQ(GetVariable(F, Osd, &Back), S_OK);
    EXPECT_EQ(Back.Str(), Text.Str());

    // The test movie replaces it on layer 0 and reports no size.
    Bstr Other(WindowsPath(TestMovie));
    // A second load on layer 0 replaces the movie. Afterwards w cannot be read, and the out BSTR
    // stays null.
    ASSERT_EQ(LoadMovie(F, 0, Other), S_OK);
    ASSERT_EQ(Play(F), S_OK);
    Bstr None;
    EXPECT_TRUE(FAILED(GetVariable(F, W, &None)));
    EXPECT_EQ(None.B, nullptr);
    static_cast<IUnknown*>(F)->Release();
    // A count of 0 after both releases means nothing else kept the object alive.
    EXPECT_EQ(U->Release(), 0u);
}

TEST_F(ProbedControl, LoadMovieOfAMissingOrBrokenFileFailsAndKeepsTheMovie)
{
    Host H(640, 62);
    Bstr Path(WindowsPath(BuiltIn));
    ASSERT_HRESULT_SUCCEEDED(H.Flash->LoadMovie(0, Path));
    H.Flash->Play();
    Bstr Missing(WindowsPath(SOURCE_DIR "/no such movie.swf")), NotAMovie(WindowsPath(SOURCE_DIR "/README.md")),
        Web(L"http://example.com/movie.swf"), Empty(L"");
    // A missing file and a file that is not a movie fail with specific codes. Web addresses, empty
    // paths and any layer but 0 are refused.
    EXPECT_EQ(H.Flash->LoadMovie(0, Missing), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(H.Flash->LoadMovie(0, NotAMovie), CTL_E_INVALIDFILEFORMAT);
    EXPECT_HRESULT_FAILED(H.Flash->LoadMovie(0, Web));
    EXPECT_HRESULT_FAILED(H.Flash->LoadMovie(0, Empty));
    EXPECT_EQ(H.Flash->LoadMovie(1, Path), E_NOTIMPL) << "one level only";
    EXPECT_HRESULT_FAILED(H.Flash->put_Movie(Missing));
    // The failed loads leave both the movie and the Movie property at the built-in file.
    EXPECT_EQ(H.Variable(L"w"), L"1024");
    Bstr Movie;
    H.Flash->get_Movie(&Movie);
    EXPECT_EQ(Movie.Str(), Path.Str());
    const long Before = Frames(H);
    // This waits on the control's own timer, which shows the kept movie is still playing.
    EXPECT_TRUE(PumpUntil(10000, [&] { return Frames(H) > Before; })) << "it plays on";

    // file: URLs, and paths relative to Base.
    Bstr Url(L"file:///" + WindowsPath(TestMovie).substr(0, 2) + L"/" +
             [] {
                 std::wstring P = WindowsPath(TestMovie).substr(3);
                 for (wchar_t& C : P)
                     if (C == L'\\')
                         C = L'/';
                 return P;
             }());
    EXPECT_HRESULT_SUCCEEDED(H.Flash->put_Movie(Url));
    HRESULT R = S_OK;
    H.Variable(L"w", &R);
    EXPECT_HRESULT_FAILED(R) << "the test movie is loaded";
    // A relative path is resolved against Base, which points at the directory that holds
    // resources\ovixosd.swf.
    Bstr Base(WindowsPath(SOURCE_DIR "/osd")), Relative(L"resources\\ovixosd.swf");
    H.Flash->put_Base(Base);
    ASSERT_HRESULT_SUCCEEDED(H.Flash->LoadMovie(0, Relative));
    EXPECT_EQ(H.Variable(L"w"), L"1024");
}

// ---- properties and the timeline

TEST_F(ProbedControl, TimelineCalls)
{
    Host H(400, 200);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::ThreeFrames()));
    IShockwaveFlash* F = H.Flash;
    long N = -1;
    VARIANT_BOOL B = VARIANT_FALSE;
    F->get_TotalFrames(&N);
    // Frames are numbered from 0, so three frames run 0 to 2 and GotoFrame(3) is out of range.
    EXPECT_EQ(N, 3);
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 0);
    ASSERT_HRESULT_SUCCEEDED(F->GotoFrame(2));
    F->get_FrameNum(&N);
    EXPECT_EQ(N, 2);
    EXPECT_EQ(F->GotoFrame(3), E_INVALIDARG);
    ASSERT_HRESULT_SUCCEEDED(F->put_FrameNum(1));
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 1);
    // Back from frame 1 goes to frame 0, and it also stops playback.
    ASSERT_HRESULT_SUCCEEDED(F->Back());
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 0);
    F->IsPlaying(&B);
    EXPECT_EQ(B, VARIANT_FALSE) << "Back stops";
    ASSERT_HRESULT_SUCCEEDED(F->Forward());
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 1);
    ASSERT_HRESULT_SUCCEEDED(F->Rewind());
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 0);
    ASSERT_HRESULT_SUCCEEDED(F->Play());
    F->get_Playing(&B);
    EXPECT_EQ(B, VARIANT_TRUE);
    // Play from frame 0 followed by one step reaches frame 1. After StopPlay, a further step
    // leaves it there.
    H.Probe->StepFrames(1);
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 1);
    ASSERT_HRESULT_SUCCEEDED(F->StopPlay());
    H.Probe->StepFrames(1);
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 1) << "stopped";
    ASSERT_HRESULT_SUCCEEDED(F->put_Playing(VARIANT_TRUE));
    ASSERT_HRESULT_SUCCEEDED(F->put_Loop(VARIANT_FALSE));
    // Five steps from frame 1 would pass the end. With Loop off, the movie stops on frame 2.
    H.Probe->StepFrames(5);
    F->CurrentFrame(&N);
    EXPECT_EQ(N, 2) << "without Loop the movie stays on its last frame";
    // FrameLoaded is true for the last frame and false for an index past it.
    F->FrameLoaded(2, &B);
    EXPECT_EQ(B, VARIANT_TRUE);
    F->FrameLoaded(3, &B);
    EXPECT_EQ(B, VARIANT_FALSE);
    F->FlashVersion(&N);
    EXPECT_EQ(N, 0x00080000);

    // By target: the root, and a clip of the mouse movie.
    Bstr Root(L"/"), Level(L"_level0"), Missing(L"/nothing");
    ASSERT_HRESULT_SUCCEEDED(F->TGotoFrame(Level, 0));
    ASSERT_HRESULT_SUCCEEDED(F->TCurrentFrame(Root, &N));
    EXPECT_EQ(N, 0);
    ASSERT_HRESULT_SUCCEEDED(F->TPlay(Root));
    F->get_Playing(&B);
    EXPECT_EQ(B, VARIANT_TRUE);
    ASSERT_HRESULT_SUCCEEDED(F->TStopPlay(Root));
    F->get_Playing(&B);
    EXPECT_EQ(B, VARIANT_FALSE);
    EXPECT_HRESULT_FAILED(F->TPlay(Missing));
    EXPECT_HRESULT_FAILED(F->TCurrentFrame(Missing, &N));
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::MouseMovie()));
    // The same clip is named in slash syntax and in dot syntax. Both forms must find it.
    Bstr Counter(L"/counter"), Dotted(L"_root.counter");
    ASSERT_HRESULT_SUCCEEDED(F->TCurrentFrame(Counter, &N));
    EXPECT_EQ(N, 0);
    ASSERT_HRESULT_SUCCEEDED(F->TStopPlay(Dotted));

    // Not built: zooming and panning.
    EXPECT_EQ(F->Zoom(50), E_NOTIMPL);
    EXPECT_EQ(F->Pan(1, 1, 0), E_NOTIMPL);
    EXPECT_EQ(F->SetZoomRect(0, 0, 10, 10), E_NOTIMPL);
}

TEST_F(Control, PropertiesAsNumbersAndAsText)
{
    Host H;
    IShockwaveFlash* F = H.Flash;
    int I = -1;
    long L = 0;
    Bstr NoBorder(L"noborder"), Colour(L"#102030"), Best(L"Best"), TopLeft(L"TL"), Window(L"window"),
        Opaque(L"Opaque"), Wrong(L"sideways");
    // The lower-case text is accepted and reads back as "NoBorder", so text values are matched
    // without regard to case.
    ASSERT_HRESULT_SUCCEEDED(F->put_Scale(NoBorder));
    F->get_ScaleMode(&I);
    EXPECT_EQ(I, 1);
    Bstr S;
    F->get_Scale(&S);
    EXPECT_EQ(S.Str(), L"NoBorder");
    // "#102030" is read as the hexadecimal colour 0x102030 and written back in the same form.
    ASSERT_HRESULT_SUCCEEDED(F->put_BGColor(Colour));
    F->get_BackgroundColor(&L);
    EXPECT_EQ(L, 0x102030);
    Bstr C;
    F->get_BGColor(&C);
    EXPECT_EQ(C.Str(), L"#102030");
    ASSERT_HRESULT_SUCCEEDED(F->put_Quality2(Best));
    F->get_Quality(&I);
    EXPECT_EQ(I, 5);
    ASSERT_HRESULT_SUCCEEDED(F->put_SAlign(TopLeft));
    F->get_AlignMode(&I);
    EXPECT_EQ(I, 5);
    Bstr A;
    F->get_SAlign(&A);
    EXPECT_EQ(A.Str(), L"TL");
    EXPECT_HRESULT_SUCCEEDED(F->put_WMode(Window));
    EXPECT_EQ(F->put_WMode(Opaque), E_NOTIMPL) << "windowed only";
    EXPECT_EQ(F->put_Scale(Wrong), E_INVALIDARG);
    EXPECT_EQ(F->put_ScaleMode(7), E_INVALIDARG);
    // 0x1000000 is one above the largest 24-bit colour, so it is refused like the other
    // out-of-range values.
    EXPECT_EQ(F->put_BackgroundColor(0x1000000), E_INVALIDARG);
    EXPECT_EQ(F->put_Quality(9), E_INVALIDARG);
    F->get_ScaleMode(&I);
    EXPECT_EQ(I, 1) << "a refused value changes nothing";
    // Without a movie, the movie's calls fail.
    Bstr Name(L"w"), Value;
    // The default Host loads no movie, so every call that needs one fails.
    EXPECT_HRESULT_FAILED(F->GetVariable(Name, &Value));
    EXPECT_HRESULT_FAILED(F->SetVariable(Name, Name));
    EXPECT_HRESULT_FAILED(F->GotoFrame(0));
}

// ---- IDispatch

VARIANT Var(VARTYPE T, long L = 0, const wchar_t* S = nullptr)
{
    // For a BSTR, L is ignored. The string is allocated here, and whoever ends up holding the
    // VARIANT must clear it.
    VARIANT V;
    VariantInit(&V);
    V.vt = T;
    if (T == VT_BSTR)
        V.bstrVal = SysAllocString(S);
    else if (T == VT_BOOL)
        V.boolVal = L ? VARIANT_TRUE : VARIANT_FALSE;
    else
        V.lVal = L;
    return V;
}

// IDispatch requires a property put to carry its value as the named argument DISPID_PROPERTYPUT. V
// is taken by value and cleared here, so the caller must not clear it again.
HRESULT Put(IDispatch* D, DISPID Id, VARIANT V)
{
    DISPID Named = DISPID_PROPERTYPUT;
    DISPPARAMS P{&V, &Named, 1, 1};
    const HRESULT R = D->Invoke(Id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &P, nullptr, nullptr, nullptr);
    VariantClear(&V);
    return R;
}

// Out is initialised before Invoke, so a failing call leaves it VT_EMPTY. Flags defaults to a
// property get.
HRESULT Get(IDispatch* D, DISPID Id, VARIANT& Out, WORD Flags = DISPATCH_PROPERTYGET)
{
    DISPPARAMS P{nullptr, nullptr, 0, 0};
    VariantInit(&Out);
    return D->Invoke(Id, IID_NULL, 0, Flags, &P, &Out, nullptr, nullptr);
}

TEST_F(Control, DispatchByNameAndByDispid)
{
    Host H;
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ReadFile(BuiltIn)));
    IDispatch* D = H.Flash;
    struct Name {
        const wchar_t* Text;
        DISPID Id;
    } Names[] = {{L"Menu", 135},       {L"menu", 135},       {L"EMBEDMOVIE", 139}, {L"EmbedMovie", 139},
                 {L"Play", 112},       {L"LoadMovie", 142},  {L"SetVariable", 151}, {L"getvariable", 152},
                 {L"ReadyState", -525}, {L"BackgroundColor", 123}};
    for (const Name& N : Names) {
        LPOLESTR Text = const_cast<LPOLESTR>(N.Text);
        DISPID Id = 0;
        EXPECT_EQ(D->GetIDsOfNames(IID_NULL, &Text, 1, 0, &Id), S_OK) << N.Text;
        EXPECT_EQ(Id, N.Id) << N.Text;
    }
    LPOLESTR Unknown = const_cast<LPOLESTR>(L"NoSuchMember");
    DISPID Id = 0;
    // An unknown name fails and sets its id to DISPID_UNKNOWN.
    EXPECT_EQ(D->GetIDsOfNames(IID_NULL, &Unknown, 1, 0, &Id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Id, DISPID_UNKNOWN);

    // Menu and EmbedMovie, written with the types a host has at hand and read back.
    VARIANT V;
    ASSERT_EQ(Put(D, 135, Var(VT_BOOL, 0)), S_OK);
    ASSERT_EQ(Get(D, 135, V), S_OK);
    EXPECT_EQ(V.vt, VT_BOOL);
    EXPECT_EQ(V.boolVal, VARIANT_FALSE);
    VARIANT_BOOL B = VARIANT_TRUE;
    H.Flash->get_Menu(&B);
    EXPECT_EQ(B, VARIANT_FALSE);
    // A VT_I4 of 1 is converted to true, and the string "0" is converted to false, each arriving
    // at the bool property.
    ASSERT_EQ(Put(D, 135, Var(VT_I4, 1)), S_OK);
    H.Flash->get_Menu(&B);
    EXPECT_EQ(B, VARIANT_TRUE) << "1 converts to true";
    ASSERT_EQ(Put(D, 139, Var(VT_BOOL, 1)), S_OK);
    // Some hosts invoke a property get as a method and a get together, and that must work as well.
    ASSERT_EQ(Get(D, 139, V, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(V.boolVal, VARIANT_TRUE);
    ASSERT_EQ(Put(D, 139, Var(VT_BSTR, 0, L"0")), S_OK);
    H.Flash->get_EmbedMovie(&B);
    EXPECT_EQ(B, VARIANT_FALSE) << "\"0\" converts to false";

    // Methods with arguments and results.
    VARIANT Arg = Var(VT_BSTR, 0, L"w");
    DISPPARAMS P{&Arg, nullptr, 1, 0};
    VARIANT Result;
    VariantInit(&Result);
    ASSERT_EQ(D->Invoke(152, IID_NULL, 0, DISPATCH_METHOD, &P, &Result, nullptr, nullptr), S_OK);
    EXPECT_EQ(Result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(Result.bstrVal), L"1024");
    VariantClear(&Result);
    VariantClear(&Arg);
    // Dispatch arguments arrive in reverse order: Two[0] is the value and Two[1] is the variable's
    // name.
    VARIANT Two[2] = {Var(VT_BSTR, 0, L"新的字幕"), Var(VT_BSTR, 0, L"osdstr")};  // last argument first
    DISPPARAMS Set{Two, nullptr, 2, 0};
    ASSERT_EQ(D->Invoke(151, IID_NULL, 0, DISPATCH_METHOD, &Set, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(H.Variable(L"osdstr"), L"新的字幕");
    VariantClear(&Two[0]);
    VariantClear(&Two[1]);
    VARIANT Frame = Var(VT_BSTR, 0, L"1");
    DISPPARAMS One{&Frame, nullptr, 1, 0};
    // The frame arrives as the string "1" and is converted to the number the method takes.
    ASSERT_EQ(D->Invoke(127, IID_NULL, 0, DISPATCH_METHOD, &One, nullptr, nullptr, nullptr), S_OK);
    long N = 0;
    H.Flash->CurrentFrame(&N);
    EXPECT_EQ(N, 1) << "GotoFrame(\"1\")";
    VariantClear(&Frame);

    // Failures: the method's own, as an exception; the caller's mistakes, as dispatch errors.
    VARIANT Unset = Var(VT_BSTR, 0, L"nothing_here");
    DISPPARAMS U{&Unset, nullptr, 1, 0};
    EXCEPINFO E{};
    // When an EXCEPINFO is given, a failure inside the method comes back as DISP_E_EXCEPTION with
    // its code in scode. The caller frees the two strings.
    EXPECT_EQ(D->Invoke(152, IID_NULL, 0, DISPATCH_METHOD, &U, &Result, &E, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(E.scode, E_FAIL);
    SysFreeString(E.bstrSource);
    SysFreeString(E.bstrDescription);
    // Without an EXCEPINFO, the method's own HRESULT is returned unchanged.
    EXPECT_EQ(D->Invoke(152, IID_NULL, 0, DISPATCH_METHOD, &U, &Result, nullptr, nullptr), E_FAIL);
    VariantClear(&Unset);
    DISPPARAMS None{nullptr, nullptr, 0, 0};
    // A missing argument is a count error, and an unknown dispid is a missing member.
    EXPECT_EQ(D->Invoke(152, IID_NULL, 0, DISPATCH_METHOD, &None, &Result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(D->Invoke(9999, IID_NULL, 0, DISPATCH_METHOD, &None, &Result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    VARIANT Value = Var(VT_BOOL, 1);
    // A property put that lacks the named DISPID_PROPERTYPUT argument is refused.
    DISPPARAMS Unnamed{&Value, nullptr, 1, 0};
    EXPECT_EQ(D->Invoke(135, IID_NULL, 0, DISPATCH_PROPERTYPUT, &Unnamed, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    DISPID PutId = DISPID_PROPERTYPUT;
    DISPPARAMS OnMethod{&Value, &PutId, 1, 1};
    EXPECT_EQ(D->Invoke(112, IID_NULL, 0, DISPATCH_PROPERTYPUT, &OnMethod, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND) << "Play is no property";
    // The borrowed H.Object is never cleared from Object, so its reference count is left as it
    // was.
    VARIANT Object;
    VariantInit(&Object);
    Object.vt = VT_UNKNOWN;
    Object.punkVal = H.Object;
    DISPPARAMS Mismatch{&Object, &PutId, 1, 1};
    UINT ArgErr = 99;
    EXPECT_EQ(D->Invoke(135, IID_NULL, 0, DISPATCH_PROPERTYPUT, &Mismatch, nullptr, nullptr, &ArgErr),
              DISP_E_TYPEMISMATCH);
    // The argument index reports the bad argument: 0, the only one.
    EXPECT_EQ(ArgErr, 0u);
    // 109 is called with no arguments and then with four. The second call reaches the method,
    // which is not built.
    EXPECT_EQ(Get(D, 109, V, DISPATCH_METHOD), DISP_E_BADPARAMCOUNT) << "SetZoomRect takes four";
    VARIANT Four[4] = {Var(VT_I4, 1), Var(VT_I4, 1), Var(VT_I4, 0), Var(VT_I4, 0)};
    DISPPARAMS Zoom{Four, nullptr, 4, 0};
    EXPECT_EQ(D->Invoke(109, IID_NULL, 0, DISPATCH_METHOD, &Zoom, nullptr, nullptr, nullptr), E_NOTIMPL);
}

// ---- the mouse

TEST_F(ProbedControl, MouseMessagesReachTheMovieAndTheProbeSeesThemAll)
{
    Host H(400, 200);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::MouseMovie()));
    const HWND W = H.ControlWindow();
    // SendMessageW runs the control's handler before returning, so each variable can be checked
    // right after the call.
    auto Send = [&](UINT M, int X, int Y, WPARAM Keys = 0) { SendMessageW(W, M, Keys, MAKELPARAM(X, Y)); };
    // The control is the stage's size, so the point reaches the movie unscaled.
    Send(WM_MOUSEMOVE, 150, 80);
    EXPECT_EQ(H.Variable(L"mx"), L"150");
    EXPECT_EQ(H.Variable(L"my"), L"80");
    Send(WM_LBUTTONDOWN, 150, 80, MK_LBUTTON);
    Send(WM_LBUTTONUP, 150, 80);
    EXPECT_EQ(H.Variable(L"downs"), L"1");
    EXPECT_EQ(H.Variable(L"ups"), L"1");
    // The right button and the wheel reach the control but nothing a movie of version 8 sees.
    Send(WM_RBUTTONDOWN, 10, 10, MK_RBUTTON);
    Send(WM_RBUTTONUP, 10, 10);
    Send(WM_MBUTTONDOWN, 10, 10, MK_MBUTTON);
    Send(WM_MBUTTONUP, 10, 10);
    SendMessageW(W, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10));
    EXPECT_EQ(H.Variable(L"downs"), L"1");
    EXPECT_EQ(H.Variable(L"ups"), L"1");
    // The probe records each mouse message exactly once, whether or not the movie reacts to it.
    for (UINT M : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN,
                   WM_MBUTTONUP, WM_MOUSEWHEEL})
        EXPECT_EQ(H.Count(M), 1) << std::hex << M;
    EXPECT_EQ(H.Count(WM_LBUTTONDBLCLK), 0);
    // A null out pointer gives E_POINTER, and a message that is not a mouse message gives
    // E_INVALIDARG.
    EXPECT_EQ(H.Probe->MouseMessageCount(WM_KEYDOWN, nullptr), E_POINTER);
    long Dummy = 0;
    EXPECT_EQ(H.Probe->MouseMessageCount(WM_KEYDOWN, &Dummy), E_INVALIDARG);
    Bstr Log;
    ASSERT_HRESULT_SUCCEEDED(H.Probe->MouseLog(&Log));
    // The log lists the message numbers in hexadecimal, in the order they arrived.
    EXPECT_EQ(Log.Str(), L"0x200 0x201 0x202 0x204 0x205 0x207 0x208 0x20A");
    // Menu true: the right release asks for the menu, which a hidden control does not show.
    long Asked = 0, Shown = 0;
    // The right-button release at 1499 asked for the menu once. The window is hidden, so the menu
    // was not shown.
    H.Probe->MenuCount(&Asked, &Shown);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Shown, 0);
    // With Menu false, neither a right release nor WM_CONTEXTMENU asks for the menu, though the
    // probe still counts the message.
    H.Flash->put_Menu(VARIANT_FALSE);
    Send(WM_RBUTTONUP, 10, 10);
    SendMessageW(W, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(W), MAKELPARAM(-1, -1));
    H.Probe->MenuCount(&Asked, &Shown);
    EXPECT_EQ(Asked, 1) << "no menu while Menu is false";
    EXPECT_EQ(H.Count(WM_CONTEXTMENU), 1);

    // A double click is a press; points follow the control's size (here twice the stage).
    Send(WM_LBUTTONDBLCLK, 10, 10, MK_LBUTTON);
    EXPECT_EQ(H.Variable(L"downs"), L"2");
    IOleInPlaceObject* InPlace = Query<IOleInPlaceObject>(H.Object, IID_IOleInPlaceObject);
    // The control becomes 800 × 400, twice the stage, so the point (300, 160) maps to the stage's
    // (150, 80).
    const RECT Big{0, 0, 800, 400};
    InPlace->SetObjectRects(&Big, &Big);
    InPlace->Release();
    Send(WM_MOUSEMOVE, 300, 160);
    EXPECT_EQ(H.Variable(L"mx"), L"150");
    EXPECT_EQ(H.Variable(L"my"), L"80");
    // Resetting the log also clears the per-message counts.
    ASSERT_HRESULT_SUCCEEDED(H.Probe->ResetMouseLog());
    EXPECT_EQ(H.Count(WM_MOUSEMOVE), 0);
}

// A thread timer with no window fires during the menu's modal loop. It kills itself so that it
// runs once, and it closes the menu without a choice.
VOID CALLBACK CloseMenu(HWND, UINT, UINT_PTR Timer, DWORD)
{
    KillTimer(nullptr, Timer);
    EndMenu();
}

TEST_F(ProbedControl, TheContextMenuShowsWhereTheControlCanBeSeen)
{
    Host H(400, 200);
    ASSERT_HRESULT_SUCCEEDED(H.LoadFromMemory(ocxmovies::MouseMovie()));
    ShowWindow(H.Window, SW_SHOWNA);
    UpdateWindow(H.Window);
    // The timer must be set beforehand, because SendMessageW does not return while the menu is
    // running.
    SetTimer(nullptr, 0, 300, CloseMenu);
    SendMessageW(H.ControlWindow(), WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    long Asked = 0, Shown = 0;
    H.Probe->MenuCount(&Asked, &Shown);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Shown, 1) << "the menu ran and was closed";
    VARIANT_BOOL Playing = VARIANT_TRUE;
    H.Flash->get_Playing(&Playing);
    // Nothing in this test starts the movie, and closing the menu without a choice leaves it
    // stopped.
    EXPECT_EQ(Playing, VARIANT_FALSE) << "closed without a choice: the movie stays as it was";
    ShowWindow(H.Window, SW_HIDE);
}

}  // namespace

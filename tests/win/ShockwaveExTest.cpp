// TShockwaveFlashEx against the in-process stand-in for the Flash control: loading movies from
// streams (the load stream byte for byte) and the mouse table.
#include <gtest/gtest.h>

#include <windows.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "FlashDouble.h"
#include "Forms.h"
#include "Menus.h"
#include "ShockwaveEx.h"
#include "StreamHelpers.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Appends V little-endian: 108 gives 6C 00 00 00.
void PutU32(Bytes& B, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

uint32_t GetU32(const Bytes& B, size_t At)
{
    // The top byte is widened to uint32_t before the 24-bit shift, so it is shifted as unsigned.
    return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}

// Deterministic for each Seed, so the same arguments always give the same bytes, and different
// seeds give different bodies.
Bytes Body(size_t N, uint8_t Seed)
{
    Bytes B(N);
    uint32_t X = Seed * 2654435761u + 1;
    for (auto& Byte : B) {
        X = X * 1103515245u + 12345u;
        // (X >> 16) % 7 keeps every byte between 'a' and 'g', which deflate shrinks well.
        Byte = static_cast<uint8_t>((X >> 16) % 7 + 'a');  // compressible, not constant
    }
    return B;
}

// "FWS", version, length field (8 + body unless given), body.
Bytes Fws(const Bytes& B, uint8_t Version = 8)
{
    Bytes M = {'F', 'W', 'S', Version};
    // The length field counts the 8 header bytes as well: a 1000-byte body gives 1008.
    PutU32(M, static_cast<uint32_t>(8 + B.size()));
    M.insert(M.end(), B.begin(), B.end());
    return M;
}

Bytes Deflate(const Bytes& B)
{
    // compressBound is the worst-case size; compress2 at level 9 overwrites N with the real
    // length, and the buffer is cut to it below.
    uLongf N = compressBound(static_cast<uLong>(B.size()));
    Bytes Out(N);
    EXPECT_EQ(compress2(Out.data(), &N, B.data(), static_cast<uLong>(B.size()), 9), Z_OK);
    Out.resize(N);
    return Out;
}

// "CWS", version, length field, then the deflated body.
Bytes Cws(const Bytes& B, uint32_t LengthField, uint8_t Version = 8)
{
    Bytes M = {'C', 'W', 'S', Version};
    // The length field is written as given, so tests can make it disagree with the body.
    PutU32(M, LengthField);
    const Bytes Z = Deflate(B);
    M.insert(M.end(), Z.begin(), Z.end());
    return M;
}

// The saved state T as the control hands it over: what Save writes, zero-filled to what
// GetSizeMax reports, at least 4 bytes.
Bytes Template()
{
    // Example: Save writes 6 bytes and GetSizeMax says 16, giving 16 bytes with 10 zeros; Save
    // writes 2 and GetSizeMax says 0, giving 4 bytes.
    Bytes T = FlashDouble::Config.SaveTemplate;
    if (T.size() < FlashDouble::Config.SizeMax)
        T.resize(FlashDouble::Config.SizeMax, 0);
    if (T.size() < 4)
        T.resize(4, 0);
    return T;
}

// The load stream for a movie of Movie bytes.
Bytes LoadStream(const Bytes& Movie)
{
    const Bytes T = Template();
    // The first byte is always 0x66; bytes 1 to 3 come from the template, then the movie's size,
    // the movie, and the rest of the template from byte 4 on. A 37-byte template and an L-byte
    // movie make 8 + L + 33 bytes.
    Bytes S = {0x66, T[1], T[2], T[3]};
    PutU32(S, static_cast<uint32_t>(Movie.size()));
    S.insert(S.end(), Movie.begin(), Movie.end());
    S.insert(S.end(), T.begin() + 4, T.end());
    return S;
}

const std::vector<std::string> LoadCalls(size_t LoadSize)
{
    // The double's log in the order a successful load must produce it, ending with the size of the
    // stream handed to Load.
    return {"put EmbedMovie false", "GetSizeMax", "Save 1", "Load " + std::to_string(LoadSize)};
}

// Records where the menu would appear instead of showing it.
class TTestPopup : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    std::vector<POINT> Shown;
    void Popup(int X, int Y) override { Shown.push_back({X, Y}); }
};

class ShockwaveExTest : public testing::Test {
protected:
    // Config and Log are reset before the double is registered, so no state carries over from an
    // earlier test; the calls made while the control is created are cleared at the end so tests
    // see only their own.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        FlashDouble::Config = {};
        FlashDouble::Log = {};
        FlashDouble::Register();
        Form = new TForm(nullptr);
        // The form sits away from the screen's corner, so client and screen coordinates differ;
        // the popup test depends on this.
        Form->SetBounds(100, 120, 700, 500);
        Flash = new TShockwaveFlashEx(Form);
        Flash->SetParent(Form);
        Flash->SetBounds(0, 0, 640, 62);
        FlashDouble::Log.Calls.clear();
    }
    void TearDown() override
    {
        // The form owns the control, so deleting it frees the control; every instance of the
        // double must then be released (Alive back at 0) after the class is revoked.
        delete Form;
        FlashDouble::Revoke();
        EXPECT_EQ(FlashDouble::Log.Alive, 0);
        CoUninitialize();
    }
    std::vector<std::string>& Calls() { return FlashDouble::Log.Calls; }
    const Bytes& Loaded() { return FlashDouble::Log.Loaded; }

    TForm* Form = nullptr;
    TShockwaveFlashEx* Flash = nullptr;
};

}  // namespace

// ---- LoadMovieFromStream -----------------------------------------------------------

TEST_F(ShockwaveExTest, UncompressedSourcesReachTheControlUnchanged)
{
    struct Case {
        const char* Name;
        Bytes Prefix;  // bytes before the stream's position
        Bytes Movie;
    };
    // Lower keeps an uncompressed body behind a lower-case signature, showing the signature check
    // tells case apart.
    Bytes Lower = Fws(Body(300, 2));
    std::memcpy(Lower.data(), "cws", 3);
    Bytes Other = Body(50, 3);
    std::memcpy(Other.data(), "ABC", 3);
    const Case Cases[] = {
        {"FWS at position 0", {}, Fws(Body(1000, 1))},
        {"FWS at position 5", {'j', 'u', 'n', 'k', '!'}, Fws(Body(1000, 1))},
        {"lower-case cws is not compressed", {}, Lower},
        {"any other 3 bytes", {1, 2}, Other},
        {"exactly 3 bytes", {}, {'X', 'Y', 'Z'}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Calls().clear();
        // Prefix bytes come before the position, so only the bytes from the position on may reach
        // the control.
        Bytes All = C.Prefix;
        All.insert(All.end(), C.Movie.begin(), C.Movie.end());
        TMemoryStream S;
        Fill(S, All);
        S.SetPosition(static_cast<int64_t>(C.Prefix.size()));
        Flash->LoadMovieFromStream(&S);
        const Bytes Expected = LoadStream(C.Movie);
        EXPECT_EQ(Loaded(), Expected);
        EXPECT_EQ(GetU32(Loaded(), 4), C.Movie.size()) << "L is the size from the position on";
        EXPECT_EQ(Calls(), LoadCalls(Expected.size()));
        EXPECT_EQ(S.Position(), S.Size()) << "read to its end, not rewound";
        EXPECT_EQ(Contents(S), All) << "the caller's stream is unchanged";
        // Every load leaves EmbedMovie written as false.
        EXPECT_FALSE(FlashDouble::Log.EmbedMovie);
    }
}

TEST_F(ShockwaveExTest, CompressedSourceIsInflatedAtItsPosition)
{
    const Bytes B = Body(20000, 4);
    Bytes All = {9, 9, 9, 9, 9, 9, 9};  // the movie starts at position 7
    // Version 7 and a length field that matches the body; the expected stream below keeps both.
    const Bytes Movie = Cws(B, static_cast<uint32_t>(8 + B.size()), 7);
    All.insert(All.end(), Movie.begin(), Movie.end());
    TMemoryStream S;
    Fill(S, All);
    S.SetPosition(7);
    Flash->LoadMovieFromStream(&S);

    // What the control should see is the uncompressed form with the stored version byte and length
    // field.
    const Bytes Expected = LoadStream(Fws(B, 7));
    ASSERT_EQ(Loaded().size(), Expected.size());
    EXPECT_EQ(Loaded(), Expected) << "\"FWS\", the version and length field as stored, the body inflated";
    EXPECT_EQ(Calls(), LoadCalls(Expected.size()));
    EXPECT_GT(S.Position(), 7 + 8) << "the stream is not rewound";
    EXPECT_EQ(Contents(S), All);
}

TEST_F(ShockwaveExTest, CompressedMovieTakesExactlyTheLengthFieldsBytes)
{
    // A length field smaller than the body: M holds L bytes, the rest is left out.
    const Bytes B = Body(3000, 5);
    TMemoryStream S;
    // The length field is 108 but the body inflates to 3008 bytes, so only the first 100 body
    // bytes belong to the movie.
    Fill(S, Cws(B, 8 + 100));
    Flash->LoadMovieFromStream(&S);
    Bytes Movie = {'F', 'W', 'S', 8};
    PutU32(Movie, 108);
    Movie.insert(Movie.end(), B.begin(), B.begin() + 100);
    EXPECT_EQ(Loaded(), LoadStream(Movie));
}

TEST_F(ShockwaveExTest, BuiltInMovie)
{
    TMemoryStream File;
    File.LoadFromFile(TARNEL_MOVIE);
    const Bytes F = Contents(File);
    ASSERT_GT(F.size(), 8u);
    ASSERT_EQ(std::memcmp(F.data(), "CWS", 3), 0) << "the built-in movie is compressed";
    const uint32_t L = GetU32(F, 4);

    // The body as zlib's one-call inflate gives it.
    Bytes Body(L - 8);
    uLongf BodySize = static_cast<uLongf>(Body.size());
    // zlib's one-call uncompress is the reference the loader's inflate is compared with.
    ASSERT_EQ(uncompress(Body.data(), &BodySize, F.data() + 8, static_cast<uLong>(F.size() - 8)), Z_OK);
    ASSERT_EQ(BodySize, L - 8);

    // Each template byte differs (0x66, 0x67, ...), so a byte copied from the wrong place shows
    // up.
    FlashDouble::Config.SaveTemplate = Bytes(37);
    for (size_t I = 0; I < 37; ++I)
        FlashDouble::Config.SaveTemplate[I] = static_cast<uint8_t>(0x66 + I);
    FlashDouble::Config.SizeMax = 37;
    Flash->LoadMovieFromStream(&File);

    ASSERT_EQ(Loaded().size(), 8 + L + (37 - 4)) << "8 + L + the template's remainder";
    EXPECT_EQ(GetU32(Loaded(), 4), L);
    EXPECT_EQ(std::memcmp(Loaded().data() + 8, "FWS", 3), 0);
    // The loaded stream's 8-byte prefix shifts the movie, so byte 11 is the movie's version byte.
    EXPECT_EQ(Loaded()[11], F[3]) << "version byte";
    EXPECT_EQ(GetU32(Loaded(), 12), L) << "length field as stored";
    EXPECT_TRUE(std::equal(Body.begin(), Body.end(), Loaded().begin() + 16));
    Bytes Movie = {'F', 'W', 'S', F[3]};
    PutU32(Movie, L);
    Movie.insert(Movie.end(), Body.begin(), Body.end());
    EXPECT_EQ(Loaded(), LoadStream(Movie));
}

TEST_F(ShockwaveExTest, SavedStateOfAnySizeFramesTheMovie)
{
    struct Case {
        const char* Name;
        Bytes Saved;
        ULONG SizeMax;
    };
    const Case Cases[] = {
        {"Save writes more than GetSizeMax", {0x66, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 6},
        {"GetSizeMax reports more than Save writes: zero bytes follow", {0x66, 1, 2, 3, 4, 5}, 16},
        {"exactly 4 bytes", {0x66, 0xB1, 0xB2, 0xB3}, 4},
        {"fewer than 4 bytes: zero bytes stand in", {0x66, 0x07}, 0},
    };
    const Bytes Movie = Fws(Body(64, 6));
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        FlashDouble::Config.SaveTemplate = C.Saved;
        FlashDouble::Config.SizeMax = C.SizeMax;
        TMemoryStream S;
        Fill(S, Movie);
        Flash->LoadMovieFromStream(&S);
        EXPECT_EQ(Loaded(), LoadStream(Movie));
    }
}

TEST_F(ShockwaveExTest, BadSourcesRaiseBeforeTheControlIsTouched)
{
    const Bytes B = Body(5000, 7);
    const Bytes Good = Cws(B, static_cast<uint32_t>(8 + B.size()));
    Bytes Damaged = Good;
    // Bytes 12 to 39 lie inside the zlib data, which starts after the 8-byte header.
    for (size_t I = 12; I < 40; ++I)
        Damaged[I] ^= 0x5A;
    const Bytes Truncated(Good.begin(), Good.begin() + static_cast<long>(Good.size() / 2));
    // The length field claims 100 bytes more than the body inflates to.
    const Bytes Short = Cws(B, static_cast<uint32_t>(8 + B.size() + 100));
    // Five bytes, fewer than the 8 a header needs.
    Bytes HeaderOnly = {'C', 'W', 'S', 8, 0x10};

    struct Case {
        const char* Name;
        Bytes Source;
    };
    const Case Cases[] = {
        {"empty", {}},
        {"one byte", {'C'}},
        {"two bytes", {'C', 'W'}},
        {"header cut short", HeaderOnly},
        {"length field 0", Cws(B, 0)},
        {"length field 8", Cws(B, 8)},
        {"length field beyond the limit", Cws(B, TShockwaveFlashEx::MaxMovieLength + 1)},
        {"damaged zlib body", Damaged},
        {"truncated zlib body", Truncated},
        {"body inflates short of the length field", Short},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Calls().clear();
        // Preset to true, so any write of false by a failed load would be seen.
        FlashDouble::Log.EmbedMovie = true;
        TMemoryStream S;
        Fill(S, C.Source);
        try {
            Flash->LoadMovieFromStream(&S);
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidMovie& E) {
            EXPECT_GT(std::strlen(E.what()), 20u) << "a message that says what is wrong";
        }
        EXPECT_TRUE(Calls().empty()) << "no EmbedMovie write, no persistence call";
        EXPECT_TRUE(FlashDouble::Log.EmbedMovie);
        // Only sources under 3 bytes are checked for position; longer ones may have been read
        // while being rejected.
        if (C.Source.size() < 3) {
            EXPECT_EQ(S.Position(), 0) << "a source too short to hold a signature is left where it was";
        }
    }
}

TEST_F(ShockwaveExTest, NoStreamNoPersistenceAndFailingReads)
{
    // A null stream is ignored: no exception and no call to the control.
    Flash->LoadMovieFromStream(nullptr);
    EXPECT_TRUE(Calls().empty());

    // Without IPersistStreamInit, the EmbedMovie write still happens, as the expected calls below
    // show, before the load fails.
    FlashDouble::Config.NoPersist = true;
    TMemoryStream S;
    Fill(S, Fws(Body(10, 8)));
    try {
        Flash->LoadMovieFromStream(&S);
        FAIL() << "loaded without IPersistStreamInit";
    } catch (const EOleSysError& E) {
        EXPECT_NE(std::string(E.what()).find("IPersistStreamInit"), std::string::npos) << E.what();
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"put EmbedMovie false"}));

    // An uncompressed source that ends before the size it claims: the copy fails after the
    // template was saved, and no Load is made.
    struct TLyingStream : TMemoryStream {
        // Claims 10 bytes more than it holds, so copying the claimed size runs out of data.
        int64_t Size() override { return TMemoryStream::Size() + 10; }
    } Lying;
    Fill(Lying, Fws(Body(10, 9)));
    FlashDouble::Config.NoPersist = false;
    Calls().clear();
    EXPECT_THROW(Flash->LoadMovieFromStream(&Lying), EReadError);
    // The log stops after Save: the template was taken but no Load was made.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"put EmbedMovie false", "GetSizeMax", "Save 1"}));
}

TEST_F(ShockwaveExTest, ClassIsRegisteredByName)
{
    const TPersistentClass Class = GetClass("TShockwaveFlashEx");
    ASSERT_NE(Class, nullptr);
    TComponent Owner;
    TComponent* Made = Class->Create(&Owner);
    EXPECT_NE(dynamic_cast<TShockwaveFlashEx*>(Made), nullptr);
    // Two instances: the fixture's control and the one made by name.
    EXPECT_EQ(FlashDouble::Log.Alive, 2) << "the made control holds its own instance";
}

// ---- The mouse table ---------------------------------------------------------------

namespace {

// Item i is named by Names[i], in the items' value order 0 to 6: Shift with Right gives
// "Shift+Right", an empty state gives "-".
std::string ShiftText(TShiftState S)
{
    std::string T;
    const char* Names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
    for (int I = 0; I < 7; ++I)
        if (S.Contains(static_cast<TShiftStateItem>(I)))
            T += std::string(T.empty() ? "" : "+") + Names[I];
    return T.empty() ? "-" : T;
}

class MouseTest : public ShockwaveExTest {
protected:
    void SetUp() override
    {
        ShockwaveExTest::SetUp();
        // Asking for the handle creates the control's window, which Send then targets.
        Wnd = Flash->Handle();
        Flash->OnMouseDown = [this](TObject* Sender, TMouseButton B, TShiftState S, int X, int Y) {
            Events.push_back(Who(Sender) + "down " + Button(B) + " " + ShiftText(S) + " " + std::to_string(X) + " " +
                             std::to_string(Y));
        };
        Flash->OnMouseUp = [this](TObject* Sender, TMouseButton B, TShiftState S, int X, int Y) {
            Events.push_back(Who(Sender) + "up " + Button(B) + " " + ShiftText(S) + " " + std::to_string(X) + " " +
                             std::to_string(Y));
        };
        Flash->OnMouseMove = [this](TObject* Sender, TShiftState S, int X, int Y) {
            Events.push_back(Who(Sender) + "move " + ShiftText(S) + " " + std::to_string(X) + " " + std::to_string(Y));
        };
        Flash->OnClick = [this](TObject* Sender) { Events.push_back(Who(Sender) + "click"); };
        FlashDouble::Log.Messages.clear();
    }
    // An event from any sender other than Flash is marked with "?", so a wrong sender makes the
    // event strings differ.
    std::string Who(TObject* Sender) const { return Sender == Flash ? "" : "?"; }
    static std::string Button(TMouseButton B) { return B == mbLeft ? "left" : B == mbRight ? "right" : "middle"; }

    LRESULT Send(UINT Msg, WPARAM W = 0, int X = 10, int Y = 20)
    {
        // Casting to WORD packs negative coordinates as their 16-bit two's complement, which the
        // sign-extension test reads back.
        return SendMessageW(Wnd, Msg, W, MAKELPARAM(static_cast<WORD>(X), static_cast<WORD>(Y)));
    }
    bool Reached(UINT Msg) const { return FlashDouble::Log.Received(Msg); }

    HWND Wnd = nullptr;
    std::vector<std::string> Events;
};

}  // namespace

TEST_F(MouseTest, EveryRowPassesOrWithholdsAsTheSwitchesSay)
{
    const UINT Messages[] = {WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK,
                             WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
                             WM_MBUTTONUP,   WM_MBUTTONDBLCLK, WM_MOUSEWHEEL};
    for (const bool Lock : {false, true})
        for (const bool Menu : {true, false})
            for (const UINT Msg : Messages) {
                SCOPED_TRACE(testing::Message() << "LockMouseClick " << Lock << ", Menu " << Menu << ", message 0x"
                                                << std::hex << Msg);
                Flash->LockMouseClick = Lock;
                FlashDouble::Config.Menu = Menu;
                FlashDouble::Log.Messages.clear();
                Calls().clear();
                // A right press is withheld only when the control's Menu is false; with
                // LockMouseClick the left press, release and double click and the right release
                // are withheld. Example: Lock true with Menu true lets WM_RBUTTONDOWN through but
                // withholds WM_RBUTTONUP.
                const bool Withheld = (Msg == WM_RBUTTONDOWN && !Menu) ||
                                      (Lock && (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONUP ||
                                                Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONUP));
                const LRESULT Result = Send(Msg);
                EXPECT_EQ(Reached(Msg), !Withheld);
                // A withheld message returns 0; one passed on returns whatever the double answers.
                EXPECT_EQ(Result, Withheld ? 0 : FlashDouble::Config.MouseResult);
                // Menu is read from the control at each right press, and only then.
                EXPECT_EQ(FlashDouble::Log.Called("get Menu"), Msg == WM_RBUTTONDOWN);
            }
}

TEST_F(MouseTest, EventsOfEachRow)
{
    struct Case {
        UINT Msg;
        WPARAM Keys;
        std::vector<std::string> Events;
    };
    const Case Cases[] = {
        {WM_MOUSEMOVE, MK_SHIFT | MK_RBUTTON, {"move Shift+Right 10 20"}},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, {"down left Ctrl+Left 10 20"}},
        {WM_LBUTTONUP, MK_MBUTTON, {"up left Middle 10 20"}},  // no press before: no click
        {WM_LBUTTONDBLCLK, MK_LBUTTON, {}},
        {WM_RBUTTONDOWN, MK_RBUTTON, {}},
        {WM_RBUTTONUP, 0, {}},
        {WM_MBUTTONDOWN, MK_MBUTTON, {}},
        {WM_MOUSEWHEEL, 0, {}},
        {CM_MOUSELEAVE, 0, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << C.Msg);
        // Each row starts with no click pending, so a left release cannot report a click left over
        // from the previous row.
        Send(CM_MOUSELEAVE);  // no click pending
        Events.clear();
        Send(C.Msg, C.Keys);
        EXPECT_EQ(Events, C.Events);
    }
}

TEST_F(MouseTest, LeftClickRaisesDownUpAndClick)
{
    // The press makes a click pending, and the release that follows raises it after the up event.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    Send(WM_LBUTTONUP, 0, 11, 21);
    EXPECT_EQ(Events, (std::vector<std::string>{"down left Left 10 20", "up left - 11 21", "click"}));
    Events.clear();
    Send(WM_LBUTTONUP, 0, 11, 21);
    EXPECT_EQ(Events, (std::vector<std::string>{"up left - 11 21"})) << "the click was used up";
}

TEST_F(MouseTest, LockMouseClickKeepsClicksFromTheMovieNotFromTheHandlers)
{
    Flash->LockMouseClick = true;
    Send(WM_MOUSEMOVE, 0, 5, 6);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    Send(WM_LBUTTONUP, 0, 10, 20);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 10, 20);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 10, 20);
    // The handlers still see the move, press, release and click, although the locked buttons never
    // reach the control.
    EXPECT_EQ(Events, (std::vector<std::string>{"move - 5 6", "down left Left 10 20", "up left - 10 20", "click"}));
    EXPECT_FALSE(Reached(WM_LBUTTONDOWN));
    EXPECT_FALSE(Reached(WM_LBUTTONUP));
    EXPECT_FALSE(Reached(WM_LBUTTONDBLCLK));
    EXPECT_TRUE(Reached(WM_MOUSEMOVE));
    EXPECT_TRUE(Reached(WM_MOUSEWHEEL));
}

TEST_F(MouseTest, PopupOnRightReleaseOnlyAfterAPress)
{
    auto* Popup = new TTestPopup(Form);
    Flash->SetPopupMenu(Popup);

    Send(WM_RBUTTONUP, 0, 30, 40);
    EXPECT_TRUE(Popup->Shown.empty()) << "no press before the release";

    // The press makes a click pending; the release then opens the popup at the screen position of
    // the release.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 30, 40);
    Send(WM_RBUTTONUP, 0, 30, 40);
    ASSERT_EQ(Popup->Shown.size(), 1u);
    POINT Screen = {30, 40};
    ClientToScreen(Wnd, &Screen);
    ASSERT_FALSE(Screen.x == 30 && Screen.y == 40) << "the form is placed away from the screen's corner";
    EXPECT_EQ(Popup->Shown[0].x, Screen.x) << "screen coordinates";
    EXPECT_EQ(Popup->Shown[0].y, Screen.y);
    EXPECT_EQ(Popup->PopupComponent, Flash);
    EXPECT_TRUE(Reached(WM_RBUTTONUP)) << "the release still goes on to the control";

    // The popup used the pending click: neither a left release nor another right release
    // finds one.
    Send(WM_LBUTTONUP, 0, 1, 1);
    Send(WM_RBUTTONUP, 0, 1, 1);
    EXPECT_EQ(Popup->Shown.size(), 1u);
    EXPECT_EQ(Events, (std::vector<std::string>{"up left - 1 1"}));

    // With Menu false the press never reaches the control; the popup still opens.
    FlashDouble::Config.Menu = false;
    FlashDouble::Log.Messages.clear();
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 2, 2);
    Send(WM_RBUTTONUP, 0, 2, 2);
    EXPECT_FALSE(Reached(WM_RBUTTONDOWN));
    EXPECT_EQ(Popup->Shown.size(), 2u);

    // A deleted popup menu is forgotten.
    delete Popup;
    EXPECT_EQ(Flash->PopupMenu(), nullptr);
    // After the menu is deleted, a right press and release must not touch it.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 2, 2);
    Send(WM_RBUTTONUP, 0, 2, 2);
}

TEST_F(MouseTest, RightPressThenLeftReleaseIsAClickWithoutPopupMenu)
{
    // A right press also makes a click pending, and with no popup menu the next left release
    // raises it.
    Send(WM_RBUTTONDOWN, MK_RBUTTON);
    Send(WM_RBUTTONUP);  // no popup menu: the click stays pending
    Send(WM_LBUTTONUP);
    EXPECT_EQ(Events, (std::vector<std::string>{"up left - 10 20", "click"}));
}

TEST_F(MouseTest, MouseLeaveClearsThePendingClick)
{
    Send(WM_LBUTTONDOWN, MK_LBUTTON);
    // The leave notification is answered with 0 and drops the click the press made pending.
    EXPECT_EQ(Send(CM_MOUSELEAVE), 0);
    EXPECT_FALSE(Reached(CM_MOUSELEAVE)) << "the framework's own notification stays with the framework";
    Send(WM_LBUTTONUP);
    EXPECT_EQ(Events, (std::vector<std::string>{"down left Left 10 20", "up left - 10 20"}));
}

TEST_F(MouseTest, CoordinatesAreSignExtended)
{
    Send(WM_MOUSEMOVE, 0, -5, -300);
    // 32767 and -32768 are the ends of the signed 16-bit range a coordinate word can hold.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 32767, -32768);
    EXPECT_EQ(Events, (std::vector<std::string>{"move - -5 -300", "down left Left 32767 -32768"}));
}

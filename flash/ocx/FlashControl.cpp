// The control object: its interfaces, the movie it plays and IShockwaveFlash.
#include "FlashControl.h"

#include <algorithm>
#include <cwctype>
#include <type_traits>

#include "ByteIO.h"
#include "GdiFonts.h"
#include "WinText.h"

namespace flashocx {

namespace {

constexpr long FlashVersion8 = 0x00080000;
constexpr long ReadyComplete = 4, ReadyUninitialized = 1;

// A null BSTR reads as empty; the length comes from SysStringLen, so embedded NUL characters are
// converted too rather than ending the text.
std::string Utf8(BSTR B)
{
    return B ? wintext::WideToUtf8({B, SysStringLen(B)}) : std::string();
}

// Same null-as-empty rule as Utf8, keeping the UTF-16 units as they are.
std::wstring Text(BSTR B)
{
    return B ? std::wstring(B, SysStringLen(B)) : std::wstring();
}

// Widens unit by unit; with the 16-bit wchar_t of Windows, saved UTF-16 text comes back unchanged,
// and Saved below is the inverse.
std::wstring Text(const std::u16string& S)
{
    return std::wstring(S.begin(), S.end());
}

std::u16string Saved(const std::wstring& S)
{
    return std::u16string(S.begin(), S.end());
}

// Hands the caller a newly allocated BSTR copy of S for the caller to free; a null out-pointer
// gives E_POINTER, a failed allocation E_OUTOFMEMORY.
HRESULT Out(BSTR* Into, const std::wstring& S)
{
    if (!Into)
        return E_POINTER;
    *Into = SysAllocStringLen(S.data(), UINT(S.size()));
    return *Into ? S_OK : E_OUTOFMEMORY;
}

// The requires clause keeps pointer types, BSTR among them, out of this overload, so a text result
// such as Out(Mode, L"Window") goes through the allocating overload above instead of storing a raw
// pointer.
template <class T>
    requires(!std::is_pointer_v<T>)
HRESULT Out(T* Into, T Value)
{
    if (!Into)
        return E_POINTER;
    *Into = Value;
    return S_OK;
}

VARIANT_BOOL Bool(bool B)
{
    return B ? VARIANT_TRUE : VARIANT_FALSE;
}

// Case-insensitive whole-string match against a NUL-terminated B, comparing towlower of each
// character: "File" matches L"file", while "fil" or "files" does not, because both ends must be
// reached together.
bool SameText(const std::wstring& A, const wchar_t* B)
{
    size_t I = 0;
    for (; I < A.size() && B[I]; ++I)
        if (std::towlower(A[I]) != std::towlower(B[I]))
            return false;
    return I == A.size() && !B[I];
}

// A movie location as a file path: "file:" URLs decoded, relative paths taken from Base.
std::optional<std::wstring> FilePath(std::wstring Url, const std::wstring& Base)
{
    // Strips a leading "file:" in any case, the slashes before a drive and %XX escapes, and turns
    // slashes into backslashes; text without that prefix is left as it is, escapes included.
    auto FromFileUrl = [](std::wstring& U) {
        if (U.size() < 5 || !SameText(U.substr(0, 5), L"file:"))
            return;
        U.erase(0, 5);
        size_t Slashes = 0;
        while (Slashes < U.size() && U[Slashes] == L'/')
            ++Slashes;
        // file:///C:/x and file:/C:/x name a drive; file://server/share a share.
        U.erase(0, Slashes == 2 ? 0 : Slashes);
        std::wstring Decoded;
        for (size_t I = 0; I < U.size(); ++I) {
            if (U[I] == L'%' && I + 2 < U.size() && std::iswxdigit(U[I + 1]) && std::iswxdigit(U[I + 2])) {
                Decoded.push_back(wchar_t(std::stoi(U.substr(I + 1, 2), nullptr, 16)));
                I += 2;
            } else {
                Decoded.push_back(U[I] == L'/' ? L'\\' : U[I]);
            }
        }
        U = Decoded;
    };
    const size_t Colon = Url.find(L"://");
    // Any other scheme written with "://" is refused; Colon > 1 keeps a one-letter prefix, such as
    // a drive letter, from being read as a scheme.
    if (Colon != std::wstring::npos && Colon > 1 && !SameText(Url.substr(0, Colon), L"file"))
        return std::nullopt;  // no network
    FromFileUrl(Url);
    if (Url.empty())
        return std::nullopt;
    // Absolute means rooted (a leading slash or backslash, which also covers server shares) or
    // carrying a drive, as in C:\x.
    const bool Absolute = Url[0] == L'\\' || Url[0] == L'/' || (Url.size() > 1 && Url[1] == L':');
    if (!Absolute && !Base.empty()) {
        std::wstring B = Base;
        FromFileUrl(B);
        if (!B.empty() && B.back() != L'\\' && B.back() != L'/')
            B.push_back(L'\\');
        Url = B + Url;
    }
    return Url;
}

// A file's bytes, read in pieces; the size is capped like a stream's movie.
HRESULT ReadMovieFile(const std::wstring& Path, std::vector<uint8_t>& Bytes)
{
    // FILE_SHARE_WRITE lets the file be read while another process still has it open for writing.
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    HRESULT Result = S_OK;
    LARGE_INTEGER Size{};
    if (!GetFileSizeEx(F, &Size)) {
        Result = HRESULT_FROM_WIN32(GetLastError());
    } else if (Size.QuadPart > LONGLONG(MaxMovieBytes)) {
        Result = CTL_E_INVALIDFILEFORMAT;
    } else {
        Bytes.resize(size_t(Size.QuadPart));
        size_t At = 0;
        while (At < Bytes.size()) {
            DWORD Got = 0;
            // At most 1 MiB (1 << 20 bytes) per call, which also keeps each request within the
            // DWORD that ReadFile takes.
            const DWORD Want = DWORD(std::min<size_t>(Bytes.size() - At, 1 << 20));
            if (!ReadFile(F, Bytes.data() + At, Want, &Got, nullptr)) {
                Result = HRESULT_FROM_WIN32(GetLastError());
                break;
            }
            // A zero-byte read means the file ended before its reported size; the loop stops and
            // Bytes is trimmed to what arrived.
            if (Got == 0)
                break;
            At += Got;
        }
        Bytes.resize(At);
    }
    // The handle is closed on every path, success or failure.
    CloseHandle(F);
    return Result;
}

}  // namespace

// ---- life

FlashControl::FlashControl()
{
    // Counted as a live object from here until the destructor's ObjectDestroyed, so ModuleInUse
    // reports the module busy for the control's whole life.
    ObjectCreated();
}

FlashControl::~FlashControl()
{
    // DestroyControlWindow runs before the held interface pointers are released and the movie is
    // reset; ObjectDestroyed comes last, so the live-object count drops only after everything is
    // freed.
    DestroyControlWindow();
    if (FInPlaceSite)
        FInPlaceSite->Release();
    if (FClientSite)
        FClientSite->Release();
    if (FAdviseHolder)
        FAdviseHolder->Release();
    if (FViewSink)
        FViewSink->Release();
    if (FTypeInfo)
        FTypeInfo->Release();
    FMovie.reset();
    ObjectDestroyed();
}

HRESULT FlashControl::Create(REFIID Iid, void** Out)
{
    if (!Out)
        return E_POINTER;
    *Out = nullptr;
    // Building the object inside Guarded turns a failed new into E_OUTOFMEMORY; *Out was nulled
    // first so any failure leaves it null.
    return Guarded([&] {
        auto* C = new FlashControl();
        const HRESULT R = C->QueryInterface(Iid, Out);
        C->Release();
        return R;
    });
}

void* FlashControl::Interface(REFIID Iid)
{
    // IDispatch is answered with IShockwaveFlash, the dual interface; IOleWindow, shared by both
    // in-place interfaces, goes through IOleInPlaceObject so the cast is unambiguous. Unlisted
    // IIDs give nullptr.
    if (Iid == IID_IDispatch || Iid == flashcom::IID_IShockwaveFlash)
        return static_cast<flashcom::IShockwaveFlash*>(this);
    if (Iid == IID_IOleObject)
        return static_cast<IOleObject*>(this);
    if (Iid == IID_IOleWindow || Iid == IID_IOleInPlaceObject)
        return static_cast<IOleInPlaceObject*>(this);
    if (Iid == IID_IOleInPlaceActiveObject)
        return static_cast<IOleInPlaceActiveObject*>(this);
    if (Iid == IID_IOleControl)
        return static_cast<IOleControl*>(this);
    if (Iid == IID_IViewObject || Iid == IID_IViewObject2)
        return static_cast<IViewObject2*>(this);
    if (Iid == IID_IPersist || Iid == IID_IPersistStreamInit)
        return static_cast<IPersistStreamInit*>(this);
    if (Iid == IID_IConnectionPointContainer)
        return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

// ---- the movie

void FlashControl::UseMovie(std::unique_ptr<ControlMovie> Movie, bool Playing)
{
    // A movie plays from its first frame unless its scripts stopped it there.
    FMovie = std::move(Movie);
    // The ControlMovie constructor has already entered the first frame, so stopping here holds the
    // movie on it; FState.Playing then mirrors the request, and the timer and a repaint follow for
    // the new movie.
    if (FMovie && !Playing)
        FMovie->Player().Stop();
    FState.Playing = Playing;
    StartTimer();
    PictureChanged();
}

HRESULT FlashControl::LoadMovieFile(const std::wstring& Url)
{
    // Every failure (empty or network URL, unreadable file, bytes that are no movie) returns
    // before UseMovie, so the movie already held stays. A new movie always starts playing, and
    // FState.Movie keeps the URL as given, not the resolved path.
    std::optional<std::wstring> Path = FilePath(Url, Text(FState.Base));
    if (!Path)
        return Url.empty() ? E_INVALIDARG : INET_E_UNKNOWN_PROTOCOL;
    std::vector<uint8_t> Bytes;
    if (HRESULT R = ReadMovieFile(*Path, Bytes); FAILED(R))
        return R;
    std::unique_ptr<ControlMovie> M;
    try {
        M = std::make_unique<ControlMovie>(std::move(Bytes), &GdiFontSource::Shared());
    } catch (const swf::SwfError&) {
        return CTL_E_INVALIDFILEFORMAT;
    }
    UseMovie(std::move(M), true);
    FState.Movie = Saved(Url);
    FDirty = true;
    return S_OK;
}

void FlashControl::Changed()
{
    FDirty = true;
    PictureChanged();
}

void FlashControl::PictureChanged()
{
    // Clearing FPictureValid makes the next paint render afresh instead of reusing FPicture.
    FPictureValid = false;
    // A window nobody can see gets its WM_PAINT when it is shown; invalidating it now would only
    // cost a call into the window system at every frame (a round trip to the server under Wine).
    if (FWindow && IsWindowVisible(FWindow))
        InvalidateRect(FWindow, nullptr, FALSE);
    // Only a view sink that asked for the content aspect is told; -1 as the index means every
    // piece of the view.
    if (FViewSink && (FViewAspects & DVASPECT_CONTENT))
        FViewSink->OnViewChange(DVASPECT_CONTENT, -1);
}

View FlashControl::CurrentView() const
{
    return View{FState.ScaleMode, FState.AlignMode, FState.BackgroundColor};
}

ControlState FlashControl::StateToSave() const
{
    ControlState S = FState;
    // The live player's flag wins over FState.Playing, since movie scripts can stop or start the
    // root without going through Play or Stop.
    if (FMovie)
        S.Playing = FMovie->Player().Playing();
    return S;
}

// ---- IShockwaveFlash: state

STDMETHODIMP FlashControl::get_ReadyState(long* State)
{
    return Out(State, FMovie ? ReadyComplete : ReadyUninitialized);
}

STDMETHODIMP FlashControl::get_TotalFrames(long* Frames)
{
    return Out(Frames, FMovie ? long(FMovie->Player().TotalFrames()) : 0L);
}

STDMETHODIMP FlashControl::get_Playing(VARIANT_BOOL* Playing)
{
    // Without a movie, the last Play, Stop or saved setting is reported.
    return Out(Playing, Bool(FMovie ? FMovie->Player().Playing() : FState.Playing));
}

STDMETHODIMP FlashControl::put_Playing(VARIANT_BOOL Playing)
{
    return Playing ? Play() : Stop();
}

STDMETHODIMP FlashControl::get_Quality(int* Quality)
{
    return Out(Quality, int(FState.Quality));
}

STDMETHODIMP FlashControl::put_Quality(int Quality)
{
    // Six levels, 0 to 5, the indices of QualityNames.
    if (Quality < 0 || Quality > 5)
        return E_INVALIDARG;
    FState.Quality = Quality;
    Changed();
    return S_OK;
}

STDMETHODIMP FlashControl::get_ScaleMode(int* Mode)
{
    return Out(Mode, int(FState.ScaleMode));
}

STDMETHODIMP FlashControl::put_ScaleMode(int Mode)
{
    if (Mode < ShowAll || Mode > NoScale)
        return E_INVALIDARG;
    FState.ScaleMode = Mode;
    Changed();
    return S_OK;
}

STDMETHODIMP FlashControl::get_AlignMode(int* Mode)
{
    return Out(Mode, int(FState.AlignMode));
}

STDMETHODIMP FlashControl::put_AlignMode(int Mode)
{
    // Any combination of the four AlignFlags bits, 0 to 15; 5, for example, is AlignLeft |
    // AlignTop.
    if (Mode < 0 || Mode > 15)
        return E_INVALIDARG;
    FState.AlignMode = Mode;
    Changed();
    return S_OK;
}

STDMETHODIMP FlashControl::get_BackgroundColor(long* Colour)
{
    return Out(Colour, long(FState.BackgroundColor));
}

STDMETHODIMP FlashControl::put_BackgroundColor(long Colour)
{
    // -1 stands for the movie's own background; otherwise 0x00RRGGBB up to 0xFFFFFF.
    if (Colour < -1 || Colour > 0xFFFFFF)
        return E_INVALIDARG;
    FState.BackgroundColor = int32_t(Colour);
    Changed();
    return S_OK;
}

STDMETHODIMP FlashControl::get_Loop(VARIANT_BOOL* Loop)
{
    return Out(Loop, Bool(FState.Loop));
}

STDMETHODIMP FlashControl::put_Loop(VARIANT_BOOL Loop)
{
    // Loop, like Menu, Base and EmbedMovie, only marks the state dirty; no PictureChanged, since
    // the current frame looks the same.
    FState.Loop = Loop != VARIANT_FALSE;
    FDirty = true;
    return S_OK;
}

STDMETHODIMP FlashControl::get_Movie(BSTR* Path)
{
    return Guarded([&] { return Out(Path, Text(FState.Movie)); });
}

STDMETHODIMP FlashControl::put_Movie(BSTR Path)
{
    // Loads at once; get_Movie returns the URL kept by the last successful load, unchanged by a
    // failed one.
    return Guarded([&] { return LoadMovieFile(Text(Path)); });
}

STDMETHODIMP FlashControl::get_FrameNum(long* Frame)
{
    return CurrentFrame(Frame);
}

STDMETHODIMP FlashControl::put_FrameNum(long Frame)
{
    return GotoFrame(Frame);
}

STDMETHODIMP FlashControl::SetZoomRect(long, long, long, long)
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::Zoom(int)
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::Pan(long, long, int)
{
    return E_NOTIMPL;
}

// ---- IShockwaveFlash: the root timeline

STDMETHODIMP FlashControl::Play()
{
    return Guarded([&] {
        // FState.Playing is set even without a movie, so get_Playing and the saved state report
        // it.
        FState.Playing = true;
        if (FMovie)
            FMovie->Player().Play();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::Stop()
{
    return Guarded([&] {
        FState.Playing = false;
        if (FMovie)
            FMovie->Player().Stop();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::StopPlay()
{
    return Stop();
}

STDMETHODIMP FlashControl::Back()
{
    return Guarded([&] {
        // Back, Forward and Rewind stop the root before moving it and leave it stopped; Back
        // clamps at frame 0.
        if (!FMovie)
            return E_FAIL;
        swf::player::Player& P = FMovie->Player();
        P.Stop();
        P.GotoFrame(std::max(P.CurrentFrame() - 1, 0));
        FState.Playing = false;
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::Forward()
{
    return Guarded([&] {
        if (!FMovie)
            return E_FAIL;
        swf::player::Player& P = FMovie->Player();
        P.Stop();
        P.GotoFrame(P.CurrentFrame() + 1);
        FState.Playing = false;
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::Rewind()
{
    return Guarded([&] {
        if (!FMovie)
            return E_FAIL;
        FMovie->Player().Stop();
        FMovie->Player().GotoFrame(0);
        FState.Playing = false;
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::GotoFrame(long Frame)
{
    return Guarded([&] {
        if (!FMovie)
            return E_FAIL;
        swf::player::Player& P = FMovie->Player();
        // Frames are zero-based and checked against the root's total; unlike Back, the playing
        // state is left as it was.
        if (Frame < 0 || Frame >= P.TotalFrames())
            return E_INVALIDARG;
        P.GotoFrame(int(Frame));
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::CurrentFrame(long* Frame)
{
    return Out(Frame, FMovie ? long(FMovie->Player().CurrentFrame()) : 0L);
}

STDMETHODIMP FlashControl::IsPlaying(VARIANT_BOOL* Playing)
{
    return get_Playing(Playing);
}

STDMETHODIMP FlashControl::PercentLoaded(long* Percent)
{
    // The whole file is read before a movie exists, so the answer is 100 or 0, never between.
    return Out(Percent, FMovie ? 100L : 0L);
}

STDMETHODIMP FlashControl::FrameLoaded(long Frame, VARIANT_BOOL* Loaded)
{
    // Every frame of a held movie counts as loaded; out-of-range frames, or no movie, give false.
    return Out(Loaded, Bool(FMovie && Frame >= 0 && Frame < FMovie->Player().TotalFrames()));
}

STDMETHODIMP FlashControl::FlashVersion(long* Version)
{
    return Out(Version, FlashVersion8);
}

// ---- IShockwaveFlash: properties as text

STDMETHODIMP FlashControl::get_WMode(BSTR* Mode)
{
    return Guarded([&] { return Out(Mode, L"Window"); });
}

STDMETHODIMP FlashControl::put_WMode(BSTR Mode)
{
    return Guarded([&]() -> HRESULT {
        // Windowed is the one mode this control has.
        return SameText(Text(Mode), L"Window") ? S_OK : E_NOTIMPL;
    });
}

STDMETHODIMP FlashControl::get_SAlign(BSTR* Align)
{
    return Guarded([&] {
        std::wstring A;
        // Letters come in the order T, B, L, R: AlignMode 5 (AlignLeft | AlignTop) gives TL, 0 an
        // empty string.
        if (FState.AlignMode & AlignTop)
            A += L'T';
        if (FState.AlignMode & AlignBottom)
            A += L'B';
        if (FState.AlignMode & AlignLeft)
            A += L'L';
        if (FState.AlignMode & AlignRight)
            A += L'R';
        return Out(Align, A);
    });
}

STDMETHODIMP FlashControl::put_SAlign(BSTR Align)
{
    return Guarded([&]() -> HRESULT {
        int Mode = 0;
        // Letters in any order and case, repeats allowed; an empty string clears alignment, and
        // any other character rejects the whole string before AlignMode changes.
        for (wchar_t C : Text(Align))
            switch (std::towupper(C)) {
            case L'L': Mode |= AlignLeft; break;
            case L'R': Mode |= AlignRight; break;
            case L'T': Mode |= AlignTop; break;
            case L'B': Mode |= AlignBottom; break;
            default: return E_INVALIDARG;
            }
        return put_AlignMode(Mode);
    });
}

STDMETHODIMP FlashControl::get_Menu(VARIANT_BOOL* Menu)
{
    return Out(Menu, Bool(FState.Menu));
}

STDMETHODIMP FlashControl::put_Menu(VARIANT_BOOL Menu)
{
    FState.Menu = Menu != VARIANT_FALSE;
    FDirty = true;
    return S_OK;
}

STDMETHODIMP FlashControl::get_Base(BSTR* Base)
{
    return Guarded([&] { return Out(Base, Text(FState.Base)); });
}

STDMETHODIMP FlashControl::put_Base(BSTR Base)
{
    return Guarded([&] {
        FState.Base = Saved(Text(Base));
        FDirty = true;
        return S_OK;
    });
}

namespace {
const wchar_t* const ScaleNames[] = {L"ShowAll", L"NoBorder", L"ExactFit", L"NoScale"};
const wchar_t* const QualityNames[] = {L"Low", L"High", L"AutoLow", L"AutoHigh", L"Medium", L"Best"};
}  // namespace

STDMETHODIMP FlashControl::get_Scale(BSTR* Scale)
{
    return Guarded([&] { return Out(Scale, ScaleNames[std::clamp(FState.ScaleMode, 0, 3)]); });
}

STDMETHODIMP FlashControl::put_Scale(BSTR Scale)
{
    return Guarded([&]() -> HRESULT {
        const std::wstring S = Text(Scale);
        // The index matched is the ScaleModes value, so noborder in any case sets 1.
        for (int I = 0; I < 4; ++I)
            if (SameText(S, ScaleNames[I]))
                return put_ScaleMode(I);
        return E_INVALIDARG;
    });
}

STDMETHODIMP FlashControl::get_DeviceFont(VARIANT_BOOL* Device)
{
    return Out(Device, VARIANT_FALSE);
}

STDMETHODIMP FlashControl::put_DeviceFont(VARIANT_BOOL Device)
{
    // Embedded fonts are drawn as embedded; device fonts are always the system's.
    return Device ? E_NOTIMPL : S_OK;
}

STDMETHODIMP FlashControl::get_EmbedMovie(VARIANT_BOOL* Embed)
{
    return Out(Embed, Bool(FState.EmbedMovie));
}

STDMETHODIMP FlashControl::put_EmbedMovie(VARIANT_BOOL Embed)
{
    FState.EmbedMovie = Embed != VARIANT_FALSE;
    FDirty = true;
    return S_OK;
}

STDMETHODIMP FlashControl::get_BGColor(BSTR* Colour)
{
    return Guarded([&] {
        // -1, the movie's own colour, reads as an empty string, the value put_BGColor takes for
        // it.
        if (FState.BackgroundColor < 0)
            return Out(Colour, L"");
        // Eight characters hold the #, six digits and the terminating NUL; 0xFF8000 prints as
        // #FF8000.
        wchar_t Hex[8];
        wsprintfW(Hex, L"#%06X", unsigned(FState.BackgroundColor));
        return Out(Colour, std::wstring(Hex));
    });
}

STDMETHODIMP FlashControl::put_BGColor(BSTR Colour)
{
    return Guarded([&]() -> HRESULT {
        std::wstring S = Text(Colour);
        if (S.empty())
            return put_BackgroundColor(-1);
        if (S[0] == L'#')
            S.erase(0, 1);
        // Exactly six hex digits after an optional #, so the value wcstol parses lies within what
        // put_BackgroundColor accepts: #ff8000 gives 16744448.
        if (S.size() != 6 || !std::all_of(S.begin(), S.end(), [](wchar_t C) { return std::iswxdigit(C); }))
            return E_INVALIDARG;
        return put_BackgroundColor(long(std::wcstol(S.c_str(), nullptr, 16)));
    });
}

STDMETHODIMP FlashControl::get_Quality2(BSTR* Quality)
{
    return Guarded([&] { return Out(Quality, QualityNames[std::clamp(FState.Quality, 0, 5)]); });
}

STDMETHODIMP FlashControl::put_Quality2(BSTR Quality)
{
    return Guarded([&]() -> HRESULT {
        const std::wstring S = Text(Quality);
        // Matched as in put_Scale: Best, at index 5, sets Quality 5.
        for (int I = 0; I < 6; ++I)
            if (SameText(S, QualityNames[I]))
                return put_Quality(I);
        return E_INVALIDARG;
    });
}

// ---- IShockwaveFlash: movies, timelines by target, variables

STDMETHODIMP FlashControl::LoadMovie(int Layer, BSTR Url)
{
    // Only level 0, the movie itself, is supported; any other layer fails without touching the
    // current movie.
    if (Layer != 0)
        return E_NOTIMPL;  // one level: the movie
    return Guarded([&] { return LoadMovieFile(Text(Url)); });
}

STDMETHODIMP FlashControl::TGotoFrame(BSTR Target, long Frame)
{
    return Guarded([&] {
        // The target is converted once for both lookup and jump; an unknown target gives E_FAIL,
        // and the zero-based frame is checked against that clip's own frame count.
        const std::string T = Utf8(Target);
        const std::optional<swf::player::ClipState> C = FMovie ? FMovie->Player().ClipAt(T) : std::nullopt;
        if (!C)
            return E_FAIL;
        if (Frame < 0 || Frame >= C->TotalFrames)
            return E_INVALIDARG;
        FMovie->Player().GotoClipFrame(T, int(Frame));
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::TGotoLabel(BSTR Target, BSTR Label)
{
    return Guarded([&] {
        if (!FMovie || !FMovie->Player().GotoClipLabel(Utf8(Target), Utf8(Label)))
            return E_FAIL;
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::TCurrentFrame(BSTR Target, long* Frame)
{
    // Checked outside Guarded; on any failure *Frame is left as it was.
    if (!Frame)
        return E_POINTER;
    return Guarded([&] {
        const std::optional<swf::player::ClipState> C = FMovie ? FMovie->Player().ClipAt(Utf8(Target)) : std::nullopt;
        if (!C)
            return E_FAIL;
        *Frame = C->Frame;
        return S_OK;
    });
}

STDMETHODIMP FlashControl::TCurrentLabel(BSTR Target, BSTR* Label)
{
    // *Label is nulled first so every failure, an unknown target included, leaves the caller
    // nothing to free.
    if (!Label)
        return E_POINTER;
    *Label = nullptr;
    return Guarded([&] {
        const std::optional<swf::player::ClipState> C = FMovie ? FMovie->Player().ClipAt(Utf8(Target)) : std::nullopt;
        if (!C)
            return E_FAIL;
        return Out(Label, wintext::Utf8ToWide(C->Label));
    });
}

STDMETHODIMP FlashControl::TPlay(BSTR Target)
{
    // No movie, or PlayClip returning false for the target, gives E_FAIL.
    return Guarded([&] { return FMovie && FMovie->Player().PlayClip(Utf8(Target)) ? S_OK : E_FAIL; });
}

STDMETHODIMP FlashControl::TStopPlay(BSTR Target)
{
    return Guarded([&] { return FMovie && FMovie->Player().StopClip(Utf8(Target)) ? S_OK : E_FAIL; });
}

STDMETHODIMP FlashControl::SetVariable(BSTR Name, BSTR Value)
{
    return Guarded([&] {
        if (!FMovie)
            return E_FAIL;
        const std::string N = Utf8(Name);
        // An empty name is refused; the value, even an empty one, is set as given.
        if (N.empty())
            return E_INVALIDARG;
        FMovie->Player().SetVariable(N, Utf8(Value));
        // A repaint follows, since the new value may change what the frame shows.
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::GetVariable(BSTR Name, BSTR* Value)
{
    if (!Value)
        return E_POINTER;
    *Value = nullptr;
    return Guarded([&] {
        if (!FMovie)
            return E_FAIL;
        const std::string N = Utf8(Name);
        if (N.empty())
            return E_INVALIDARG;
        std::optional<std::string> V = FMovie->Player().GetVariable(N);
        // A variable that is not set gives E_FAIL, unlike one set to an empty string, which comes
        // back as an empty BSTR.
        if (!V)
            return E_FAIL;  // not set
        return Out(Value, wintext::Utf8ToWide(*V));
    });
}

}  // namespace flashocx

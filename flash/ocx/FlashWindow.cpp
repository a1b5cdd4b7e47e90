// The control's window: it paints the movie's current frame, advances the movie with a timer at
// the movie's frame rate, hands mouse input to the movie and shows the control's context menu.
#include "FlashControl.h"

#include <algorithm>
#include <cmath>

#include "Dib.h"

namespace flashocx {

namespace {

const wchar_t WindowClass[] = L"TarnelFlash85Control";
constexpr UINT_PTR FrameTimer = 1;
constexpr int MaxRenderSide = 8192;          // pixels rendered in either direction; larger is stretched
constexpr size_t MaxRenderPixels = 16u << 20;

enum MenuCommand : UINT { CmdPlay = 1, CmdLoop, CmdRewind, CmdForward, CmdBack };

// The size to render for a target: the target's, or as much of it as fits the caps.
void RenderSize(int Width, int Height, int& W, int& H)
{
    W = std::clamp(Width, 0, MaxRenderSide);
    H = std::clamp(Height, 0, MaxRenderSide);
    if (size_t(W) * size_t(H) > MaxRenderPixels) {
        const double Shrink = std::sqrt(double(MaxRenderPixels) / (double(W) * double(H)));
        W = std::max(1, int(W * Shrink));
        H = std::max(1, int(H * Shrink));
    }
}

}  // namespace

HRESULT FlashControl::CreateControlWindow(HWND Parent, const RECT& Pos)
{
    static bool Registered = false;
    if (!Registered) {
        WNDCLASSEXW C{};
        C.cbSize = sizeof C;
        C.style = CS_HREDRAW | CS_VREDRAW;
        C.lpfnWndProc = WindowProc;
        C.hInstance = ModuleInstance();
        C.hCursor = LoadCursor(nullptr, IDC_ARROW);
        C.lpszClassName = WindowClass;
        if (!RegisterClassExW(&C) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return HRESULT_FROM_WIN32(GetLastError());
        Registered = true;
    }
    HWND W = CreateWindowExW(0, WindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, Pos.left,
                             Pos.top, Pos.right - Pos.left, Pos.bottom - Pos.top, Parent, nullptr, ModuleInstance(), this);
    if (!W) {
        FWindow = nullptr;
        return HRESULT_FROM_WIN32(GetLastError());
    }
    FWindow = W;
    StartTimer();
    return S_OK;
}

void FlashControl::DestroyControlWindow()
{
    if (!FWindow)
        return;
    HWND W = FWindow;
    if (FTimer)
        KillTimer(W, FrameTimer);
    FTimer = false;
    SetWindowLongPtrW(W, GWLP_USERDATA, 0);
    FWindow = nullptr;
    DestroyWindow(W);
}

void FlashControl::StartTimer()
{
    if (!FWindow)
        return;
    if (!FMovie) {
        if (FTimer)
            KillTimer(FWindow, FrameTimer);
        FTimer = false;
        return;
    }
    double Rate = FMovie->Player().FrameRate();
    if (!(Rate > 0))
        Rate = 12;  // a movie that gives none
    const UINT Interval = UINT(std::clamp(std::lround(1000 / Rate), 10L, 60000L));
    FTimer = SetTimer(FWindow, FrameTimer, Interval, nullptr) != 0;
}

void FlashControl::Tick()
{
    if (!FMovie)
        return;
    FMovie->Tick(FState.Loop);
    PictureChanged();
}

LRESULT CALLBACK FlashControl::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    if (Message == WM_NCCREATE) {
        auto* Self = static_cast<FlashControl*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
        Self->FWindow = Window;
        return DefWindowProcW(Window, Message, WParam, LParam);
    }
    auto* Self = reinterpret_cast<FlashControl*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (!Self)
        return DefWindowProcW(Window, Message, WParam, LParam);
    try {
        return Self->HandleMessage(Message, WParam, LParam);
    } catch (...) {
        return DefWindowProcW(Window, Message, WParam, LParam);
    }
}

LRESULT FlashControl::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam)
{
    HWND W = FWindow;
    Received(Message);
    switch (Message) {
    case WM_PAINT:
        if (WParam) {
            // A container painting the control into its own device context.
            PaintInto(reinterpret_cast<HDC>(WParam));
        } else {
            PAINTSTRUCT Ps;
            if (HDC Dc = BeginPaint(W, &Ps)) {
                PaintInto(Dc);
                EndPaint(W, &Ps);
            }
        }
        return 0;
    case WM_ERASEBKGND:
        if (WParam)
            PaintInto(reinterpret_cast<HDC>(WParam));
        return 1;
    case WM_PRINTCLIENT:
        if (WParam)
            PaintInto(reinterpret_cast<HDC>(WParam));
        return 0;
    case WM_SIZE:
        FPictureValid = false;
        return 0;
    case WM_TIMER:
        if (WParam == FrameTimer) {
            Tick();
            return 0;
        }
        break;
    case WM_CONTEXTMENU: {
        POINT P{short(LOWORD(LParam)), short(HIWORD(LParam))};
        if (LParam == -1) {
            P = POINT{0, 0};
            ClientToScreen(W, &P);
        }
        ContextMenu(P);
        return 0;
    }
    default:
        if (Message >= WM_MOUSEFIRST && Message <= WM_MOUSEWHEEL) {
            Mouse(Message, WParam, LParam);
            return 0;
        }
        break;
    }
    return DefWindowProcW(W, Message, WParam, LParam);
}

void FlashControl::Mouse(UINT Message, WPARAM WParam, LPARAM LParam)
{
    POINT P{short(LOWORD(LParam)), short(HIWORD(LParam))};
    if (Message == WM_MOUSEWHEEL)
        ScreenToClient(FWindow, &P);  // the wheel comes in screen coordinates
    if (Message == WM_RBUTTONUP) {
        ClientToScreen(FWindow, &P);
        ContextMenu(P);
        return;
    }
    if (!FMovie)
        return;
    RECT R{};
    GetClientRect(FWindow, &R);
    const swf::render::Point S = FMovie->TargetToStage(CurrentView(), R.right, R.bottom, P.x, P.y);
    swf::player::Player& Pl = FMovie->Player();
    switch (Message) {
    case WM_MOUSEMOVE: Pl.MouseMove(S.X, S.Y); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Pl.MouseDown(S.X, S.Y); break;
    case WM_LBUTTONUP: Pl.MouseUp(S.X, S.Y); break;
    default: return;  // right and middle buttons and the wheel: nothing a movie of version 8 sees
    }
    PictureChanged();
}

void FlashControl::ContextMenu(POINT Screen)
{
    if (!FState.Menu)
        return;
    MenuAsked();
    // A menu waits for the user; where nobody can see the control, nobody can answer it.
    if (!FWindow || !IsWindowVisible(FWindow))
        return;
    HMENU Menu = CreatePopupMenu();
    if (!Menu)
        return;
    const bool Playing = FMovie && FMovie->Player().Playing();
    const UINT Movie = FMovie ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(Menu, MF_STRING | Movie | (Playing ? MF_CHECKED : 0), CmdPlay, L"Play");
    AppendMenuW(Menu, MF_STRING | Movie | (FState.Loop ? MF_CHECKED : 0), CmdLoop, L"Loop");
    AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(Menu, MF_STRING | Movie, CmdRewind, L"Rewind");
    AppendMenuW(Menu, MF_STRING | Movie, CmdForward, L"Forward");
    AppendMenuW(Menu, MF_STRING | Movie, CmdBack, L"Back");
    MenuShown();
    AddRef();  // the menu's loop dispatches messages; the control stays while it runs
    const UINT Chosen = UINT(TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, Screen.x, Screen.y,
                                            0, FWindow, nullptr));
    DestroyMenu(Menu);
    switch (Chosen) {
    case CmdPlay: Playing ? Stop() : Play(); break;
    case CmdLoop: put_Loop(FState.Loop ? VARIANT_FALSE : VARIANT_TRUE); break;
    case CmdRewind: Rewind(); break;
    case CmdForward: Forward(); break;
    case CmdBack: Back(); break;
    default: break;
    }
    Release();
}

void FlashControl::PaintInto(HDC Dc)
{
    RECT R{};
    GetClientRect(FWindow, &R);
    try {
        PaintPicture(Dc, 0, 0, R.right, R.bottom, FPicture, true);
    } catch (...) {
        // Nothing to show (out of memory): the window still counts as painted.
        FPictureValid = false;
        FillRect(Dc, &R, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
}

void FlashControl::PaintPicture(HDC Dc, int X, int Y, int Width, int Height, std::vector<uint8_t>& Cache,
                                bool UseCache)
{
    if (Width <= 0 || Height <= 0)
        return;
    int W = 0, H = 0;
    RenderSize(Width, Height, W, H);
    const bool Fresh = !UseCache || !FPictureValid || FPictureW != W || FPictureH != H;
    if (Fresh) {
        if (FMovie) {
            FMovie->Render(CurrentView(), W, H, Cache);
        } else {
            // No movie: the background colour alone.
            const int32_t C = FState.BackgroundColor >= 0 ? FState.BackgroundColor : 0xFFFFFF;
            Cache.resize(size_t(W) * size_t(H) * 4);
            for (size_t I = 0; I < Cache.size(); I += 4) {
                Cache[I] = uint8_t(C);
                Cache[I + 1] = uint8_t(C >> 8);
                Cache[I + 2] = uint8_t(C >> 16);
                Cache[I + 3] = 255;
            }
        }
        if (UseCache) {
            FPictureW = W;
            FPictureH = H;
            FPictureValid = true;
            FIndexedValid = false;
        }
    }
    if (W == Width && H == Height && PaintIndexed(Dc, X, Y, W, H, Cache, UseCache))
        return;
    BITMAPINFO Info{};
    Info.bmiHeader = dib::Header(W, H, 32);
    if (W == Width && H == Height)
        SetDIBitsToDevice(Dc, X, Y, DWORD(W), DWORD(H), 0, 0, 0, UINT(H), Cache.data(), &Info, DIB_RGB_COLORS);
    else
        StretchDIBits(Dc, X, Y, Width, Height, 0, 0, W, H, Cache.data(), &Info, DIB_RGB_COLORS, SRCCOPY);
}

// Into a DC that holds an 8-bit DIB section, GDI would match every pixel to the section's colour
// table (for WM_ERASEBKGND and again for WM_PAINT). The picture's entries are found here instead,
// by the same rule (ColourTable), once for each picture and table, and handed over as an 8-bit
// image with the section's own table, which GDI copies as it is. Clipping and the DC's origin
// stay GDI's. False: the DC holds no such section.
bool FlashControl::PaintIndexed(HDC Dc, int X, int Y, int W, int H, const std::vector<uint8_t>& Bgra, bool UseCache)
{
    DIBSECTION Section{};
    HGDIOBJ Bitmap = GetCurrentObject(Dc, OBJ_BITMAP);
    if (!Bitmap || GetObjectW(Bitmap, sizeof Section, &Section) != int(sizeof Section) ||
        Section.dsBmih.biBitCount != 8)
        return false;
    RGBQUAD Colours[256];
    const UINT Count = GetDIBColorTable(Dc, 0, 256, Colours);
    if (Count == 0)
        return false;
    static_assert(sizeof(TableEntry) == sizeof(RGBQUAD));
    const auto* Entries = reinterpret_cast<const TableEntry*>(Colours);
    const size_t Stride = size_t(W + 3) & ~size_t(3);
    std::vector<uint8_t> Scratch;
    std::vector<uint8_t>& Indices = UseCache ? FIndexed : Scratch;
    const bool NewTable = !FColourTable || !FColourTable->Same(Entries, Count);
    if (NewTable)
        FColourTable = std::make_unique<ColourTable>(Entries, Count);
    if (!UseCache || NewTable || !FIndexedValid) {
        Indices.resize(Stride * size_t(H));
        FColourTable->Convert(Bgra.data(), W, H, Indices.data(), Stride);
        if (UseCache)
            FIndexedValid = true;
    }
    const dib::Indexed Info(W, H, Colours, Count);
    SetDIBitsToDevice(Dc, X, Y, DWORD(W), DWORD(H), 0, 0, 0, UINT(H), Indices.data(), Info.Info(), DIB_RGB_COLORS);
    return true;
}

}  // namespace flashocx

/*
 * Puts framework controls onto real windows and carries window messages back to them. CreateWnd
 * installs a thread-local CBT hook, and the hook attaches the first window created to the control
 * being made. Attaching records the window in a module-wide table and subclasses it with
 * FrameworkWndProc, which looks the control up and runs its WndProc. TControl keeps bounds, text,
 * font, colour and parent in fields; TWinControl also applies them to its window when one exists
 * and creates windows lazily, the parent's first and then the children's. Notifications and colour
 * queries from child windows are passed back to the child control as CN_ messages.
 */
#include "Controls.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <unordered_map>

#include "Forms.h"
#include "Menus.h"
#include "WinUtils.h"

namespace {

// Window class used when CreateParams names no system class; CreateWnd registers it through
// OwnClass before the first such window.
constexpr const wchar_t* OwnClassName = L"TarnelVclWindow";

// The windows of this module's controls. A table in the module, so two modules that each carry
// the framework never take each other's controls; not a window property, which Wine keeps in
// its server: a GetProp on every message was a round trip there each time.
struct TWindowTable {
    // Lookups and changes of the map happen under this lock, so attaching, detaching and
    // FindControl can run from different threads.
    std::mutex Lock;
    std::unordered_map<HWND, TWinControl*> Controls;
};

// Built on the first call, so it exists whenever a message or a handle change first needs it.
TWindowTable& Windows()
{
    static TWindowTable Table;
    return Table;
}

// The framework's window class: DefWindowProc until the creation hook subclasses the window.
TModuleWindowClass OwnClass(OwnClassName, DefWindowProcW, CS_DBLCLKS, reinterpret_cast<LPCWSTR>(IDC_ARROW));

// The control whose window CreateWnd is making on this thread, for the creation hook.
thread_local TWinControl* CreationControl = nullptr;

}  // namespace

// Mouse-message key flags hold Shift, Ctrl and the buttons but not Alt, so Alt is read from the
// keyboard state, which is negative while the key is down. For example, MK_SHIFT | MK_LBUTTON
// gives {ssShift, ssLeft}.
TShiftState KeysToShiftState(WORD Keys)
{
    TShiftState Result;
    if (Keys & MK_SHIFT)
        Result.Include(ssShift);
    if (Keys & MK_CONTROL)
        Result.Include(ssCtrl);
    if (Keys & MK_LBUTTON)
        Result.Include(ssLeft);
    if (Keys & MK_RBUTTON)
        Result.Include(ssRight);
    if (Keys & MK_MBUTTON)
        Result.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0)
        Result.Include(ssAlt);
    return Result;
}

// ---- Window procedure and creation hook ---------------------------------------------

LRESULT CALLBACK FrameworkWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // A window with no table entry, such as one already detached, gets only default processing.
    TWinControl* Control = TWinControl::FindControl(Wnd);
    if (!Control)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    TMessage Message{Msg, WParam, LParam, 0};
    // Exceptions are caught so none passes into the system's message dispatch; Application reports
    // them against the control.
    try {
        Control->WndProc(Message);
    } catch (...) {
        if (Application)  // gone only while the module unloads
            Application->HandleException(Control);
    }
    // After WM_NCDESTROY the window is gone, so the control drops its table entry and FHandle. The
    // comparison skips this if the control already holds a different window.
    if (Msg == WM_NCDESTROY && Control->FHandle == Wnd)
        Control->DetachHandle();
    return Message.Result;
}

LRESULT CALLBACK FrameworkCbtProc(int Code, WPARAM WParam, LPARAM LParam)
{
    // The hook sees every window created on this thread during CreateWindowEx. Clearing
    // CreationControl first means only the first window is attached, and attaching before
    // WM_NCCREATE lets the control's WndProc see the creation messages.
    if (Code == HCBT_CREATEWND && CreationControl) {
        TWinControl* Control = CreationControl;
        CreationControl = nullptr;  // only the first window made: the control's own
        Control->AttachHandle(reinterpret_cast<HWND>(WParam));
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

namespace {

// Appends each enumerated window to the vector passed through LParam.
BOOL CALLBACK CollectWindow(HWND Wnd, LPARAM List)
{
    reinterpret_cast<std::vector<HWND>*>(List)->push_back(Wnd);
    return TRUE;
}

// Keeps only top-level windows of this process, with all their descendants.
BOOL CALLBACK CollectProcessWindow(HWND Wnd, LPARAM List)
{
    DWORD Process = 0;
    GetWindowThreadProcessId(Wnd, &Process);
    if (Process == GetCurrentProcessId()) {
        CollectWindow(Wnd, List);
        EnumChildWindows(Wnd, CollectWindow, List);
    }
    return TRUE;
}

}  // namespace

// Windows are collected first and destroyed afterwards, so enumeration is not disturbed by windows
// that vanish. Only parentless windows of the calling thread are destroyed, because DestroyWindow
// cannot destroy another thread's window.
void TWinControl::ReleaseModuleWindows()
{
    std::vector<HWND> Windows;
    EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&Windows));
    std::vector<HWND> Made;  // top-level windows of this thread that the module made
    for (HWND Wnd : Windows) {
        bool Ours = ReleaseHWnd(Wnd);
        if (TWinControl* Control = FindControl(Wnd);
            Control && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Wnd, GWLP_WNDPROC)) == FrameworkWndProc) {
            Control->DetachHandle();  // a framework window falls back to DefWindowProc
            Ours = true;
        }
        if (Ours && !GetParent(Wnd) && GetWindowThreadProcessId(Wnd, nullptr) == GetCurrentThreadId())
            Made.push_back(Wnd);
    }
    for (HWND Wnd : Made)
        DestroyWindow(Wnd);  // with its children, whose own procedures see WM_DESTROY
}

// ---- TControl ----------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    // A font change that does not come from ParentFontChanged is a direct edit, so the control
    // stops following its parent's font before FontChanged passes the change on.
    FFont.OnChange = [this] {
        if (!FAssigningParentFont)
            FParentFont = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    // Clearing the popup menu removes the free-notification link between the menu and this control
    // before the control goes.
    SetPopupMenu(nullptr);
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    // Walks up from the new parent. If this control appears in that chain, the change would make a
    // cycle: with B a child of A, A->SetParent(B) finds A as B's parent.
    for (TWinControl* P = AParent; P; P = P->Parent())
        if (P == this)
            throw EComponentError("A control cannot have itself as its parent");
    // The control leaves the old parent's list before joining the new one, so it is only ever in
    // one list.
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

// Only stores the bounds; TWinControl also moves its window.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetVisible(bool Value) { FVisible = Value; }

void TControl::SetEnabled(bool Value) { FEnabled = Value; }

void TControl::SetText(const std::wstring& Value) { FText = Value; }

// Turning ParentFont on copies the parent's font at once; turning it off keeps the current font.
void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    if (Value)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!FParentFont || !FParent)
        return;
    // The flag tells the font's OnChange handler that this copy comes from the parent, so
    // ParentFont stays true. The flag is reset on both the normal path and the exception path.
    FAssigningParentFont = true;
    try {
        FFont.Assign(FParent->FFont);
    } catch (...) {
        FAssigningParentFont = false;
        throw;
    }
    FAssigningParentFont = false;
}

// Any explicit colour breaks the link to the parent's colour, even the same value, but
// ColorChanged runs only on a real change.
void TControl::SetColor(TColor Value)
{
    FParentColor = false;
    if (Value != FColor) {
        FColor = Value;
        ColorChanged();
    }
}

void TControl::SetParentColor(bool Value)
{
    FParentColor = Value;
    ParentColorChanged();
}

// Copies the parent's colour only when it differs, so a matching subtree is not repainted or given
// a new brush.
void TControl::ParentColorChanged()
{
    if (FParentColor && FParent && FParent->FColor != FColor) {
        FColor = FParent->FColor;
        ColorChanged();
    }
}

// Registers free notification both ways, so if the menu is deleted, Notification clears
// FPopupMenu.
void TControl::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

// Runs WndProc directly instead of going through the window, so it works without a handle; the
// answer is taken from Message.Result.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage Message{Msg, WParam, LParam, 0};
    WndProc(Message);
    return Message.Result;
}

void TControl::WndProc(TMessage& Message) { DefaultHandler(Message); }

// Does nothing, so a message that reaches here answers 0.
void TControl::DefaultHandler(TMessage&) {}

// ---- TWinControl -------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Leaves the parent first, then deletes the children, then destroys its own window. Each child
// removes itself from FControls as it is deleted, which ends the loop, and the children's windows
// go before this one.
TWinControl::~TWinControl()
{
    if (TWinControl* P = Parent())
        P->RemoveControl(this);
    while (!FControls.empty())
        delete FControls.back();  // each one leaves the list as it goes
    DestroyHandle();
    if (FBrush)
        DeleteObject(FBrush);
}

// A null handle returns null without taking the lock.
TWinControl* TWinControl::FindControl(HWND Wnd)
{
    if (!Wnd)
        return nullptr;
    TWindowTable& T = Windows();
    const std::lock_guard<std::mutex> Hold(T.Lock);
    const auto It = T.Controls.find(Wnd);
    return It != T.Controls.end() ? It->second : nullptr;
}

// FParent is set before the Parent*Changed calls, because they read it to copy the font and colour
// of a child that follows its parent.
void TWinControl::InsertControl(TControl* AControl)
{
    FControls.push_back(AControl);
    AControl->FParent = this;
    AControl->ParentFontChanged();
    AControl->ParentColorChanged();
}

// The erase-remove idiom drops every occurrence of the control from the list.
void TWinControl::RemoveControl(TControl* AControl)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    AControl->FParent = nullptr;
}

// Creates the window on demand, together with the parent's windows above it.
HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded()
{
    if (!FHandle)
        CreateHandle();
}

// The parent's HandleNeeded creates its children's windows, this one included, so FHandle may be
// set when it returns. Otherwise the control makes its own window and then its child controls'
// windows, in list order. Indexing stays valid if a child's creation appends to the list.
void TWinControl::CreateHandle()
{
    if (FHandle)
        return;
    if (TWinControl* P = Parent()) {
        P->HandleNeeded();  // a parent makes its children's windows along with its own
        if (FHandle)
            return;
    }
    CreateWnd();
    for (size_t I = 0; I < FControls.size(); ++I)
        if (auto* Child = dynamic_cast<TWinControl*>(FControls[I]))
            Child->CreateHandle();
}

// Defaults for a child window clipped against its siblings, taken from the stored fields.
// WndParent is null when there is no parent or the parent has no window yet, and CreateWnd refuses
// that for a child style.
void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FVisible)
        Params.Style |= WS_VISIBLE;
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    Params.WndParent = Parent() ? Parent()->FHandle : nullptr;
}

// Names a system window class; an empty name means the framework's own class.
void TWinControl::CreateSubClass(TCreateParams& Params, const wchar_t* ClassName)
{
    Params.WinClassName = ClassName;
}

void TWinControl::CreateWnd()
{
    TCreateParams Params;
    CreateParams(Params);
    // A WS_CHILD window cannot be created without a parent window, so this fails early and names
    // the control.
    if ((Params.Style & WS_CHILD) && !Params.WndParent)
        throw EComponentError("Control '" + Name() + "' has no parent window");
    const bool Own = Params.WinClassName.empty();
    if (Own)
        OwnClass.Register();
    const std::wstring ClassName = Own ? std::wstring(OwnClassName) : Params.WinClassName;

    // The hook covers only this thread and only this CreateWindowEx call; CreationControl is set
    // after the hook is installed and cleared right after the call.
    HHOOK Hook = SetWindowsHookExW(WH_CBT, FrameworkCbtProc, nullptr, GetCurrentThreadId());
    if (!Hook)
        RaiseLastOSError("SetWindowsHookEx for the window of control '" + Name() + "'");
    CreationControl = this;
    HWND Wnd = CreateWindowExW(Params.ExStyle, ClassName.c_str(), Params.Caption.c_str(), Params.Style, Params.X,
                               Params.Y, Params.Width, Params.Height, Params.WndParent, nullptr,
                               FrameworkInstance(), nullptr);
    // The creation error is saved at once, because clearing state and unhooking can overwrite it;
    // it is restored before RaiseLastOSError reads it.
    const DWORD Error = GetLastError();
    CreationControl = nullptr;
    UnhookWindowsHookEx(Hook);
    if (!Wnd) {
        // If creation failed after the hook had attached a window, the stale attachment is
        // dropped.
        if (FHandle)
            DetachHandle();
        SetLastError(Error);
        RaiseLastOSError("CreateWindowEx of class " + WideToUtf8(ClassName) + " for control '" + Name() + "'");
    }
    if (FHandle != Wnd)  // a hook of someone else's took the first creation
        AttachHandle(Wnd);
    // Hands the control's font to the new window, with no redraw (FALSE).
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), FALSE);
}

// The table entry is written before subclassing, so FrameworkWndProc finds the control on the
// first message. The previous procedure is kept for DefaultHandler: DefWindowProcW for the
// framework's class, or the system procedure for a class like a progress bar.
void TWinControl::AttachHandle(HWND Wnd)
{
    FHandle = Wnd;
    {
        TWindowTable& T = Windows();
        const std::lock_guard<std::mutex> Hold(T.Lock);
        T.Controls[Wnd] = this;
    }
    FDefWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameworkWndProc)));
}

// The previous procedure is put back only while FrameworkWndProc is still installed; if another
// subclass sits on top, putting it back would cut that one out. The table entry is erased only if
// it points to this control, and mouse tracking belonged to the old window, so it is reset.
void TWinControl::DetachHandle()
{
    if (!FHandle)
        return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(FHandle, GWLP_WNDPROC)) == FrameworkWndProc)
        SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
    {
        TWindowTable& T = Windows();
        const std::lock_guard<std::mutex> Hold(T.Lock);
        if (const auto It = T.Controls.find(FHandle); It != T.Controls.end() && It->second == this)
            T.Controls.erase(It);
    }
    FHandle = nullptr;
    FTrackingMouse = false;
}

void TWinControl::DestroyHandle()
{
    if (FHandle)
        DestroyWnd();
}

void TWinControl::DestroyWnd()
{
    // The text is saved into FText so it survives until the window is recreated.
    FText = Text();
    // Child windows are destroyed first, iterating over a copy of the list so the loop is
    // unaffected if the list changes meanwhile.
    for (TControl* C : std::vector<TControl*>(FControls))
        if (auto* Child = dynamic_cast<TWinControl*>(C))
            Child->DestroyHandle();
    HWND Wnd = FHandle;
    DestroyWindow(Wnd);
    // A successful destroy ends in WM_NCDESTROY, which has already detached the window and cleared
    // FHandle.
    if (FHandle == Wnd)  // not ours to destroy (another thread's): let go of it
        DetachHandle();
}

void TWinControl::SetParent(TWinControl* AParent)
{
    if (AParent == Parent())
        return;
    // The window is destroyed before reparenting and is recreated at once only if the new parent
    // already has a window; otherwise it is made lazily later.
    DestroyHandle();
    TControl::SetParent(AParent);
    if (AParent && AParent->HandleAllocated())
        CreateHandle();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The flags keep the Z order and leave activation unchanged.
    if (FHandle)
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// GetWindowRect gives screen coordinates, and a child's rectangle is mapped to its parent's client
// area. With the parent's client origin at screen (100,200) and the window at (110,230)-(185,246),
// the result is Left 10, Top 30, Width 75, Height 16. TControl::SetBounds stores the values
// without moving the window again.
void TWinControl::UpdateBoundsFromWindow()
{
    RECT R;
    if (!FHandle || !GetWindowRect(FHandle, &R))
        return;
    if (HWND ParentWnd = (GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD) ? GetParent(FHandle) : nullptr)
        MapWindowPoints(HWND_DESKTOP, ParentWnd, reinterpret_cast<POINT*>(&R), 2);
    TControl::SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
}

void TWinControl::SetVisible(bool Value)
{
    TControl::SetVisible(Value);
    // Showing a control whose parent already has a window creates the control's window now; hidden
    // controls stay without one.
    if (!FHandle && Value && Parent() && Parent()->HandleAllocated())
        CreateHandle();
    if (FHandle)
        ShowWindow(FHandle, Value ? SW_SHOW : SW_HIDE);
}

void TWinControl::SetEnabled(bool Value)
{
    TControl::SetEnabled(Value);
    if (FHandle)
        EnableWindow(FHandle, Value);
}

std::wstring TWinControl::Text() const
{
    if (!FHandle)
        return FText;
    // The buffer gets one extra character for the terminator and is cut to the count actually
    // copied. For example, a length of 5 gives a buffer of 6; a failure or a zero length gives an
    // empty string.
    const int N = GetWindowTextLengthW(FHandle);
    std::wstring Result(static_cast<size_t>(N > 0 ? N : 0) + 1, L'\0');
    const int Got = GetWindowTextW(FHandle, Result.data(), N + 1);
    Result.resize(static_cast<size_t>(Got > 0 ? Got : 0));
    return Result;
}

void TWinControl::SetText(const std::wstring& Value)
{
    TControl::SetText(Value);
    if (FHandle)
        SetWindowTextW(FHandle, Value.c_str());
}

int TWinControl::ClientWidth()
{
    RECT R;
    // Without a window, the stored outer size is returned.
    return FHandle && GetClientRect(FHandle, &R) ? R.right - R.left : FWidth;
}

int TWinControl::ClientHeight()
{
    RECT R;
    return FHandle && GetClientRect(FHandle, &R) ? R.bottom - R.top : FHeight;
}

void TWinControl::Invalidate()
{
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

// The window is told to use the new font and redraw. Children that follow the parent's font then
// copy it, and their own change handlers carry it further down.
void TWinControl::FontChanged()
{
    if (FHandle)
        SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
    for (TControl* C : FControls)
        C->ParentFontChanged();
}

void TWinControl::ColorChanged()
{
    // The old brush is dropped so the next ColorBrush call makes one in the new colour.
    if (FBrush) {
        DeleteObject(FBrush);
        FBrush = nullptr;
    }
    Invalidate();
    for (TControl* C : FControls)
        C->ParentColorChanged();
}

HBRUSH TWinControl::ColorBrush()
{
    if (!FBrush)
        FBrush = CreateSolidBrush(ColorToRGB(FColor));
    return FBrush;
}

void TWinControl::TrackMouseLeave()
{
    // Only one leave request is made per entry; WM_MOUSELEAVE or detaching clears the flag.
    if (FTrackingMouse || !FHandle)
        return;
    // Only while the pointer is really over the window: a synthesised move elsewhere would
    // bring an immediate leave.
    POINT P;
    if (!GetCursorPos(&P) || WindowFromPoint(P) != FHandle)
        return;
    TRACKMOUSEEVENT Track = {sizeof Track, TME_LEAVE, FHandle, 0};
    // Stores whether the system accepted the request, so a refused request is tried again on the
    // next move.
    FTrackingMouse = TrackMouseEvent(&Track) != FALSE;
}

void TWinControl::WndProc(TMessage& Message)
{
    // Keys and coordinates are decoded for every message but used only by the mouse cases.
    const WORD Keys = LOWORD(Message.WParam);
    const int X = MessageX(Message.LParam);
    const int Y = MessageY(Message.LParam);
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: MouseDown(mbLeft, KeysToShiftState(Keys), X, Y); break;
    case WM_RBUTTONDOWN: MouseDown(mbRight, KeysToShiftState(Keys), X, Y); break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, KeysToShiftState(Keys), X, Y); break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    // Double-clicks are reported as MouseDown carrying ssDouble.
    case WM_MBUTTONDBLCLK: {
        TShiftState Shift = KeysToShiftState(Keys);
        Shift.Include(ssDouble);
        MouseDown(Message.Msg == WM_LBUTTONDBLCLK   ? mbLeft
                  : Message.Msg == WM_RBUTTONDBLCLK ? mbRight
                                                    : mbMiddle,
                  Shift, X, Y);
        break;
    }
    case WM_LBUTTONUP: MouseUp(mbLeft, KeysToShiftState(Keys), X, Y); break;
    case WM_RBUTTONUP: MouseUp(mbRight, KeysToShiftState(Keys), X, Y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, KeysToShiftState(Keys), X, Y); break;
    case WM_MOUSEMOVE:
        TrackMouseLeave();
        MouseMove(KeysToShiftState(Keys), X, Y);
        break;
    case WM_MOUSELEAVE:
        // The system sends one leave per request, so the flag is cleared to let the next move ask
        // again.
        FTrackingMouse = false;
        Perform(CM_MOUSELEAVE);
        break;
    case WM_COMMAND:
        // The control's window arrives in LParam and the command is passed back to it as
        // CN_COMMAND with its answer. A menu command has no control window, so it gets default
        // processing.
        if (TWinControl* Child = FindControl(reinterpret_cast<HWND>(Message.LParam)); Child && Child != this) {
            Message.Result = Child->Perform(CN_COMMAND, Message.WParam, Message.LParam);
            return;
        }
        break;
    case WM_NOTIFY: {
        const auto* Header = reinterpret_cast<const NMHDR*>(Message.LParam);
        // Same passing back for WM_NOTIFY, with the sender taken from the header's hwndFrom.
        if (TWinControl* Child = Header ? FindControl(Header->hwndFrom) : nullptr; Child && Child != this) {
            Message.Result = Child->Perform(CN_NOTIFY, Message.WParam, Message.LParam);
            return;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        // The parent answers a child's colour query with the child's font colour, the child's
        // background and the brush the child keeps.
        if (TWinControl* Child = FindControl(reinterpret_cast<HWND>(Message.LParam)); Child && Child != this) {
            const auto DC = reinterpret_cast<HDC>(Message.WParam);
            SetTextColor(DC, ColorToRGB(Child->Font().Color()));
            SetBkColor(DC, ColorToRGB(Child->Color()));
            Message.Result = reinterpret_cast<LRESULT>(Child->ColorBrush());
            return;
        }
        break;
    case WM_ERASEBKGND:
        // Only windows whose previous procedure is DefWindowProcW are filled here; system controls
        // erase through their own procedure.
        if (FDefWndProc == DefWindowProcW) {  // the framework's own windows paint their colour
            RECT R;
            GetClientRect(FHandle, &R);
            FillRect(reinterpret_cast<HDC>(Message.WParam), &R, ColorBrush());
            Message.Result = 1;
            return;
        }
        break;
    case WM_WINDOWPOSCHANGED:
        // Keeps the stored bounds in step when the window is moved or sized from outside.
        UpdateBoundsFromWindow();
        break;
    default:
        break;
    }
    if (IsFrameworkMessage(Message.Msg))
        return;  // the framework's own: no window procedure knows them
    DefaultHandler(Message);
}

void TWinControl::DefaultHandler(TMessage& Message)
{
    // Without a window or a previous procedure, the answer is 0.
    if (!FHandle || !FDefWndProc) {
        Message.Result = 0;
        return;
    }
    Message.Result = CallWindowProcW(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

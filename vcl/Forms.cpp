/*
 * Implements forms, the error-box text and the application object. A top-level form's window
 * styles come from CreateParams according to BorderStyle. For that reason, SetBorderStyle rebuilds
 * the window, and the client-size setters work out the frame from those same styles. Closing asks
 * OnClose. Freeing is deferred by posting CM_RELEASE, which WndProc answers by deleting the form.
 * TApplication runs the GetMessage loop and reports exceptions through OnException or
 * ShowException. A namespace-scope holder creates Application at static initialization and deletes
 * it at static destruction.
 */
#include "Forms.h"

#include <objbase.h>

#include "WinUtils.h"

// ---- TCustomForm -------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    // A top-level form stays hidden until Show or SetVisible(true), and it measures 320 by 240
    // until a setter changes that.
    FVisible = false;
    FWidth = 320;
    FHeight = 240;
}

TCustomForm::~TCustomForm()
{
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            if (Application)
                Application->HandleException(this);
        }
    }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    if (HandleAllocated()) {  // styles of a top-level window are fixed at creation: make it again
        // Visibility is read before the old window goes, so the rebuilt window is shown only if
        // the old one was visible.
        const bool WasVisible = FVisible;
        DestroyHandle();
        HandleNeeded();
        if (WasVisible)
            ShowWindow(FHandle, SW_SHOW);
    }
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    if (Parent())  // a form placed inside another control is a child window like any other
        return;
    Params.WndParent = nullptr;
    // Style is assigned, not added to, so a top-level form keeps none of the base class's style
    // bits: only WS_CLIPCHILDREN, WS_DISABLED and the border bits below.
    Params.Style = WS_CLIPCHILDREN;
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    Params.ExStyle = 0;
    switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    // bsSingle is WS_OVERLAPPEDWINDOW without WS_THICKFRAME, so its frame cannot be dragged to
    // resize the form.
    case bsSingle: Params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsSizeable: Params.Style |= WS_OVERLAPPEDWINDOW; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        Params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
}

void TCustomForm::SetClientWidth(int Value)
{
    if (HandleAllocated()) {
        // With a window, the frame width is the window width minus the client width. Example:
        // Width 336 and ClientWidth 320 give a frame of 16, so a Value of 400 sets Width to 416.
        SetWidth(Value + (Width() - ClientWidth()));
        return;
    }
    TCreateParams Params;
    CreateParams(Params);
    // Without a window, AdjustWindowRectEx measures the frame these styles would give. FALSE means
    // no menu bar. The 100 only fills the other dimension and is then ignored.
    RECT R = {0, 0, Value, 100};
    AdjustWindowRectEx(&R, Params.Style, FALSE, Params.ExStyle);
    SetWidth(R.right - R.left);
}

void TCustomForm::SetClientHeight(int Value)
{
    if (HandleAllocated()) {
        SetHeight(Value + (Height() - ClientHeight()));
        return;
    }
    TCreateParams Params;
    CreateParams(Params);
    RECT R = {0, 0, 100, Value};
    AdjustWindowRectEx(&R, Params.Style, FALSE, Params.ExStyle);
    SetHeight(R.bottom - R.top);
}

void TCustomForm::PlaceOnScreen()
{
    // Placement happens once, on the first showing, so a form the user has moved is not centred
    // again when it is shown again.
    if (FPlaced)
        return;
    FPlaced = true;
    RECT Area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // poScreenCenter centres the form on the whole primary screen and poDesktopCenter on the work
    // area, while poDesigned keeps Left and Top. Example: a work area of 0,0,1920,1040 and a
    // 320x240 form give Left 800 and Top 400.
    if (FPosition == poDesktopCenter)
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter)
        SetBounds(Area.left + (Area.right - Area.left - Width()) / 2, Area.top + (Area.bottom - Area.top - Height()) / 2,
                  Width(), Height());
}

void TCustomForm::SetVisible(bool Value)
{
    // A form placed inside another control behaves as an ordinary child control.
    if (Parent()) {
        TWinControl::SetVisible(Value);
        return;
    }
    FVisible = Value;
    if (Value) {
        // The window is made and positioned before ShowWindow, so it never appears at its previous
        // place first.
        HandleNeeded();
        PlaceOnScreen();
        ShowWindow(FHandle, SW_SHOW);
    } else if (HandleAllocated()) {
        ShowWindow(FHandle, SW_HIDE);
    }
}

void TCustomForm::Show()
{
    DoCreate();
    SetVisible(true);
    // Only a top-level form is brought to the foreground.
    if (!Parent())
        SetForegroundWindow(FHandle);
}

void TCustomForm::DoCreate()
{
    if (FCreated)
        return;
    // The flag is set before OnCreate runs, so an OnCreate that throws or re-enters is not raised
    // a second time.
    FCreated = true;
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::Close()
{
    // Action starts as caHide. OnClose may change it, and caNone cancels the close.
    TCloseAction Action = caHide;
    if (OnClose)
        OnClose(this, Action);
    if (Action == caNone)
        return;
    // For the main form, any Action other than caNone only posts WM_QUIT. The form is neither
    // hidden nor released here, and Run's loop ends when it takes the quit message.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    if (Action == caHide)
        Hide();
    else
        Release();
}

void TCustomForm::Release()
{
    // With a window, deletion waits for the posted CM_RELEASE, so code still running for the form,
    // such as the handler that called Close, returns first. Without a window, the form is deleted
    // at once.
    if (HandleAllocated())
        PostMessageW(FHandle, CM_RELEASE, 0, 0);
    else
        delete this;
}

void TCustomForm::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CLOSE:
        // The default handler is skipped, so the system's own WM_CLOSE handling, which would
        // destroy the window, never runs, and Close decides instead.
        Close();
        Message.Result = 0;
        return;
    case CM_RELEASE:
        delete this;  // nothing of the form is touched after this
        return;
    default:
        TWinControl::WndProc(Message);
    }
}

// ---- Error box text ----------------------------------------------------------------

std::wstring ErrorBoxText(const std::wstring& Message)
{
    // This compares the character code with '.'. Example: "Disk full" becomes "Disk full.", while
    // "Stop!" and "Done." stay as they are. An empty message stays empty.
    if (!Message.empty() && Message.back() > L'.')
        return Message + L'.';
    return Message;
}

std::wstring ExceptionMessage(const std::exception& E)
{
    // Framework exceptions supply their own message, and any other std::exception falls back to
    // what().
    if (const auto* Own = dynamic_cast<const Exception*>(&E))
        return MessageToWide(Own->Message());
    return MessageToWide(E.what());
}

// ---- TApplication ------------------------------------------------------------------

namespace {

std::wstring ModuleTitle()
{
    wchar_t Path[MAX_PATH] = {};
    // N is the number of characters copied, and on failure it is 0, which leaves the title empty.
    const DWORD N = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring Name(Path, N);
    // The directory is cut first, so a dot in a folder name is never taken for the extension.
    const size_t Slash = Name.find_last_of(L"\\/");
    if (Slash != std::wstring::npos)
        Name.erase(0, Slash + 1);
    const size_t Dot = Name.rfind(L'.');
    // Dot > 0 keeps a name that starts with its only dot whole. "Editor.exe" becomes "Editor".
    if (Dot != std::wstring::npos && Dot > 0)
        Name.erase(Dot);
    return Name;
}

}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FTitle(ModuleTitle()) {}

TApplication::~TApplication()
{
    BeginDestroy();  // the forms go while the application object is still whole
    if (FComInitialized)
        CoUninitialize();
}

void TApplication::Initialize()
{
    // The result decides whether the destructor calls CoUninitialize. S_FALSE, returned when COM
    // is already initialized on the thread, also counts as success and needs that call too.
    if (!FComInitialized)
        FComInitialized = SUCCEEDED(CoInitialize(nullptr));
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // When the main form is reported as removed, MainForm is cleared so that Close and Run do not
    // use a deleted form.
    if (Operation == TOperation::opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
}

void TApplication::Run()
{
    // Run shows the main form itself, so the form does not need to be shown beforehand.
    if (FMainForm)
        FMainForm->Show();
    MSG Msg;
    while (!FTerminated) {
        const BOOL Got = GetMessageW(&Msg, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT and -1 on error. Both end the loop and mark the
        // application terminated.
        if (Got == 0 || Got == -1) {
            FTerminated = true;
            break;
        }
        TranslateMessage(&Msg);
        DispatchMessageW(&Msg);
    }
}

void TApplication::ProcessMessages()
{
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is not dispatched. The remaining waiting messages are still drained, and callers
        // check Terminated afterwards.
        if (Msg.message == WM_QUIT) {
            FTerminated = true;
            continue;
        }
        TranslateMessage(&Msg);
        DispatchMessageW(&Msg);
    }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender)
{
    const std::exception_ptr Current = std::current_exception();
    // Outside a catch handler no exception is in flight, so nothing is reported.
    if (!Current)
        return;
    try {
        try {
            std::rethrow_exception(Current);
        } catch (const std::exception& E) {
            if (OnException)
                OnException(Sender, E);
            else
                ShowException(E);
        } catch (...) {
            // Exceptions that are not std::exception are reported under a fixed message, so
            // OnException and ShowException always receive a std::exception.
            const Exception E("Unknown exception");
            if (OnException)
                OnException(Sender, E);
            else
                ShowException(E);
        }
    } catch (...) {
        // An error while reporting one has nowhere left to go.
    }
}

void TApplication::ShowException(const std::exception& E)
{
    const std::wstring Text = ErrorBoxText(ExceptionMessage(E));
    // The active window, if there is one, owns the box, so the box is modal to that window.
    MessageBoxW(GetActiveWindow(), Text.c_str(), FTitle.c_str(), MB_OK | MB_ICONERROR);
}

// ---- The module's application object --------------------------------------------------

TApplication* Application = nullptr;

namespace {

struct TApplicationHolder {
    // Application lives from this module's static initialization until its static destruction.
    TApplicationHolder() { Application = new TApplication(nullptr); }
    ~TApplicationHolder()
    {
        delete Application;
        Application = nullptr;
    }
} ApplicationHolder;

}  // namespace

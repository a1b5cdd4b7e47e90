// The forms core under Wine: windows made on demand and routed through WndProc, wrapped system
// controls, forms, the application object and its error box text, and the timer.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace {

// Dispatch messages until Done() or the guard runs out (a hang guard, not a speed check).
template <class F> bool PumpUntil(F Done, DWORD GuardMs = 5000)
{
    // The elapsed time is an unsigned DWORD difference, so it stays correct when the tick count
    // wraps.
    const DWORD Start = GetTickCount();
    while (!Done()) {
        if (GetTickCount() - Start > GuardMs)
            return false;
        // The queue is drained first. The wait then sleeps up to 10 ms, or less if input or a
        // timer message arrives, so the loop does not spin while Done() is still false.
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Dispatches for a fixed time whatever happens, so a test can show that something did not occur
// while messages were flowing.
void Pump(DWORD Ms)
{
    const DWORD Start = GetTickCount();
    while (GetTickCount() - Start < Ms) {
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Application->OnException for the duration of a test.
struct CaughtErrors {
    // One entry per reported exception, in report order, holding the sender and the converted
    // message.
    std::vector<std::pair<TObject*, std::wstring>> List;
    CaughtErrors()
    {
        // The handler captures this, so it is only valid while this object lives.
        Application->OnException = [this](TObject* Sender, const std::exception& E) {
            List.emplace_back(Sender, ExceptionMessage(E));
        };
    }
    // Clearing the handler keeps reports from a later test from landing in a destroyed list.
    ~CaughtErrors() { Application->OnException = nullptr; }
};

// A control of the framework's own class that logs what reaches WndProc.
class TProbe : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Every message id in arrival order, including those sent while the window is still being
    // created.
    std::vector<UINT> Seen;
    bool SwallowChar = false;
    bool ThrowOnUser = false;

    void WndProc(TMessage& Message) override
    {
        Seen.push_back(Message.Msg);
        // WM_USER + 1 is answered here without reaching the base class. It returns 42, or throws
        // when ThrowOnUser is set so a test can follow where the exception goes.
        if (Message.Msg == WM_USER + 1) {
            if (ThrowOnUser)
                throw Exception("probe failed");
            Message.Result = 42;
            return;
        }
        TWinControl::WndProc(Message);
    }
    bool Saw(UINT Msg) const { return std::find(Seen.begin(), Seen.end(), Msg) != Seen.end(); }
};

// An edit box that can keep characters from the system's EDIT procedure.
class TFilterEdit : public TEdit {
public:
    using TEdit::TEdit;
    bool SwallowChar = false;
    void WndProc(TMessage& Message) override
    {
        // Returning before TEdit::WndProc means the system EDIT procedure never gets the
        // character, so the text stays unchanged.
        if (Message.Msg == WM_CHAR && SwallowChar) {
            Message.Result = 0;
            return;
        }
        TEdit::WndProc(Message);
    }
};

}  // namespace

// The cases show the rule: a full stop is added only when the last character sorts after '.', and
// empty text stays empty. So 'l' in "Disk full" gets one, while '!', ',' and '-' sort before '.'
// and do not. '/' (0x2F) comes just after '.' (0x2E), so "slash/" gets one.
TEST(ErrorBox, FullStopRule)
{
    struct Case { std::wstring In, Out; };
    const Case Cases[] = {
        {L"Disk full", L"Disk full."},
        {L"创建C:\\x\\目录失败!", L"创建C:\\x\\目录失败!"},  // "!" sorts before "."
        {L"Ends with a stop.", L"Ends with a stop."},
        {L"comma,", L"comma,"},
        {L"dash-", L"dash-"},
        {L"slash/", L"slash/."},  // "/" sorts right after "."
        {L"无法安装", L"无法安装."},
        {L"", L""},
    };
    // The failure message prints the input, so the failing case can be told apart from the others.
    for (const Case& C : Cases)
        EXPECT_EQ(ErrorBoxText(C.In), C.Out) << "for \"" << testing::PrintToString(C.In) << "\"";
}

TEST(ErrorBox, MessagesAreUtf8OrAnsi)
{
    // Both byte strings must convert to the same wide text. The first is UTF-8 and the second is
    // code page 936, so the conversion has to accept either encoding.
    EXPECT_EQ(ExceptionMessage(Exception("\xE5\x88\x9B\xE5\xBB\xBA")), L"创建");   // UTF-8
    EXPECT_EQ(ExceptionMessage(Exception("\xB4\xB4\xBD\xA8")), L"创建");           // code page 936
    // A standard library exception contributes its what() text unchanged.
    EXPECT_EQ(ExceptionMessage(std::runtime_error("plain")), L"plain");
}

TEST(Application, HandleExceptionReachesOnExceptionWithItsSender)
{
    CaughtErrors Errors;
    TComponent Sender;
    try {
        throw Exception("boom");
    } catch (...) {
        // HandleException is called while the exception is still being handled, which is where it
        // can find the current exception.
        Application->HandleException(&Sender);
    }
    try {
        // A thrown int is not an exception class; it is still reported, as "Unknown exception".
        throw 7;  // not an exception class: still reported
    } catch (...) {
        Application->HandleException(nullptr);
    }
    // There is no current exception here, so nothing is added; that is why exactly two entries are
    // expected.
    Application->HandleException(nullptr);  // outside a catch: nothing to report, no crash
    ASSERT_EQ(Errors.List.size(), 2u);
    EXPECT_EQ(Errors.List[0].first, &Sender);
    EXPECT_EQ(Errors.List[0].second, L"boom");
    EXPECT_EQ(Errors.List[1].second, L"Unknown exception");
    EXPECT_FALSE(Application->Title().empty()) << "the module name until a title is set";
}

TEST(WinControl, WindowIsMadeOnDemandAndRoutedThroughWndProc)
{
    TForm Form(nullptr);
    // The form owns the probe and deletes it when the form goes out of scope, so the test never
    // deletes it.
    auto* Probe = new TProbe(&Form);
    Probe->SetParent(&Form);
    Probe->SetBounds(5, 6, 70, 30);
    // Parent and bounds are only stored at this point; neither window exists yet.
    EXPECT_FALSE(Form.HandleAllocated());
    EXPECT_FALSE(Probe->HandleAllocated());

    HWND Wnd = Probe->Handle();  // makes the form's window first
    ASSERT_TRUE(Form.HandleAllocated());
    EXPECT_EQ(GetParent(Wnd), Form.Handle());
    EXPECT_EQ(TWinControl::FindControl(Wnd), Probe);
    // WM_NCCREATE is the first message a window receives, so routing to WndProc must be set up
    // before window creation returns.
    EXPECT_TRUE(Probe->Saw(WM_NCCREATE)) << "the window is routed from its first message";
    EXPECT_TRUE(Probe->Saw(WM_CREATE));
    RECT R;
    GetWindowRect(Wnd, &R);
    // The size given to SetBounds before the window existed is applied when the window is created.
    EXPECT_EQ(R.right - R.left, 70);
    EXPECT_EQ(R.bottom - R.top, 30);

    // The Message.Result set in WndProc is what SendMessageW returns.
    EXPECT_EQ(SendMessageW(Wnd, WM_USER + 1, 0, 0), 42);
    SetWindowTextW(Wnd, L"文字");  // unhandled: DefWindowProc keeps the text
    EXPECT_EQ(Probe->Text(), L"文字");

    // Bounds set later move the window; the control keeps them.
    Probe->SetBounds(10, 11, 50, 20);
    GetWindowRect(Wnd, &R);
    // Converts the two corners from screen to form client coordinates, so they compare directly
    // with the SetBounds values.
    MapWindowPoints(HWND_DESKTOP, Form.Handle(), reinterpret_cast<POINT*>(&R), 2);
    EXPECT_EQ(R.left, 10);
    EXPECT_EQ(R.top, 11);
    EXPECT_EQ(R.right - R.left, 50);

    Probe->Hide();
    EXPECT_FALSE(IsWindowVisible(Wnd));
    Probe->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(Wnd));
}

TEST(WinControl, ExceptionInWndProcGoesToTheApplicationNotAcrossTheCall)
{
    CaughtErrors Errors;
    TForm Form(nullptr);
    auto* Probe = new TProbe(&Form);
    Probe->SetParent(&Form);
    Probe->ThrowOnUser = true;
    // The throw inside WndProc must not travel back through SendMessageW. It reaches OnException
    // with the control as the sender, and the call returns normally.
    SendMessageW(Probe->Handle(), WM_USER + 1, 0, 0);
    ASSERT_EQ(Errors.List.size(), 1u);
    EXPECT_EQ(Errors.List[0].first, Probe);
    EXPECT_EQ(Errors.List[0].second, L"probe failed");
}

TEST(WinControl, DeletingAParentDeletesItsChildrenAndTheirWindows)
{
    // Ownership and parentage differ here: Owner owns all three controls, while the form is the
    // box's parent and the box is the button's parent.
    TComponent Owner;
    auto* Form = new TForm(&Owner);
    auto* Box = new TGroupBox(&Owner);
    Box->SetParent(Form);
    auto* Button = new TButton(&Owner);
    Button->SetParent(Box);
    HWND ButtonWnd = Button->Handle();
    ASSERT_TRUE(IsWindow(ButtonWnd));
    EXPECT_EQ(Owner.ComponentCount(), 3);
    // The form is deleted through the parent chain only, yet the box, the button and the button's
    // window all go with it.
    delete Form;
    EXPECT_EQ(Owner.ComponentCount(), 0) << "the children left their owner as they went";
    EXPECT_FALSE(IsWindow(ButtonWnd));
}

TEST(StdControls, ClicksComeBackFromTheParentAsEvents)
{
    TForm Form(nullptr);
    auto* Box = new TGroupBox(&Form);
    Box->SetParent(&Form);
    auto* Button = new TButton(&Form);
    Button->SetParent(Box);  // WM_COMMAND goes to the group box, which hands it back
    auto* Accept = new TRadioButton(&Form);
    auto* Decline = new TRadioButton(&Form);
    Accept->SetParent(Box);
    Decline->SetParent(Box);
    // Decline starts checked, so clicking Accept has to clear it.
    Decline->SetChecked(true);

    std::vector<std::string> Clicks;
    Button->OnClick = [&](TObject* Sender) { Clicks.push_back(Sender == Button ? "button" : "?"); };
    // Checked() is read inside the handler, so the new check state must already be set when
    // OnClick runs.
    Accept->OnClick = [&](TObject*) { Clicks.push_back(Accept->Checked() ? "accept on" : "accept off"); };

    // The click is simulated synchronously, so Clicks is filled by the time SendMessageW returns.
    SendMessageW(Button->Handle(), BM_CLICK, 0, 0);
    SendMessageW(Accept->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Clicks, (std::vector<std::string>{"button", "accept on"}));
    EXPECT_TRUE(Accept->Checked());
    EXPECT_FALSE(Decline->Checked()) << "radio buttons of one parent exclude each other";
    // The window's own check state agrees with the property, not just the stored value.
    EXPECT_EQ(SendMessageW(Decline->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    Button->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(Button->Handle()));
    EXPECT_FALSE(Button->Enabled());
}

TEST(StdControls, EditTextCaptionsFontsAndProgress)
{
    TForm Form(nullptr);
    auto* Edit = new TFilterEdit(&Form);
    Edit->SetParent(&Form);
    // The text is set before any window exists and must be carried into the window when it is
    // created.
    Edit->SetText(L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\");
    int Changes = 0;
    Edit->OnChange = [&](TObject*) { ++Changes; };
    HWND EditWnd = Edit->Handle();
    wchar_t Buffer[64] = {};
    GetWindowTextW(EditWnd, Buffer, 64);
    EXPECT_STREQ(Buffer, L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\");

    // Typing goes through WndProc to the EDIT procedure; a WndProc can keep it away.
    SendMessageW(EditWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // The character is typed into the now empty box, so the text becomes exactly "a".
    SendMessageW(EditWnd, WM_CHAR, L'a', 0);
    EXPECT_EQ(Edit->Text(), L"a");
    EXPECT_GE(Changes, 1) << "EN_CHANGE came back as OnChange";
    Edit->SwallowChar = true;
    SendMessageW(EditWnd, WM_CHAR, L'b', 0);
    // With SwallowChar set, 'b' never reaches the EDIT procedure, so the text stays "a".
    EXPECT_EQ(Edit->Text(), L"a");

    // Fonts: the form's font reaches children that follow it; a child's own font stays.
    auto* Label = new TLabel(&Form);
    Label->SetParent(&Form);
    Label->SetCaption(L"请稍后...");
    // The label has not set a font of its own, so this change to the form's font reaches it.
    Form.Font().SetName(L"宋体");
    Form.Font().SetHeight(-12);
    EXPECT_EQ(Label->Font().Name(), L"宋体");
    EXPECT_EQ(Label->Font().Height(), -12);
    EXPECT_TRUE(Label->ParentFont());
    // Setting any part of a child's own font clears ParentFont, so the form's later change to -13
    // leaves this edit box at -20.
    Edit->Font().SetHeight(-20);
    EXPECT_FALSE(Edit->ParentFont());
    Form.Font().SetHeight(-13);
    EXPECT_EQ(Edit->Font().Height(), -20);
    EXPECT_EQ(Label->Font().Height(), -13);
    // The window's font must be the label's current font after the change to -13, not the one it
    // was created with.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Label->Handle(), WM_GETFONT, 0, 0)), Label->Font().Handle());
    LOGFONTW Log = {};
    // Reads the LOGFONT back from GDI to confirm the face name and height reached the actual font
    // object.
    GetObjectW(Label->Font().Handle(), sizeof Log, &Log);
    EXPECT_STREQ(Log.lfFaceName, L"宋体");
    EXPECT_EQ(Log.lfHeight, -13);
    GetWindowTextW(Label->Handle(), Buffer, 64);
    EXPECT_STREQ(Buffer, L"请稍后...");

    auto* Bar = new TProgressBar(&Form);
    Bar->SetParent(&Form);
    Bar->SetMax(4);
    Bar->SetPosition(3);
    EXPECT_EQ(SendMessageW(Bar->Handle(), PBM_GETPOS, 0, 0), 3);
    // PBM_GETRANGE with FALSE returns the upper limit.
    EXPECT_EQ(SendMessageW(Bar->Handle(), PBM_GETRANGE, FALSE, 0), 4);
    Bar->SetPosition(20);  // above the maximum: the bar shows full
    EXPECT_EQ(SendMessageW(Bar->Handle(), PBM_GETPOS, 0, 0), 4);
    // The property keeps 20 even though the control itself shows 4.
    EXPECT_EQ(Bar->Position(), 20);
}

TEST(Forms, BorderlessCentredFormWithCaption)
{
    TForm Form(nullptr);
    // bsNone removes both the caption and the sizing frame, which the style check below confirms.
    Form.SetBorderStyle(bsNone);
    Form.SetPosition(poScreenCenter);
    Form.SetCaption(L"TarnelOSD字幕控件");
    Form.SetClientWidth(800);
    Form.SetClientHeight(600);
    EXPECT_EQ(Form.Width(), 800) << "no border: the window is the client area";
    int Created = 0;
    Form.OnCreate = [&](TObject*) { ++Created; };
    // The second Show reuses the existing window, so OnCreate runs only once.
    Form.Show();
    Form.Show();
    EXPECT_EQ(Created, 1);
    HWND Wnd = Form.Handle();
    EXPECT_TRUE(IsWindowVisible(Wnd));
    EXPECT_EQ(GetWindowLongW(Wnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_EQ(Form.ClientWidth(), 800);
    EXPECT_EQ(Form.ClientHeight(), 600);
    RECT R;
    GetWindowRect(Wnd, &R);
    // Centring: on a 1024 × 768 screen, for example, left is (1024 - 800) / 2 = 112 and top is
    // (768 - 600) / 2 = 84.
    EXPECT_EQ(R.left, (GetSystemMetrics(SM_CXSCREEN) - 800) / 2);
    EXPECT_EQ(R.top, (GetSystemMetrics(SM_CYSCREEN) - 600) / 2);
    wchar_t Caption[32] = {};
    GetWindowTextW(Wnd, Caption, 32);
    EXPECT_STREQ(Caption, L"TarnelOSD字幕控件");
}

TEST(Forms, PlainFormStaysHiddenAndCloseFollowsOnClose)
{
    // Allocated on the heap because caFree deletes it; the test never deletes it itself.
    auto* Form = new TForm(nullptr);
    // Reading Handle creates the window but does not show it.
    HWND Wnd = Form->Handle();
    EXPECT_FALSE(IsWindowVisible(Wnd)) << "a form shows only on Show";
    Form->Show();
    std::vector<TCloseAction> Asked;
    TCloseAction Answer = caNone;
    Form->OnClose = [&](TObject*, TCloseAction& Action) {
        Asked.push_back(Action);
        Action = Answer;
    };
    // A WM_CLOSE from outside goes through OnClose exactly like Close().
    SendMessageW(Wnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(Wnd)) << "caNone keeps it";
    Answer = caHide;
    Form->Close();
    EXPECT_FALSE(IsWindowVisible(Wnd));
    Answer = caFree;
    Form->Close();
    EXPECT_TRUE(IsWindow(Wnd)) << "freed only after the current message";
    // Dispatching the pending message is what finally destroys the window.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(Wnd); }));
    // The handler is offered caHide every time, whatever it answered on the previous close.
    EXPECT_EQ(Asked, (std::vector<TCloseAction>{caHide, caHide, caHide}));
}

TEST(Forms, ClosingTheMainFormEndsTheLoop)
{
    // A form owned by the application, made by CreateForm, is the main form: closing it
    // posts WM_QUIT, which the next dispatch turns into Terminated.
    struct TMain : TForm {
        explicit TMain(TComponent* AOwner) : TForm(AOwner) { OnCreate = [this](TObject*) { SetCaption(L"made"); }; }
    };
    // This needs no earlier test to have left a main form behind; the delete at the end clears it
    // again.
    ASSERT_EQ(Application->MainForm(), nullptr);
    TMain* Main = Application->CreateForm<TMain>();
    EXPECT_EQ(Application->MainForm(), Main);
    EXPECT_EQ(Main->Caption(), L"made") << "OnCreate ran after construction";
    // Close only posts WM_QUIT, so Terminated changes only once ProcessMessages dispatches it.
    Main->Close();
    EXPECT_FALSE(Application->Terminated());
    Application->ProcessMessages();
    EXPECT_TRUE(Application->Terminated());
    delete Main;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Timer, TicksUnderTheMessageLoopAndRearmsOnChange)
{
    TComponent Owner;
    auto* Timer = new TTimer(&Owner);
    int Ticks = 0;
    TObject* Sender = nullptr;
    Timer->OnTimer = [&](TObject* S) {
        ++Ticks;
        Sender = S;
    };
    // A new timer is already enabled, so a nonzero interval alone starts it.
    Timer->SetInterval(20);
    EXPECT_EQ(Ticks, 0) << "ticks come only from dispatched messages";
    ASSERT_TRUE(PumpUntil([&] { return Ticks >= 3; }));
    EXPECT_EQ(Sender, Timer);

    Timer->SetEnabled(false);
    Ticks = 0;
    Pump(150);
    EXPECT_EQ(Ticks, 0) << "disabled";

    // A long period, then a short interval set: the new interval takes effect at once.
    Timer->SetInterval(60000);
    // A 60000 ms period would never tick within the 5000 ms guard. Only re-arming at 15 ms lets
    // PumpUntil succeed.
    Timer->SetEnabled(true);
    Timer->SetInterval(15);
    EXPECT_TRUE(PumpUntil([&] { return Ticks >= 2; })) << "a changed interval re-arms the timer";

    // Interval 0 stops it while it stays enabled.
    Timer->SetInterval(0);
    Ticks = 0;
    Pump(100);
    EXPECT_EQ(Ticks, 0);
    EXPECT_TRUE(Timer->Enabled());
}

TEST(Timer, ErrorInOnTimerGoesToTheApplication)
{
    CaughtErrors Errors;
    TTimer Timer(nullptr);
    Timer.SetInterval(10);
    Timer.OnTimer = [&](TObject*) {
        // The timer disables itself before throwing, so no later tick repeats the error while the
        // test is still pumping.
        Timer.SetEnabled(false);
        throw Exception("tick failed");
    };
    ASSERT_TRUE(PumpUntil([&] { return !Errors.List.empty(); }));
    EXPECT_EQ(Errors.List[0].first, &Timer);
    EXPECT_EQ(Errors.List[0].second, L"tick failed");
}

TEST(Timer, DeletedTimerStopsTicking)
{
    int Ticks = 0;
    {
        TComponent Owner;
        auto* Timer = new TTimer(&Owner);
        Timer->SetInterval(5);
        Timer->OnTimer = [&](TObject*) { ++Ticks; };
        // Sleeping without dispatching lets the due time pass, so a WM_TIMER is already pending
        // when Owner deletes the timer at the closing brace.
        Sleep(30);  // a WM_TIMER is due now
    }
    // Dispatching that pending message must not call the deleted timer's handler.
    Pump(60);
    EXPECT_EQ(Ticks, 0);
}

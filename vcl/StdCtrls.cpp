/*
 * Wraps the system's BUTTON, EDIT and STATIC window classes. Each CreateParams first calls its
 * base, then names the system class and adds its own styles. Each WndProc catches the CN_COMMAND
 * notification for its control and turns it into Click or OnChange, passing other messages to the
 * base. Check controls cache their state in FChecked while no window exists and copy it into each
 * new window.
 */
#include "StdCtrls.h"

// ---- TButton -----------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TClickControl(AOwner)
{
    FWidth = 75;
    FHeight = 25;
}

void TButton::CreateParams(TCreateParams& Params)
{
    TClickControl::CreateParams(Params);
    CreateSubClass(Params, L"BUTTON");
    Params.Style |= BS_PUSHBUTTON | WS_TABSTOP;
}

void TButton::WndProc(TMessage& Message)
{
    // Only BN_CLICKED is consumed here; any other CN_COMMAND code still reaches the base class.
    if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == BN_CLICKED) {
        Click();
        return;
    }
    TClickControl::WndProc(Message);
}

// ---- TCheckControl -----------------------------------------------------------------

void TCheckControl::CreateWnd()
{
    TClickControl::CreateWnd();
    // Runs after the base has created the window, so a check state set while there was no window,
    // or saved by DestroyWnd, reaches the new window.
    SendMessageW(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckControl::DestroyWnd()
{
    // Must run before the base destroys the window, because Checked reads the state from the
    // window while FHandle is set.
    FChecked = Checked();
    TClickControl::DestroyWnd();
}

bool TCheckControl::Checked() const
{
    // With a window, the window's state wins; BST_INDETERMINATE counts as unchecked.
    return FHandle ? SendMessageW(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED : FChecked;
}

void TCheckControl::SetChecked(bool Value)
{
    FChecked = Value;
    if (FHandle)
        SendMessageW(FHandle, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- TRadioButton ------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TCheckControl(AOwner)
{
    FWidth = 113;
    FHeight = 17;
    FParentColor = true;
}

void TRadioButton::CreateParams(TCreateParams& Params)
{
    TCheckControl::CreateParams(Params);
    CreateSubClass(Params, L"BUTTON");
    // BS_RADIOBUTTON, not the automatic style, so the window never checks itself; WndProc sets the
    // state, and SetChecked keeps siblings exclusive.
    Params.Style |= BS_RADIOBUTTON | WS_TABSTOP;
}

void TRadioButton::SetChecked(bool Value)
{
    TCheckControl::SetChecked(Value);
    // Only checking clears siblings; the recursive SetChecked(false) calls pass false, so they
    // stop there. Non-radio siblings are skipped by the dynamic_cast.
    if (Value && Parent())
        for (int I = 0; I < Parent()->ControlCount(); ++I)
            if (auto* Other = dynamic_cast<TRadioButton*>(Parent()->Controls(I)); Other && Other != this)
                Other->SetChecked(false);
}

void TRadioButton::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == BN_CLICKED) {
        // The state changes before Click, so an OnClick handler already sees this button checked
        // and its siblings cleared.
        SetChecked(true);
        Click();
        return;
    }
    TCheckControl::WndProc(Message);
}

// ---- TCheckBox ---------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TCheckControl(AOwner)
{
    FWidth = 97;
    FHeight = 17;
    FParentColor = true;
}

void TCheckBox::CreateParams(TCreateParams& Params)
{
    TCheckControl::CreateParams(Params);
    CreateSubClass(Params, L"BUTTON");
    // BS_AUTOCHECKBOX toggles the window itself, so WndProc only raises Click and Checked reads
    // the new state from the window.
    Params.Style |= BS_AUTOCHECKBOX | WS_TABSTOP;
}

void TCheckBox::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == BN_CLICKED) {
        Click();
        return;
    }
    TCheckControl::WndProc(Message);
}

// ---- TGroupBox ---------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
    FWidth = 185;
    FHeight = 105;
}

void TGroupBox::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, L"BUTTON");
    // WS_CLIPCHILDREN keeps the box's painting from drawing over the controls it holds.
    Params.Style |= BS_GROUPBOX | WS_CLIPCHILDREN;
}

void TGroupBox::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND) {
        RECT R;
        GetClientRect(FHandle, &R);
        FillRect(reinterpret_cast<HDC>(Message.WParam), &R, ColorBrush());
        // Result 1 reports the background as erased, so the client area shows Color instead of the
        // system's default.
        Message.Result = 1;
        return;
    }
    TWinControl::WndProc(Message);
}

// ---- TCustomEdit, TEdit, TMemo -----------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    FColor = clWindow;
    FWidth = 121;
    FHeight = 21;
}

void TCustomEdit::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    // The live window is updated here; CreateParams applies FReadOnly to any window created later.
    if (FHandle)
        SendMessageW(FHandle, EM_SETREADONLY, Value, 0);
}

void TCustomEdit::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, L"EDIT");
    Params.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
    if (FReadOnly)
        Params.Style |= ES_READONLY;
    // Read only here, so a border style set after the window exists shows only once the window is
    // created again.
    if (FBorderStyle == ebsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_COMMAND) {
        if (HIWORD(Message.WParam) == EN_CHANGE && OnChange)
            OnChange(this);
        // Every CN_COMMAND is consumed here, and the base never sees one; only EN_CHANGE raises
        // OnChange.
        return;
    }
    TWinControl::WndProc(Message);
}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner)
{
    FWidth = 185;
    FHeight = 89;
}

void TMemo::CreateParams(TCreateParams& Params)
{
    TCustomEdit::CreateParams(Params);
    Params.Style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    else
        Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);  // lines wrap
}

// No trailing break is added: lines "a" and "b" give "a\r\nb", one empty line gives an empty text,
// and so does an empty vector.
void TMemo::SetLines(const std::vector<std::wstring>& Lines)
{
    std::wstring Text;
    for (size_t I = 0; I < Lines.size(); ++I) {
        if (I)
            Text += L"\r\n";
        Text += Lines[I];
    }
    SetText(Text);
}

// ---- TLabel ------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TClickControl(AOwner)
{
    FWidth = 65;
    FHeight = 13;
    FParentColor = true;
}

void TLabel::CreateParams(TCreateParams& Params)
{
    TClickControl::CreateParams(Params);
    CreateSubClass(Params, L"STATIC");
    // SS_NOTIFY makes the static control send STN_CLICKED, which WndProc needs for Click;
    // SS_NOPREFIX shows '&' as itself.
    Params.Style |= SS_NOTIFY | SS_NOPREFIX;
    Params.Style |= FAlignment == taRightJustify ? SS_RIGHT : FAlignment == taCenter ? SS_CENTER : SS_LEFT;
}

void TLabel::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_COMMAND) {
        if (HIWORD(Message.WParam) == STN_CLICKED)
            Click();
        return;
    }
    TClickControl::WndProc(Message);
}

// Standard controls over the system's window classes: TButton, TRadioButton, TCheckBox (BUTTON),
// TGroupBox (BUTTON, group box style), TEdit and TMemo (EDIT), TLabel (STATIC).
// Each sets its class and styles in CreateParams; clicks and changes come back from the parent
// as CN_COMMAND and raise the control's events.
#pragma once

#include <string>
#include <vector>

#include "Controls.h"

// A control that raises OnClick from Click.
class TClickControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    TNotifyEvent OnClick;

protected:
    void Click() override
    {
        if (OnClick)
            OnClick(this);
    }
};

class TButton : public TClickControl {
public:
    explicit TButton(TComponent* AOwner);
    // Click programmatically, as the user does.
    void PerformClick() { Click(); }
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
};

// A button with a check mark (radio button, check box); its state outlives its window.
class TCheckControl : public TClickControl {
public:
    using TClickControl::TClickControl;
    bool Checked() const;
    // OnClick is not raised.
    void SetChecked(bool Value);

protected:
    void CreateWnd() override;
    void DestroyWnd() override;

private:
    bool FChecked = false;
};

// Radio buttons with the same parent exclude each other.
class TRadioButton : public TCheckControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    // Checking one unchecks its siblings; OnClick is not raised.
    void SetChecked(bool Value);
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
};

class TCheckBox : public TCheckControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
};

// A frame with a caption that holds other controls; its inside is painted in Color.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
};

enum TEditBorderStyle { ebsNone, ebsSingle };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TEditBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TEditBorderStyle Value) { FBorderStyle = Value; }
    // Raised when the text changes.
    TNotifyEvent OnChange;
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    bool FReadOnly = false;
    TEditBorderStyle FBorderStyle = ebsSingle;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner);
};

// A multi-line edit box; Text holds the lines separated by CR LF.
class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
    // Set the text from lines (joined with CR LF).
    void SetLines(const std::vector<std::wstring>& Lines);

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    TScrollStyle FScrollBars = ssNone;
};

class TLabel : public TClickControl {
public:
    explicit TLabel(TComponent* AOwner);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    TAlignment FAlignment = taLeftJustify;
};

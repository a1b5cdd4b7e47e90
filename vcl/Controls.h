// Controls of the framework layer: TControl (position, size, visibility, text, font, colour),
// TWinControl (a window: made when first needed through CreateParams and CreateWnd, its
// messages routed through the virtual WndProc, what WndProc leaves going to DefaultHandler),
// and the mouse vocabulary (TMouseButton, TShiftState, KeysToShiftState, the mouse events).
//
// A TWinControl can wrap a system window class (BUTTON, EDIT, STATIC, msctls_progress32, ...):
// CreateParams names the class and the window is subclassed as it is made, so WndProc sees
// every message first and DefaultHandler hands it to the class's own window procedure.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Messages.h"

class TWinControl;
class TPopupMenu;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

class TShiftState {
public:
    TShiftState() = default;
    TShiftState(std::initializer_list<TShiftStateItem> Items)
    {
        for (TShiftStateItem S : Items)
            Include(S);
    }
    bool Contains(TShiftStateItem S) const { return (FBits & Bit(S)) != 0; }
    void Include(TShiftStateItem S) { FBits = static_cast<uint8_t>(FBits | Bit(S)); }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TShiftState&) const = default;

private:
    static uint8_t Bit(TShiftStateItem S) { return static_cast<uint8_t>(1u << S); }
    uint8_t FBits = 0;
};

// Shift state from the key flags of a mouse message (MK_SHIFT, MK_CONTROL, MK_LBUTTON,
// MK_RBUTTON, MK_MBUTTON); Alt, which the flags do not carry, from the keyboard state.
TShiftState KeysToShiftState(WORD Keys);

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// What CreateWnd makes. WinClassName empty: the framework's own window class.
struct TCreateParams {
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    std::wstring WinClassName;
};

// ---- TControl ----------------------------------------------------------------------

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    RECT BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // Caption and Text are one string: a button's caption, an edit box's text.
    virtual std::wstring Text() const { return FText; }
    virtual void SetText(const std::wstring& Value);
    std::wstring Caption() const { return Text(); }
    void SetCaption(const std::wstring& Value) { SetText(Value); }

    // The font; while ParentFont is true it follows the parent's. Changing it clears ParentFont.
    TFont& Font() { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    // The background colour; while ParentColor is true it follows the parent's. Setting it
    // clears ParentColor.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);

    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    // Send a message straight to WndProc.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
    virtual void WndProc(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Dynamic methods of the mouse: the framework's versions do nothing; controls that publish
    // events override them.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {}
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {}
    virtual void MouseMove(TShiftState Shift, int X, int Y) {}
    virtual void Click() {}

    virtual void FontChanged() {}
    virtual void ColorChanged() {}
    void ParentFontChanged();
    void ParentColorChanged();

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::wstring FText;
    TColor FColor = clBtnFace;
    bool FParentColor = false;

private:
    friend class TWinControl;

    TWinControl* FParent = nullptr;
    TFont FFont;
    bool FParentFont = true;
    bool FAssigningParentFont = false;
    TPopupMenu* FPopupMenu = nullptr;
};

// ---- TWinControl -------------------------------------------------------------------

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    // Deletes the child controls, then the window.
    ~TWinControl() override;

    // The window, made (with the parent's) when first asked for.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    void DestroyHandle();

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    void SetEnabled(bool Value) override;
    std::wstring Text() const override;
    void SetText(const std::wstring& Value) override;

    int ClientWidth();
    int ClientHeight();
    void Invalidate();
    void Update();
    void Repaint()
    {
        Invalidate();
        Update();
    }

    void WndProc(TMessage& Message) override;
    // Hands the message to the window's own procedure (the wrapped class's, or DefWindowProc).
    void DefaultHandler(TMessage& Message) override;

    // The control whose window this is, if the framework made or subclassed it.
    static TWinControl* FindControl(HWND Wnd);

    // For a module that is being unloaded while its windows live on (a host freeing a DLL
    // whose forms it never closed): every window of the process that this module's code
    // handles (controls, subclassed windows, utility windows) gets its own window procedure
    // back or DefWindowProc, so that no message reaches the module's code any more; those of
    // the calling thread that the module made are then destroyed. Nothing else is released.
    static void ReleaseModuleWindows();

protected:
    virtual void CreateParams(TCreateParams& Params);
    // Makes the window from CreateParams. Overrides call it and may add to it.
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Wrap a system class: sets WinClassName (the window is subclassed as it is made).
    static void CreateSubClass(TCreateParams& Params, const wchar_t* ClassName);

    // Route an existing window's messages through WndProc (the ActiveX container's control
    // window); the previous window procedure becomes DefaultHandler's.
    void AttachHandle(HWND Wnd);
    // Give the window its previous procedure back and forget it.
    void DetachHandle();

    // Ask for WM_MOUSELEAVE (delivered as CM_MOUSELEAVE) while the pointer is over the window.
    void TrackMouseLeave();

    void FontChanged() override;
    void ColorChanged() override;
    // A brush of Color, for WM_CTLCOLORxxx answers and background erasing.
    HBRUSH ColorBrush();

    HWND FHandle = nullptr;

private:
    friend class TControl;
    friend LRESULT CALLBACK FrameworkWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK FrameworkCbtProc(int, WPARAM, LPARAM);

    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    void CreateHandle();
    void UpdateBoundsFromWindow();

    std::vector<TControl*> FControls;
    WNDPROC FDefWndProc = nullptr;
    HBRUSH FBrush = nullptr;
    bool FTrackingMouse = false;
};

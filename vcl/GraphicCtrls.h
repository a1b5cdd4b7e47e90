// Controls without a window of their own, painted by their parent on its surface and beneath all
// of its windowed controls: TGraphicControl and TImage. Their parent is a TGraphicForm, which
// paints them in their order (later ones on top) and gives them the mouse.
#pragma once

#include <memory>

#include "Controls.h"
#include "Forms.h"
#include "Jpeg.h"

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    // Asks the parent to paint the control's area again.
    void Invalidate();

    // Paints the control into DC, whose origin is the parent's client origin.
    virtual void Paint(HDC DC) {}

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    friend class TGraphicForm;
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

// A picture. Without one it paints nothing and shows what lies beneath it: an invisible hot spot.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);

    // The picture, loaded in place; Invalidate after loading a new one.
    TJPEGImage& Picture() { return FPicture; }
    // Stretched to the control's size, or drawn at its own size from the top left corner.
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);

    void Paint(HDC DC) override;

private:
    TJPEGImage FPicture;
    bool FStretch = false;
};

// A form that paints its graphic controls and routes the mouse to them: a click is a left button
// pressed and released over the same graphic control.
class TGraphicForm : public TForm {
public:
    using TForm::TForm;
    void WndProc(TMessage& Message) override;

    // The topmost visible, enabled graphic control at (X, Y) of the client area, or nullptr.
    TGraphicControl* GraphicControlAt(int X, int Y) const;
    // Paints the background colour and the graphic controls that meet Area into DC.
    void PaintGraphics(HDC DC, const RECT& Area);

private:
    TGraphicControl* FPressed = nullptr;
};

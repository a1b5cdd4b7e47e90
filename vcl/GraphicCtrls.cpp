/*
 * Hosts windowless controls on a TGraphicForm. A TGraphicControl has no window of its own, so it
 * invalidates its bounds on the parent's window, and the form paints it and gives it left-button
 * messages. The form's WndProc paints the background and each visible graphic control that meets
 * the update area into an off-screen bitmap, then copies that bitmap to the screen in one step.
 * Painting runs in index order while hit testing runs in reverse, so the control drawn on top is
 * the one that gets the click. TImage draws its picture at its natural size from its top-left
 * corner, or stretched, and clipped to its bounds.
 */
#include "GraphicCtrls.h"

// ---- TGraphicControl ---------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) { FParentColor = true; }

void TGraphicControl::Invalidate()
{
    TWinControl* P = Parent();
    // Bounds are in the parent's client coordinates, because the control has no window of its own.
    if (P && P->HandleAllocated()) {
        const RECT R = BoundsRect();
        InvalidateRect(P->Handle(), &R, FALSE);
    }
}

void TGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Invalidating both before and after repaints the old area and the new one, so a moved control
    // leaves no trace behind.
    Invalidate();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    Invalidate();
}

void TGraphicControl::SetVisible(bool Value)
{
    if (Value != Visible()) {
        TControl::SetVisible(Value);
        Invalidate();
    }
}

void TGraphicControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TGraphicControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TGraphicControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

// ---- TImage ------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 105;
    FHeight = 105;
}

void TImage::SetStretch(bool Value)
{
    if (Value != FStretch) {
        FStretch = Value;
        Invalidate();
    }
}

void TImage::Paint(HDC DC)
{
    // An empty picture draws nothing and leaves the form's background showing.
    if (FPicture.Empty())
        return;
    RECT R = BoundsRect();
    // Unstretched, the picture keeps its own size. Example: a 64x48 picture in a control at 10,20
    // gets the rectangle 10,20,74,68, which is then clipped to the control.
    if (!FStretch) {
        R.right = R.left + FPicture.Width();
        R.bottom = R.top + FPicture.Height();
    }
    // Never outside the control.
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, FLeft, FTop, FLeft + FWidth, FTop + FHeight);
    FPicture.Draw(DC, R);
    // RestoreDC removes the clip, so the next control painted on the same DC is not cut to this
    // control's bounds.
    RestoreDC(DC, Saved);
}

// ---- TGraphicForm ------------------------------------------------------------------

TGraphicControl* TGraphicForm::GraphicControlAt(int X, int Y) const
{
    // The search runs backward, so where controls overlap, the highest index, which is painted
    // last and therefore on top, gets the click. Hidden and disabled controls are passed over.
    for (int I = ControlCount() - 1; I >= 0; --I) {
        auto* G = dynamic_cast<TGraphicControl*>(Controls(I));
        if (G && G->Visible() && G->Enabled() && X >= G->Left() && Y >= G->Top() && X < G->Left() + G->Width() &&
            Y < G->Top() + G->Height())
            return G;
    }
    return nullptr;
}

void TGraphicForm::PaintGraphics(HDC DC, const RECT& Area)
{
    // Only the update area gets the form's colour. Children that are not graphic controls are
    // skipped.
    FillRect(DC, &Area, ColorBrush());
    for (int I = 0; I < ControlCount(); ++I) {
        auto* G = dynamic_cast<TGraphicControl*>(Controls(I));
        RECT Meet;
        const RECT Bounds = G ? G->BoundsRect() : RECT{};
        if (G && G->Visible() && IntersectRect(&Meet, &Bounds, &Area))
            G->Paint(DC);
    }
}

void TGraphicForm::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        Message.Result = 1;  // WM_PAINT paints everything, through a buffer
        return;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT Ps = {};
        // WM_PRINTCLIENT brings its own DC in WParam and has no update region, so the whole client
        // area is painted.
        HDC Target = Message.Msg == WM_PAINT ? BeginPaint(FHandle, &Ps) : reinterpret_cast<HDC>(Message.WParam);
        RECT Area = Ps.rcPaint;
        if (Message.Msg == WM_PRINTCLIENT)
            GetClientRect(FHandle, &Area);
        const int W = Area.right - Area.left, H = Area.bottom - Area.top;
        // An empty area paints nothing, but WM_PAINT still reaches EndPaint.
        if (W > 0 && H > 0) {
            HDC Buffer = CreateCompatibleDC(Target);
            HBITMAP Bitmap = CreateCompatibleBitmap(Target, W, H);
            HGDIOBJ Old = SelectObject(Buffer, Bitmap);
            // The bitmap covers only the update area. Moving the origin lets the controls draw in
            // client coordinates. Example: an area of 100,50,300,150 gives a 200x100 bitmap, and
            // client point 100,50 lands on its pixel 0,0.
            SetViewportOrgEx(Buffer, -Area.left, -Area.top, nullptr);
            PaintGraphics(Buffer, Area);
            SetViewportOrgEx(Buffer, 0, 0, nullptr);
            BitBlt(Target, Area.left, Area.top, W, H, Buffer, 0, 0, SRCCOPY);
            // The bitmap is selected out before it is deleted, because GDI does not delete an
            // object still selected into a DC.
            SelectObject(Buffer, Old);
            DeleteObject(Bitmap);
            DeleteDC(Buffer);
        }
        if (Message.Msg == WM_PAINT)
            EndPaint(FHandle, &Ps);
        Message.Result = 0;
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const int X = MessageX(Message.LParam), Y = MessageY(Message.LParam);
        const TShiftState Shift = KeysToShiftState(LOWORD(Message.WParam));
        TGraphicControl* G = GraphicControlAt(X, Y);
        if (Message.Msg == WM_LBUTTONDOWN) {
            // The pressed control is recorded even when it is null, so a button-up after a press
            // on empty space reaches no control.
            FPressed = G;
            if (G) {
                // Capture brings the button-up to this window even if the pointer has left it.
                SetCapture(FHandle);
                G->MouseDown(mbLeft, Shift, X - G->Left(), Y - G->Top());
            }
        } else if (TGraphicControl* Pressed = FPressed) {
            FPressed = nullptr;
            bool StillHere = false;  // not deleted by its own mouse-down handler
            // Pressed is compared by pointer only and is never dereferenced until it is known to
            // be a child.
            for (int I = 0; I < ControlCount(); ++I)
                StillHere = StillHere || Controls(I) == Pressed;
            if (!StillHere)
                break;
            if (GetCapture() == FHandle)
                ReleaseCapture();
            Pressed->MouseUp(mbLeft, Shift, X - Pressed->Left(), Y - Pressed->Top());
            // Click needs the button to come up over the same control it went down on. Releasing
            // anywhere else gives MouseUp only.
            if (G == Pressed)
                Pressed->Click();
        }
        break;
    }
    default:
        break;
    }
    // Every message except paint and erase also reaches TForm::WndProc, so WM_CLOSE and CM_RELEASE
    // still work on this form.
    TForm::WndProc(Message);
}

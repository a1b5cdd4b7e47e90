/*
 * Wraps the system progress bar: Min, Max and Position live in fields and are sent to the window
 * whenever one exists, so values set before the window is made reach it in CreateWnd.
 */
#include "ComCtrls.h"

#include <commctrl.h>

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner)
{
    FWidth = 150;
    FHeight = 16;
}

void TProgressBar::CreateParams(TCreateParams& Params)
{
    // The common-controls library is initialised once per process, the first time any progress bar
    // builds its parameters.
    static const bool Initialized = [] {
        INITCOMMONCONTROLSEX Init = {sizeof Init, ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&Init) != FALSE;
    }();
    (void)Initialized;
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, PROGRESS_CLASSW);
}

void TProgressBar::CreateWnd()
{
    TWinControl::CreateWnd();
    UpdateRange();
}

void TProgressBar::UpdateRange()
{
    if (!FHandle)
        return;
    // The range goes first and the position after it, because the bar clamps what it shows to the
    // current range.
    SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), static_cast<LPARAM>(FMax));
    SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

void TProgressBar::SetMin(int Value)
{
    FMin = Value;
    UpdateRange();
}

void TProgressBar::SetMax(int Value)
{
    FMax = Value;
    UpdateRange();
}

void TProgressBar::SetPosition(int Value)
{
    FPosition = Value;
    if (FHandle)
        SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(Value), 0);
}

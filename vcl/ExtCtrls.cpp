/*
 * Runs TTimer on WM_TIMER sent to a utility window that AllocateHWnd makes in the constructor and
 * DeallocateHWnd frees in the destructor. UpdateTimer first kills the timer, then sets it again
 * only while Enabled with a nonzero Interval. Because of this, every change made through a setter
 * restarts the period from now.
 */
#include "ExtCtrls.h"

#include "Forms.h"
#include "Messages.h"
#include "WinUtils.h"

namespace {
constexpr UINT_PTR TimerId = 1;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    FWindow = AllocateHWnd([this](TMessage& Message) {
        if (Message.Msg != WM_TIMER) {
            DefaultWindowProc(FWindow, Message);
            return;
        }
        try {
            Timer();
        } catch (...) {
            if (Application)
                Application->HandleException(this);
        }
    });
    UpdateTimer();
}

TTimer::~TTimer()
{
    // Clearing FEnabled first makes UpdateTimer only kill the timer, so no new period is set on a
    // window that is about to go.
    FEnabled = false;
    UpdateTimer();
    DeallocateHWnd(FWindow);
}

void TTimer::UpdateTimer()
{
    KillTimer(FWindow, TimerId);
    if (FEnabled && FInterval != 0 && !SetTimer(FWindow, TimerId, FInterval, nullptr))
        RaiseLastOSError("SetTimer");
}

void TTimer::SetEnabled(bool Value)
{
    if (Value != FEnabled) {
        FEnabled = Value;
        UpdateTimer();
    }
}

void TTimer::SetInterval(unsigned Value)
{
    if (Value != FInterval) {
        FInterval = Value;
        UpdateTimer();
    }
}

void TTimer::Timer()
{
    if (OnTimer)
        OnTimer(this);
}

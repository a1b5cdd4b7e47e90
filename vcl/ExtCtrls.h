// TTimer: OnTimer every Interval milliseconds while Enabled, driven by WM_TIMER on a hidden
// utility window of the timer's own, so ticks arrive while the thread dispatches messages.
#pragma once

#include <windows.h>

#include "Classes.h"

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    // A change stops the running period and starts a new one from now.
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    // 0 stops the ticks; a change starts a new period from now.
    void SetInterval(unsigned Value);

    // Raised at each tick; an exception leaving it goes to Application->HandleException.
    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    void UpdateTimer();

    bool FEnabled = true;
    unsigned FInterval = 1000;
    HWND FWindow = nullptr;
};

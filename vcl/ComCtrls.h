// Common controls: TProgressBar (msctls_progress32).
#pragma once

#include "Controls.h"

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetMin(int Value);
    void SetMax(int Value);
    // The bar shows Position clamped to Min..Max; Position keeps what was set.
    int Position() const { return FPosition; }
    void SetPosition(int Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;

private:
    void UpdateRange();

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
};

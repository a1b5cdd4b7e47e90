// TBevelMemo: a memo whose border is a bevel instead of a line; bkSoft gives the soft lowered
// edge of a read-only text panel.
#pragma once

#include "StdCtrls.h"

enum TBevelKind { bkNone, bkSoft };

class TBevelMemo : public TMemo {
public:
    using TMemo::TMemo;
    TBevelKind BevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind Value) { FBevelKind = Value; }

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TMemo::CreateParams(Params);
        if (FBevelKind == bkSoft)
            Params.ExStyle |= WS_EX_STATICEDGE;
    }

private:
    TBevelKind FBevelKind = bkNone;
};

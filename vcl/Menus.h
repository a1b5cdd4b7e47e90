// Popup menus: a list of items shown at a screen point with TrackPopupMenu.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Classes.h"

struct TMenuItem {
    std::wstring Caption;  // "-" for a separator line
    bool Enabled = true;
    bool Checked = false;
    TNotifyEvent OnClick;  // Sender: the popup menu
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

    std::vector<TMenuItem> Items;
    // Raised when the menu is about to open, before it is shown.
    TNotifyEvent OnPopup;
    // The component that asked for the menu last.
    TComponent* PopupComponent = nullptr;

    // Show the menu at the screen point (X, Y) and run the chosen item's OnClick. Modal: it
    // returns once the menu is closed.
    virtual void Popup(int X, int Y);
};

/*
 * Builds a native popup menu from Items on each call, shows it modally and runs the chosen item's
 * OnClick. Command identifiers are item index plus one, because TrackPopupMenu with TPM_RETURNCMD
 * returns 0 when nothing is chosen.
 */
#include "Menus.h"

#include "Messages.h"
#include "WinUtils.h"

void TPopupMenu::Popup(int X, int Y)
{
    // OnPopup runs before Items is read, so it can fill or change the list; an empty list shows
    // nothing.
    if (OnPopup)
        OnPopup(this);
    if (Items.empty())
        return;
    HMENU Menu = CreatePopupMenu();
    if (!Menu)
        RaiseLastOSError("CreatePopupMenu");
    HWND Owner = nullptr;
    try {
        for (size_t I = 0; I < Items.size(); ++I) {
            const TMenuItem& Item = Items[I];
            if (Item.Caption == L"-") {
                AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            UINT Flags = MF_STRING;
            if (!Item.Enabled)
                Flags |= MF_GRAYED;
            if (Item.Checked)
                Flags |= MF_CHECKED;
            AppendMenuW(Menu, Flags, I + 1, Item.Caption.c_str());
        }
        // TrackPopupMenu needs a window of this thread to own the menu.
        Owner = AllocateHWnd([&Owner](TMessage& M) { DefaultWindowProc(Owner, M); });
        // The owner is brought to the foreground so the menu closes when the user clicks outside
        // it.
        SetForegroundWindow(Owner);
        const UINT Chosen = static_cast<UINT>(
            TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, X, Y, 0, Owner, nullptr));
        DestroyMenu(Menu);
        Menu = nullptr;
        DeallocateHWnd(Owner);
        Owner = nullptr;
        // The handler runs only after the menu and window are destroyed; the range check rejects 0
        // from a dismissed menu.
        if (Chosen >= 1 && Chosen <= Items.size() && Items[Chosen - 1].OnClick)
            Items[Chosen - 1].OnClick(this);
    } catch (...) {
        if (Menu)
            DestroyMenu(Menu);
        if (Owner)
            DeallocateHWnd(Owner);
        throw;
    }
}

// TShockwaveFlash: the Shockwave Flash control on a form, over its dual interface
// IShockwaveFlash (fetched from the instance on first use). A failed call raises EOleSysError
// whose message names the call ("IShockwaveFlash.GetVariable failed: 0x80004005").
#pragma once

#include <string>

#include "FlashInterface.h"
#include "OleCtrls.h"

class TShockwaveFlash : public TOleControl {
public:
    // Creates the control instance (class flashcom::CLSID_ShockwaveFlash); raises EOleSysError
    // naming the class id when it cannot be created (not registered).
    explicit TShockwaveFlash(TComponent* AOwner);

    void Play();
    void LoadMovie(int Layer, const std::wstring& Url);
    void SetVariable(const std::wstring& Name, const std::wstring& Value);
    std::wstring GetVariable(const std::wstring& Name);

    // Properties through IDispatch, by dispid (EmbedMovie 139, Menu 135).
    bool EmbedMovie();
    void SetEmbedMovie(bool Value);
    bool Menu();
    void SetMenu(bool Value);

    flashcom::IShockwaveFlash* ControlInterface();

protected:
    // For derived classes, which create the control themselves (CreateControl) so that their
    // InitControlInterface is the one called.
    TShockwaveFlash(TComponent* AOwner, TDeferCreate);

private:
    bool BoolProperty(DISPID Id, const char* Name);
    void SetBoolProperty(DISPID Id, const char* Name, bool Value);

    Microsoft::WRL::ComPtr<flashcom::IShockwaveFlash> FIntf;
};

/*
 * Wraps the Shockwave Flash control's IShockwaveFlash interface. Each call passes through
 * ControlInterface, which queries the instance once and caches the pointer in FIntf. TBStr carries
 * strings to and from the interface as BSTRs. The Boolean properties go through IDispatch by
 * dispid and are coerced to VT_BOOL when read.
 */
#include "ShockwaveFlashObjects_TLB.h"

namespace {

// A BSTR owned for one scope.
class TBStr {
public:
    TBStr() = default;
    explicit TBStr(const std::wstring& Text) : FValue(SysAllocStringLen(Text.data(), static_cast<UINT>(Text.size())))
    {
        // A null result from SysAllocStringLen means the allocation failed.
        if (!FValue)
            throw EOleSysError("Out of memory for a string of " + std::to_string(Text.size()) + " characters",
                               E_OUTOFMEMORY);
    }
    ~TBStr() { SysFreeString(FValue); }
    TBStr(const TBStr&) = delete;
    TBStr& operator=(const TBStr&) = delete;

    BSTR Get() const { return FValue; }
    // Frees any held string first and hands the callee a null slot, so the string it returns is
    // not written over a live one.
    BSTR* Out()
    {
        SysFreeString(FValue);
        FValue = nullptr;
        return &FValue;
    }
    // SysStringLen keeps embedded nulls; a null BSTR reads as an empty string.
    std::wstring Text() const { return FValue ? std::wstring(FValue, SysStringLen(FValue)) : std::wstring(); }

private:
    BSTR FValue = nullptr;
};

std::string Call(const char* Method) { return std::string("IShockwaveFlash.") + Method; }

}  // namespace

TShockwaveFlash::TShockwaveFlash(TComponent* AOwner) : TOleControl(AOwner, flashcom::CLSID_ShockwaveFlash)
{
    CreateControl();
}

TShockwaveFlash::TShockwaveFlash(TComponent* AOwner, TDeferCreate)
    : TOleControl(AOwner, flashcom::CLSID_ShockwaveFlash)
{
}

flashcom::IShockwaveFlash* TShockwaveFlash::ControlInterface()
{
    if (!FIntf) {
        // Without an instance there is nothing to query, so the failure is raised as E_POINTER
        // under the same call name.
        if (!OleObject())
            throw EOleSysError(OleErrorText(Call("QueryInterface"), E_POINTER), E_POINTER);
        OleCheck(OleObject()->QueryInterface(flashcom::IID_IShockwaveFlash, reinterpret_cast<void**>(FIntf.GetAddressOf())),
                 Call("QueryInterface"));
    }
    return FIntf.Get();
}

void TShockwaveFlash::Play() { OleCheck(ControlInterface()->Play(), Call("Play")); }

void TShockwaveFlash::LoadMovie(int Layer, const std::wstring& Url)
{
    TBStr Path(Url);
    OleCheck(ControlInterface()->LoadMovie(Layer, Path.Get()), Call("LoadMovie"));
}

void TShockwaveFlash::SetVariable(const std::wstring& Name, const std::wstring& Value)
{
    TBStr N(Name), V(Value);
    OleCheck(ControlInterface()->SetVariable(N.Get(), V.Get()), Call("SetVariable"));
}

std::wstring TShockwaveFlash::GetVariable(const std::wstring& Name)
{
    TBStr N(Name), Result;
    OleCheck(ControlInterface()->GetVariable(N.Get(), Result.Out()), Call("GetVariable"));
    return Result.Text();
}

bool TShockwaveFlash::BoolProperty(DISPID Id, const char* Name)
{
    VARIANT Value;
    VariantInit(&Value);
    GetDispatchProperty(Id, Value, std::string("ShockwaveFlash.") + Name + " (get)");
    VARIANT AsBool;
    VariantInit(&AsBool);
    // Any variant type the property returns is coerced to Boolean. Value is cleared before
    // OleCheck, so a failed coercion does not leak it.
    const HRESULT Converted = VariantChangeType(&AsBool, &Value, 0, VT_BOOL);
    VariantClear(&Value);
    OleCheck(Converted, std::string("ShockwaveFlash.") + Name + " (get, as Boolean)");
    return AsBool.boolVal != VARIANT_FALSE;
}

void TShockwaveFlash::SetBoolProperty(DISPID Id, const char* Name, bool Value)
{
    VARIANT V;
    VariantInit(&V);
    V.vt = VT_BOOL;
    V.boolVal = Value ? VARIANT_TRUE : VARIANT_FALSE;
    SetDispatchProperty(Id, V, std::string("ShockwaveFlash.") + Name + " (put)");
}

bool TShockwaveFlash::EmbedMovie() { return BoolProperty(flashcom::dispid::EmbedMovie, "EmbedMovie"); }

void TShockwaveFlash::SetEmbedMovie(bool Value) { SetBoolProperty(flashcom::dispid::EmbedMovie, "EmbedMovie", Value); }

bool TShockwaveFlash::Menu() { return BoolProperty(flashcom::dispid::Menu, "Menu"); }

void TShockwaveFlash::SetMenu(bool Value) { SetBoolProperty(flashcom::dispid::Menu, "Menu", Value); }

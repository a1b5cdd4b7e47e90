// Flash85.ocx through its type library, as a development tool imports it to generate its control
// class: the library the file carries describes the class, every method and property of
// IShockwaveFlash with its name, dispid, vtable slot and types, and the event interface; and a
// host that knows only names calls the control through IDispatch alone.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "FlashInterface.h"
#include "WinTest.h"

namespace {

using namespace wintest;

// The type library is read from this file itself, not through the registry.
const std::wstring Ocx = WindowsPath(OCX_FILE);

// The order matters: Kind indexes the Want array of invoke kinds in the member test.
enum Kind { Method, Get, Put };

// A member of IShockwaveFlash: name, dispid, kind, vtable slot, parameter types (the result, an
// [out, retval] pointer, last).
struct Member {
    const wchar_t* Name;
    DISPID Id;
    Kind Is;
    int Slot;
    std::vector<VARTYPE> Params;
};

// Short names for the VARTYPEs used in the table below.
const VARTYPE I4 = VT_I4, Int = VT_INT, Bool = VT_BOOL, Str = VT_BSTR;
VARTYPE Out(VARTYPE T) { return VARTYPE(T | 0x8000); }  // marks a pointer to T

// Listed in GetFuncDesc index order; the first slot is 7 because a dual interface's vtable begins
// with the three IUnknown and four IDispatch methods, so on a 64-bit build ReadyState sits at byte
// offset 7 x 8 = 56.
const std::vector<Member> Members = {
    {L"ReadyState", -525, Get, 7, {Out(I4)}},       {L"TotalFrames", 124, Get, 8, {Out(I4)}},
    {L"Playing", 125, Get, 9, {Out(Bool)}},         {L"Playing", 125, Put, 10, {Bool}},
    {L"Quality", 105, Get, 11, {Out(Int)}},         {L"Quality", 105, Put, 12, {Int}},
    {L"ScaleMode", 120, Get, 13, {Out(Int)}},       {L"ScaleMode", 120, Put, 14, {Int}},
    {L"AlignMode", 121, Get, 15, {Out(Int)}},       {L"AlignMode", 121, Put, 16, {Int}},
    {L"BackgroundColor", 123, Get, 17, {Out(I4)}},  {L"BackgroundColor", 123, Put, 18, {I4}},
    {L"Loop", 106, Get, 19, {Out(Bool)}},           {L"Loop", 106, Put, 20, {Bool}},
    {L"Movie", 102, Get, 21, {Out(Str)}},           {L"Movie", 102, Put, 22, {Str}},
    {L"FrameNum", 107, Get, 23, {Out(I4)}},         {L"FrameNum", 107, Put, 24, {I4}},
    {L"SetZoomRect", 109, Method, 25, {I4, I4, I4, I4}},
    {L"Zoom", 118, Method, 26, {Int}},              {L"Pan", 119, Method, 27, {I4, I4, Int}},
    {L"Play", 112, Method, 28, {}},                 {L"Stop", 113, Method, 29, {}},
    {L"Back", 114, Method, 30, {}},                 {L"Forward", 115, Method, 31, {}},
    {L"Rewind", 116, Method, 32, {}},               {L"StopPlay", 126, Method, 33, {}},
    {L"GotoFrame", 127, Method, 34, {I4}},          {L"CurrentFrame", 128, Method, 35, {Out(I4)}},
    {L"IsPlaying", 129, Method, 36, {Out(Bool)}},   {L"PercentLoaded", 130, Method, 37, {Out(I4)}},
    {L"FrameLoaded", 131, Method, 38, {I4, Out(Bool)}},
    {L"FlashVersion", 132, Method, 39, {Out(I4)}},
    {L"WMode", 133, Get, 40, {Out(Str)}},           {L"WMode", 133, Put, 41, {Str}},
    {L"SAlign", 134, Get, 42, {Out(Str)}},          {L"SAlign", 134, Put, 43, {Str}},
    {L"Menu", 135, Get, 44, {Out(Bool)}},           {L"Menu", 135, Put, 45, {Bool}},
    {L"Base", 136, Get, 46, {Out(Str)}},            {L"Base", 136, Put, 47, {Str}},
    {L"Scale", 137, Get, 48, {Out(Str)}},           {L"Scale", 137, Put, 49, {Str}},
    {L"DeviceFont", 138, Get, 50, {Out(Bool)}},     {L"DeviceFont", 138, Put, 51, {Bool}},
    {L"EmbedMovie", 139, Get, 52, {Out(Bool)}},     {L"EmbedMovie", 139, Put, 53, {Bool}},
    {L"BGColor", 140, Get, 54, {Out(Str)}},         {L"BGColor", 140, Put, 55, {Str}},
    {L"Quality2", 141, Get, 56, {Out(Str)}},        {L"Quality2", 141, Put, 57, {Str}},
    {L"LoadMovie", 142, Method, 58, {Int, Str}},    {L"TGotoFrame", 143, Method, 59, {Str, I4}},
    {L"TGotoLabel", 144, Method, 60, {Str, Str}},   {L"TCurrentFrame", 145, Method, 61, {Str, Out(I4)}},
    {L"TCurrentLabel", 146, Method, 62, {Str, Out(Str)}},
    {L"TPlay", 147, Method, 63, {Str}},             {L"TStopPlay", 148, Method, 64, {Str}},
    {L"SetVariable", 151, Method, 65, {Str, Str}},  {L"GetVariable", 152, Method, 66, {Str, Out(Str)}},
};

// Unwraps one level of VT_PTR and marks it with the same bit as Out, so a BSTR* parameter compares
// equal to Out(Str).
VARTYPE TypeOf(const TYPEDESC& T)
{
    return T.vt == VT_PTR ? Out(T.lptdesc->vt) : T.vt;
}

// Returns an empty string when the member has no documentation, and frees the BSTR it receives.
std::wstring NameOf(ITypeInfo* Info, MEMBERID Id)
{
    BSTR Name = nullptr;
    if (FAILED(Info->GetDocumentation(Id, &Name, nullptr, nullptr, nullptr)))
        return L"";
    std::wstring S = Name ? Name : L"";
    SysFreeString(Name);
    return S;
}

class TypeLibrary : public ::testing::Test {
protected:
    // REGKIND_NONE loads the library from the file without registering it; the apartment member is
    // built before SetUp and outlives TearDown's release.
    void SetUp() override { ASSERT_HRESULT_SUCCEEDED(LoadTypeLibEx(Ocx.c_str(), REGKIND_NONE, &Library)); }
    void TearDown() override
    {
        if (Library)
            Library->Release();
    }
    ComApartment Apartment;
    ITypeLib* Library = nullptr;
};

TEST_F(TypeLibrary, DescribesTheClassAndItsInterfaces)
{
    TLIBATTR* Attr = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Library->GetLibAttr(&Attr));
    EXPECT_TRUE(IsEqualGUID(Attr->guid, flashcom::LIBID_ShockwaveFlashObjects));
    EXPECT_EQ(Attr->wMajorVerNum, 1);
    EXPECT_EQ(Attr->wMinorVerNum, 0);
    Library->ReleaseTLibAttr(Attr);

    ITypeInfo* Class = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Library->GetTypeInfoOfGuid(flashcom::CLSID_ShockwaveFlash, &Class));
    TYPEATTR* CA = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Class->GetTypeAttr(&CA));
    EXPECT_EQ(CA->typekind, TKIND_COCLASS);
    // Exactly two implemented types, so the loop below can index Impl by i.
    ASSERT_EQ(CA->cImplTypes, 2);
    Class->ReleaseTypeAttr(CA);
    // The default interface and the default source, by their ids.
    const struct {
        int Flags;
        const IID* Iid;
    } Impl[] = {{IMPLTYPEFLAG_FDEFAULT, &flashcom::IID_IShockwaveFlash},
                {IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, &flashcom::DIID_ShockwaveFlashEvents}};
    for (UINT i = 0; i < 2; ++i) {
        INT Flags = 0;
        ASSERT_HRESULT_SUCCEEDED(Class->GetImplTypeFlags(i, &Flags));
        EXPECT_EQ(Flags, Impl[i].Flags) << i;
        HREFTYPE Ref = 0;
        ITypeInfo* Interface = nullptr;
        ASSERT_HRESULT_SUCCEEDED(Class->GetRefTypeOfImplType(i, &Ref));
        ASSERT_HRESULT_SUCCEEDED(Class->GetRefTypeInfo(Ref, &Interface));
        TYPEATTR* IA = nullptr;
        ASSERT_HRESULT_SUCCEEDED(Interface->GetTypeAttr(&IA));
        EXPECT_TRUE(IsEqualGUID(IA->guid, *Impl[i].Iid)) << i;
        Interface->ReleaseTypeAttr(IA);
        Interface->Release();
    }
    Class->Release();

    // The events a host may sink, by name and dispid.
    ITypeInfo* Events = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Library->GetTypeInfoOfGuid(flashcom::DIID_ShockwaveFlashEvents, &Events));
    const struct {
        const wchar_t* Name;
        DISPID Id;
    } Fired[] = {{L"OnReadyStateChange", -609}, {L"OnProgress", 1958}, {L"FSCommand", 150}, {L"FlashCall", 197}};
    for (const auto& E : Fired)
        EXPECT_EQ(NameOf(Events, E.Id), E.Name);
    Events->Release();
}

TEST_F(TypeLibrary, DescribesEveryMemberWithItsDispidSlotAndTypes)
{
    // A dual interface: its dispatch description, and through it the vtable interface.
    ITypeInfo* Dispatch = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Library->GetTypeInfoOfGuid(flashcom::IID_IShockwaveFlash, &Dispatch));
    TYPEATTR* A = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Dispatch->GetTypeAttr(&A));
    EXPECT_EQ(A->typekind, TKIND_DISPATCH);
    EXPECT_TRUE(A->wTypeFlags & TYPEFLAG_FDUAL);
    Dispatch->ReleaseTypeAttr(A);
    HREFTYPE Ref = 0;
    ITypeInfo* Info = nullptr;
    // Index -1 on a dual dispinterface gives the vtable interface behind it, which is where slots
    // and parameter types are described.
    ASSERT_HRESULT_SUCCEEDED(Dispatch->GetRefTypeOfImplType(-1, &Ref));
    ASSERT_HRESULT_SUCCEEDED(Dispatch->GetRefTypeInfo(Ref, &Info));
    Dispatch->Release();
    ASSERT_HRESULT_SUCCEEDED(Info->GetTypeAttr(&A));
    EXPECT_EQ(A->typekind, TKIND_INTERFACE);
    EXPECT_TRUE(A->wTypeFlags & TYPEFLAG_FDUAL);
    // A member added to or removed from the interface fails here, before any of the per-member
    // checks.
    ASSERT_EQ(A->cFuncs, Members.size());
    // The vtable size must match the slot count the header declares, in pointers.
    EXPECT_EQ(A->cbSizeVft, flashcom::slot::Count * sizeof(void*));
    Info->ReleaseTypeAttr(A);
    for (UINT i = 0; i < Members.size(); ++i) {
        const Member& M = Members[i];
        SCOPED_TRACE(std::to_string(i));
        FUNCDESC* F = nullptr;
        ASSERT_HRESULT_SUCCEEDED(Info->GetFuncDesc(i, &F));
        EXPECT_EQ(NameOf(Info, F->memid), M.Name);
        EXPECT_EQ(F->memid, M.Id);
        const INVOKEKIND Want[] = {INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT};
        EXPECT_EQ(F->invkind, Want[M.Is]);
        // oVft is a byte offset, so the slot is multiplied by the pointer size.
        EXPECT_EQ(F->oVft, M.Slot * short(sizeof(void*)));
        // Every member returns HRESULT; a result value appears as the last [out, retval]
        // parameter, not as the return type.
        EXPECT_EQ(F->elemdescFunc.tdesc.vt, VT_HRESULT);
        ASSERT_EQ(size_t(F->cParams), M.Params.size());
        for (SHORT p = 0; p < F->cParams; ++p)
            EXPECT_EQ(TypeOf(F->lprgelemdescParam[p].tdesc), M.Params[p]) << "parameter " << p;
        Info->ReleaseFuncDesc(F);
    }
    Info->Release();
    // Ties the header's slot constants to the table at compile time for a few members.
    static_assert(flashcom::slot::Play == 28 && flashcom::slot::LoadMovie == 58 &&
                  flashcom::slot::SetVariable == 65 && flashcom::slot::GetVariable == 66);
}

// A host that knows the control by its names only: created for IDispatch, each member found with
// GetIDsOfNames, called with Invoke.
TEST(ByName, AHostCallsTheControlThroughIDispatchAlone)
{
    ComApartment Apartment;
    IDispatch* D = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(flashcom::CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IDispatch, reinterpret_cast<void**>(&D)));
    UINT Count = 0;
    ASSERT_HRESULT_SUCCEEDED(D->GetTypeInfoCount(&Count));
    // The control gives exactly one type description, and it must be the dual interface.
    EXPECT_EQ(Count, 1u);
    ITypeInfo* Info = nullptr;
    ASSERT_HRESULT_SUCCEEDED(D->GetTypeInfo(0, 0, &Info));
    TYPEATTR* A = nullptr;
    ASSERT_HRESULT_SUCCEEDED(Info->GetTypeAttr(&A));
    EXPECT_TRUE(IsEqualGUID(A->guid, flashcom::IID_IShockwaveFlash));
    Info->ReleaseTypeAttr(A);
    Info->Release();

    auto Id = [&](const wchar_t* Name) {
        LPOLESTR N = const_cast<LPOLESTR>(Name);
        DISPID I = DISPID_UNKNOWN;
        // Each name is resolved anew for every call; a name that does not resolve fails the test,
        // and DISPID_UNKNOWN is returned.
        EXPECT_EQ(D->GetIDsOfNames(IID_NULL, &N, 1, 0, &I), S_OK) << Name;
        return I;
    };
    auto Call = [&](const wchar_t* Name, WORD Flags, std::vector<VARIANT> Args, VARIANT* Result) {
        DISPID Put = DISPID_PROPERTYPUT;
        // A property put needs the single named argument DISPID_PROPERTYPUT; methods and gets pass
        // no named arguments.
        DISPPARAMS P{Args.data(), Flags == DISPATCH_PROPERTYPUT ? &Put : nullptr, UINT(Args.size()),
                     Flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        const HRESULT Hr = D->Invoke(Id(Name), IID_NULL, 0, Flags, &P, Result, nullptr, nullptr);
        // Args is the function's own copy, so clearing it frees the BSTRs that Text allocated once
        // the call is done.
        for (VARIANT& V : Args)
            VariantClear(&V);
        return Hr;
    };
    auto Text = [](const wchar_t* S) {
        VARIANT V;
        V.vt = VT_BSTR;
        V.bstrVal = SysAllocString(S);
        return V;
    };

    // Arguments go last first.
    VARIANT Layer;
    Layer.vt = VT_I4;
    Layer.lVal = 0;
    ASSERT_EQ(Call(L"LoadMovie", DISPATCH_METHOD, {Text(WindowsPath(SOURCE_DIR "/osd/resources/ovixosd.swf").c_str()), Layer},
                   nullptr), S_OK);
    // Because arguments go in reverse, this sets the variable osdstr to the value 字幕.
    EXPECT_EQ(Call(L"SetVariable", DISPATCH_METHOD, {Text(L"字幕"), Text(L"osdstr")}, nullptr), S_OK);
    VARIANT R;
    VariantInit(&R);
    // The value read back must come out as the same Unicode text, carried in a BSTR.
    ASSERT_EQ(Call(L"GetVariable", DISPATCH_METHOD, {Text(L"osdstr")}, &R), S_OK);
    ASSERT_EQ(R.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(R.bstrVal), L"字幕");
    VariantClear(&R);

    VARIANT Off;
    Off.vt = VT_BOOL;
    Off.boolVal = VARIANT_FALSE;
    EXPECT_EQ(Call(L"Menu", DISPATCH_PROPERTYPUT, {Off}, nullptr), S_OK);
    ASSERT_EQ(Call(L"Menu", DISPATCH_PROPERTYGET, {}, &R), S_OK);
    EXPECT_EQ(R.vt, VT_BOOL);
    EXPECT_EQ(R.boolVal, VARIANT_FALSE);
    // Both flags are set, so the dispatch may treat FlashVersion as a method or as a property get.
    ASSERT_EQ(Call(L"FlashVersion", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &R), S_OK);
    EXPECT_EQ(R.vt, VT_I4);
    EXPECT_EQ(Call(L"Play", DISPATCH_METHOD, {}, nullptr), S_OK);
    // Released last, after the calls that return nothing and the ones whose results were cleared.
    D->Release();
}

}  // namespace

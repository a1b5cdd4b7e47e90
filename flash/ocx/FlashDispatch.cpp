// IDispatch of IShockwaveFlash through the type library the module carries (resource 1 of type
// TYPELIB): names to dispids and calls by dispid are the type information's, which converts the
// arguments and calls the vtable method the library describes.
#include <string>

#include "ComServer.h"
#include "FlashControl.h"

namespace flashocx {

HRESULT FlashControl::TypeInfo(ITypeInfo** Info)
{
    *Info = nullptr;
    if (!FTypeInfo) {
        const std::wstring Path = com::ModulePath(ModuleInstance());
        if (Path.empty())
            return HRESULT_FROM_WIN32(GetLastError());
        ITypeLib* Library = nullptr;
        HRESULT Hr = LoadTypeLibEx(Path.c_str(), REGKIND_NONE, &Library);
        if (FAILED(Hr))
            return Hr;
        // The library describes the dual interface by its dispatch side; calls go through the
        // vtable side it refers to.
        ITypeInfo* Dispatch = nullptr;
        Hr = Library->GetTypeInfoOfGuid(flashcom::IID_IShockwaveFlash, &Dispatch);
        Library->Release();
        if (FAILED(Hr))
            return Hr;
        HREFTYPE Vtable = 0;
        Hr = Dispatch->GetRefTypeOfImplType(-1, &Vtable);
        if (SUCCEEDED(Hr))
            Hr = Dispatch->GetRefTypeInfo(Vtable, &FTypeInfo);
        Dispatch->Release();
        if (FAILED(Hr))
            return Hr;
    }
    FTypeInfo->AddRef();
    *Info = FTypeInfo;
    return S_OK;
}

STDMETHODIMP FlashControl::GetTypeInfoCount(UINT* Count)
{
    if (!Count)
        return E_POINTER;
    *Count = 1;
    return S_OK;
}

STDMETHODIMP FlashControl::GetTypeInfo(UINT Index, LCID, ITypeInfo** Info)
{
    if (!Info)
        return E_POINTER;
    *Info = nullptr;
    if (Index != 0)
        return DISP_E_BADINDEX;
    return TypeInfo(Info);
}

STDMETHODIMP FlashControl::GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID, DISPID* Ids)
{
    if (Iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!Names || !Ids)
        return E_POINTER;
    ITypeInfo* Info = nullptr;
    const HRESULT Hr = TypeInfo(&Info);
    if (FAILED(Hr))
        return Hr;
    const HRESULT Result = Info->GetIDsOfNames(Names, Count, Ids);
    Info->Release();
    return Result;
}

namespace {

// The first argument in Params (an index into rgvarg) that does not convert to the type of the
// parameter it stands for, as the member Id of kind Kind in Info declares it; Params->cArgs when
// every one converts.
UINT MismatchedArgument(ITypeInfo* Info, DISPID Id, INVOKEKIND Kind, const DISPPARAMS& Params)
{
    TYPEATTR* Attr = nullptr;
    if (FAILED(Info->GetTypeAttr(&Attr)))
        return Params.cArgs;
    const WORD Count = Attr->cFuncs;
    Info->ReleaseTypeAttr(Attr);
    UINT Found = Params.cArgs;
    for (WORD f = 0; f < Count && Found == Params.cArgs; ++f) {
        FUNCDESC* F = nullptr;
        if (FAILED(Info->GetFuncDesc(f, &F)))
            continue;
        if (F->memid == Id && F->invkind == Kind)
            for (UINT i = 0; i < Params.cArgs; ++i) {
                // A put's value is its last parameter; the others go last first.
                const UINT P = Kind == INVOKE_PROPERTYPUT && i == 0 ? F->cParams - 1 : Params.cArgs - 1 - i;
                if (P >= UINT(F->cParams))
                    continue;
                VARIANT Converted;
                VariantInit(&Converted);
                const HRESULT Hr = VariantChangeType(&Converted, &Params.rgvarg[i], 0,
                                                     F->lprgelemdescParam[P].tdesc.vt);
                VariantClear(&Converted);
                if (FAILED(Hr)) {
                    Found = i;
                    break;
                }
            }
        Info->ReleaseFuncDesc(F);
    }
    return Found;
}

}  // namespace

STDMETHODIMP FlashControl::Invoke(DISPID Id, REFIID Iid, LCID, WORD Flags, DISPPARAMS* Params, VARIANT* Result,
                                  EXCEPINFO* Exception, UINT* ArgError)
{
    if (Iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!Params)
        return E_POINTER;
    // A put names its value DISPID_PROPERTYPUT.
    const bool Put = Flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (Put && (Params->cNamedArgs != 1 || !Params->rgdispidNamedArgs ||
                Params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
        return DISP_E_PARAMNOTOPTIONAL;
    ITypeInfo* Info = nullptr;
    const HRESULT Hr = TypeInfo(&Info);
    if (FAILED(Hr))
        return Hr;
    EXCEPINFO Own{};
    HRESULT Answer = Info->Invoke(static_cast<flashcom::IShockwaveFlash*>(this), Id, Flags, Params, Result,
                                  Exception ? Exception : &Own, ArgError);
    // The argument that does not convert, for a caller that asks.
    if (Answer == DISP_E_TYPEMISMATCH && ArgError) {
        const UINT Index = MismatchedArgument(Info, Id, Put ? INVOKE_PROPERTYPUT : INVOKE_FUNC, *Params);
        if (Index < Params->cArgs)
            *ArgError = Index;
    }
    Info->Release();
    // A caller without room for the exception gets the method's own failure.
    if (Answer == DISP_E_EXCEPTION && !Exception) {
        Answer = Own.scode ? Own.scode : E_FAIL;
        SysFreeString(Own.bstrSource);
        SysFreeString(Own.bstrDescription);
        SysFreeString(Own.bstrHelpFile);
    }
    return Answer;
}

}  // namespace flashocx

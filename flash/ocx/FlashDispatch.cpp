// IDispatch of IShockwaveFlash without a type library: names to dispids from a table, and
// Invoke by dispid, converting arguments with VariantChangeType and calling the vtable method.
#include <algorithm>
#include <array>
#include <cwctype>
#include <tuple>
#include <type_traits>
#include <utility>

#include "FlashControl.h"

namespace flashocx {

namespace {

using flashcom::IShockwaveFlash;

// Argument and result types of the interface's methods as variants.
template <class T>
struct Arg;
template <>
struct Arg<long> {
    static constexpr VARTYPE Type = VT_I4;
    static long From(const VARIANT& V) { return V.lVal; }
};
template <>
struct Arg<int> {
    static constexpr VARTYPE Type = VT_I4;
    static int From(const VARIANT& V) { return int(V.lVal); }
};
template <>
struct Arg<VARIANT_BOOL> {
    static constexpr VARTYPE Type = VT_BOOL;
    static VARIANT_BOOL From(const VARIANT& V) { return V.boolVal; }
};
template <>
struct Arg<BSTR> {
    static constexpr VARTYPE Type = VT_BSTR;
    static BSTR From(const VARIANT& V) { return V.bstrVal; }
};

template <class T>
struct Result;
template <>
struct Result<long*> {
    using Value = long;
    static void Into(VARIANT& V, long X) { V.vt = VT_I4, V.lVal = X; }
};
template <>
struct Result<int*> {
    using Value = int;
    static void Into(VARIANT& V, int X) { V.vt = VT_I4, V.lVal = X; }
};
template <>
struct Result<VARIANT_BOOL*> {
    using Value = VARIANT_BOOL;
    static void Into(VARIANT& V, VARIANT_BOOL X) { V.vt = VT_BOOL, V.boolVal = X; }
};
template <>
struct Result<BSTR*> {
    using Value = BSTR;
    static void Into(VARIANT& V, BSTR X) { V.vt = VT_BSTR, V.bstrVal = X; }
};

// Args: the caller's arguments in declaration order, already converted to the types the method
// takes. Out: the result, VT_EMPTY for methods without one.
using Thunk = HRESULT (*)(IShockwaveFlash& F, VARIANT* Args, VARIANT& Out);

// A method's last parameter is its result when it points at a value (a BSTR is an input).
template <class... A>
constexpr bool LastIsResult()
{
    if constexpr (sizeof...(A) == 0) {
        return false;
    } else {
        using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
        return std::is_pointer_v<Last> && !std::is_same_v<Last, BSTR>;
    }
}

template <class Sig>
struct Traits;
template <class... A>
struct Traits<HRESULT (STDMETHODCALLTYPE IShockwaveFlash::*)(A...)> {
    using Types = std::tuple<A...>;
    static constexpr size_t Count = sizeof...(A);
    static constexpr bool HasResult = LastIsResult<A...>();
    static constexpr size_t Inputs = HasResult ? Count - 1 : Count;
};

template <auto M, size_t... I>
HRESULT CallWith(IShockwaveFlash& F, VARIANT* Args, VARIANT& Out, std::index_sequence<I...>)
{
    using T = Traits<decltype(M)>;
    if constexpr (T::HasResult) {
        using R = Result<std::tuple_element_t<T::Count - 1, typename T::Types>>;
        typename R::Value Value{};
        const HRESULT Hr = (F.*M)(Arg<std::tuple_element_t<I, typename T::Types>>::From(Args[I])..., &Value);
        if (SUCCEEDED(Hr))
            R::Into(Out, Value);
        return Hr;
    } else {
        return (F.*M)(Arg<std::tuple_element_t<I, typename T::Types>>::From(Args[I])...);
    }
}

template <auto M>
HRESULT Call(IShockwaveFlash& F, VARIANT* Args, VARIANT& Out)
{
    return CallWith<M>(F, Args, Out, std::make_index_sequence<Traits<decltype(M)>::Inputs>{});
}

template <auto M, size_t... I>
constexpr std::array<VARTYPE, 4> InputTypes(std::index_sequence<I...>)
{
    using T = Traits<decltype(M)>;
    return {Arg<std::tuple_element_t<I, typename T::Types>>::Type...};
}

enum class Kind { Method, Get, Put };

struct Member {
    const wchar_t* Name;
    DISPID Id;
    Kind Is;
    Thunk Run;
    size_t Inputs;
    std::array<VARTYPE, 4> Types;
};

template <auto M>
constexpr Member Entry(const wchar_t* Name, DISPID Id, Kind Is)
{
    using T = Traits<decltype(M)>;
    static_assert(T::Inputs <= 4);
    return Member{Name, Id, Is, &Call<M>, T::Inputs, InputTypes<M>(std::make_index_sequence<T::Inputs>{})};
}

namespace d = flashcom::dispid;

#define FLASH_PROPERTY(Name)                                                                   \
    Entry<&IShockwaveFlash::get_##Name>(L## #Name, d::Name, Kind::Get),                        \
        Entry<&IShockwaveFlash::put_##Name>(L## #Name, d::Name, Kind::Put)
#define FLASH_GETTER(Name) Entry<&IShockwaveFlash::get_##Name>(L## #Name, d::Name, Kind::Get)
#define FLASH_METHOD(Name) Entry<&IShockwaveFlash::Name>(L## #Name, d::Name, Kind::Method)

const Member Members[] = {
    FLASH_GETTER(ReadyState), FLASH_GETTER(TotalFrames), FLASH_PROPERTY(Playing), FLASH_PROPERTY(Quality),
    FLASH_PROPERTY(ScaleMode), FLASH_PROPERTY(AlignMode), FLASH_PROPERTY(BackgroundColor), FLASH_PROPERTY(Loop),
    FLASH_PROPERTY(Movie), FLASH_PROPERTY(FrameNum), FLASH_METHOD(SetZoomRect), FLASH_METHOD(Zoom),
    FLASH_METHOD(Pan), FLASH_METHOD(Play), FLASH_METHOD(Stop), FLASH_METHOD(Back), FLASH_METHOD(Forward),
    FLASH_METHOD(Rewind), FLASH_METHOD(StopPlay), FLASH_METHOD(GotoFrame), FLASH_METHOD(CurrentFrame),
    FLASH_METHOD(IsPlaying), FLASH_METHOD(PercentLoaded), FLASH_METHOD(FrameLoaded), FLASH_METHOD(FlashVersion),
    FLASH_PROPERTY(WMode), FLASH_PROPERTY(SAlign), FLASH_PROPERTY(Menu), FLASH_PROPERTY(Base), FLASH_PROPERTY(Scale),
    FLASH_PROPERTY(DeviceFont), FLASH_PROPERTY(EmbedMovie), FLASH_PROPERTY(BGColor), FLASH_PROPERTY(Quality2),
    FLASH_METHOD(LoadMovie), FLASH_METHOD(TGotoFrame), FLASH_METHOD(TGotoLabel), FLASH_METHOD(TCurrentFrame),
    FLASH_METHOD(TCurrentLabel), FLASH_METHOD(TPlay), FLASH_METHOD(TStopPlay), FLASH_METHOD(SetVariable),
    FLASH_METHOD(GetVariable),
};

#undef FLASH_PROPERTY
#undef FLASH_GETTER
#undef FLASH_METHOD

bool SameName(const wchar_t* A, const wchar_t* B)
{
    for (; *A && *B; ++A, ++B)
        if (std::towlower(*A) != std::towlower(*B))
            return false;
    return !*A && !*B;
}

const Member* Find(DISPID Id, Kind Is)
{
    for (const Member& M : Members)
        if (M.Id == Id && M.Is == Is)
            return &M;
    return nullptr;
}

// The member Invoke's flags ask for: a put, else a method, else a property read (callers often
// pass DISPATCH_METHOD | DISPATCH_PROPERTYGET).
const Member* Choose(DISPID Id, WORD Flags)
{
    if (Flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return Find(Id, Kind::Put);
    if (Flags & DISPATCH_METHOD)
        if (const Member* M = Find(Id, Kind::Method))
            return M;
    if (Flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))
        return Find(Id, Kind::Get);
    return nullptr;
}

}  // namespace

STDMETHODIMP FlashControl::GetTypeInfoCount(UINT* Count)
{
    if (!Count)
        return E_POINTER;
    *Count = 0;
    return S_OK;
}

STDMETHODIMP FlashControl::GetTypeInfo(UINT, LCID, ITypeInfo** Info)
{
    if (Info)
        *Info = nullptr;
    return DISP_E_BADINDEX;
}

STDMETHODIMP FlashControl::GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID, DISPID* Ids)
{
    if (Iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!Names || !Ids)
        return E_POINTER;
    if (Count == 0)
        return S_OK;
    HRESULT Hr = S_OK;
    Ids[0] = DISPID_UNKNOWN;
    if (Names[0])
        for (const Member& M : Members)
            if (SameName(M.Name, Names[0])) {
                Ids[0] = M.Id;
                break;
            }
    if (Ids[0] == DISPID_UNKNOWN)
        Hr = DISP_E_UNKNOWNNAME;
    // Arguments by name are not known.
    for (UINT I = 1; I < Count; ++I) {
        Ids[I] = DISPID_UNKNOWN;
        Hr = DISP_E_UNKNOWNNAME;
    }
    return Hr;
}

STDMETHODIMP FlashControl::Invoke(DISPID Id, REFIID Iid, LCID, WORD Flags, DISPPARAMS* Params, VARIANT* ResultOut,
                                  EXCEPINFO* Exception, UINT* ArgError)
{
    if (Iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!Params)
        return E_POINTER;
    const Member* M = Choose(Id, Flags);
    if (!M)
        return DISP_E_MEMBERNOTFOUND;
    // A put names its value DISPID_PROPERTYPUT; no other argument goes by name.
    if (M->Is == Kind::Put) {
        if (Params->cNamedArgs != 1 || !Params->rgdispidNamedArgs ||
            Params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
    } else if (Params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    if (Params->cArgs != M->Inputs)
        return DISP_E_BADPARAMCOUNT;
    if (Params->cArgs && !Params->rgvarg)
        return E_POINTER;

    return Guarded([&]() -> HRESULT {
        // rgvarg holds the arguments last first.
        VARIANT Args[4];
        for (VARIANT& A : Args)
            VariantInit(&A);
        auto Clear = [&] {
            for (VARIANT& A : Args)
                VariantClear(&A);
        };
        for (size_t I = 0; I < M->Inputs; ++I) {
            VARIANT* From = &Params->rgvarg[M->Inputs - 1 - I];
            if (FAILED(VariantChangeType(&Args[I], From, 0, M->Types[I]))) {
                Clear();
                if (ArgError)
                    *ArgError = UINT(M->Inputs - 1 - I);
                return DISP_E_TYPEMISMATCH;
            }
        }
        VARIANT Value;
        VariantInit(&Value);
        const HRESULT Hr = M->Run(*this, Args, Value);
        Clear();
        if (FAILED(Hr)) {
            if (!Exception)
                return Hr;
            *Exception = EXCEPINFO{};
            Exception->scode = Hr;
            Exception->bstrSource = SysAllocString(L"ShockwaveFlash.ShockwaveFlash");
            Exception->bstrDescription = SysAllocString(M->Name);
            return DISP_E_EXCEPTION;
        }
        if (ResultOut) {
            VariantInit(ResultOut);
            *ResultOut = Value;
        } else {
            VariantClear(&Value);
        }
        return S_OK;
    });
}

}  // namespace flashocx

// ASSetNative and ASSetNativeAccessor, which put numbered built-ins (those ASnative gives out) on
// an object by name, and the numbering of the built-ins' methods and accessors.
//
// The names are a comma-separated list, each taking the next number from the first one given
// (empty names take theirs too). A name may start with the SWF version it needs: 6, 7, 8, 9 or 10
// (1 for any), which hides it from older movies.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

// A name of the list: the version prefix read off as flags.
struct NativeName {
    std::string Name;
    uint16_t Flags = 0;
};

NativeName ReadName(std::string_view S)
{
    NativeName N;
    if (S.substr(0, 2) == "10") {
        N.Flags = PropFlag::OnlySwf10Up;
        S.remove_prefix(2);
    } else if (!S.empty() && S[0] >= '6' && S[0] <= '9') {
        static constexpr uint16_t Versions[] = {PropFlag::OnlySwf6Up, PropFlag::OnlySwf7Up, PropFlag::OnlySwf8Up,
                                                PropFlag::OnlySwf9Up};
        N.Flags = Versions[S[0] - '6'];
        S.remove_prefix(1);
    } else if (!S.empty() && S[0] == '1') {
        S.remove_prefix(1);
    }
    N.Name = std::string(S);
    return N;
}

// Each name of List with its number, from First on, Step apart.
template <class F>
void EachName(std::string_view List, int32_t First, int32_t Step, F Each)
{
    int64_t Index = First;
    for (size_t Start = 0; Start <= List.size(); Index += Step) {
        size_t Comma = List.find(',', Start);
        if (Comma == std::string_view::npos)
            Comma = List.size();
        NativeName N = ReadName(List.substr(Start, Comma - Start));
        if (!N.Name.empty())
            Each(N, int32_t(Index));
        Start = Comma + 1;
    }
}

// ASSetNative(object, category, names[, first]): each name becomes a property holding the
// built-in of its number. A property the object has keeps its flags and place.
Value SetNative(CallArgs& A)
{
    Object* O = A[0].ObjectOrNull();
    if (!O || A.Count() < 3)
        return Value();
    const int32_t Category = ToInt32(A.R, A[1]);
    const std::string Names = ToString(A.R, A[2]);
    const int32_t First = A.Count() > 3 ? ToInt32(A.R, A[3]) : 0;
    EachName(Names, First, 1, [&](const NativeName& N, int32_t Index) {
        FunctionObject* F = A.R.NativeEntry(Category, Index);
        if (!F)
            return;
        const Property* Old = O->FindOwn(N.Name);
        O->Define(N.Name, Value(F), Old ? Old->Flags : N.Flags);
    });
    return Value();
}

// ASSetNativeAccessor(object, category, names[, first]): each name becomes a getter and setter
// property, of numbers n and n + 1 (a number with no built-in reads undefined or ignores writes).
Value SetNativeAccessor(CallArgs& A)
{
    Object* O = A[0].ObjectOrNull();
    if (!O || A.Count() < 3)
        return Value();
    const int32_t Category = ToInt32(A.R, A[1]);
    const std::string Names = ToString(A.R, A[2]);
    const int32_t First = A.Count() > 3 ? ToInt32(A.R, A[3]) : 0;
    EachName(Names, First, 2, [&](const NativeName& N, int32_t Index) {
        O->DefineAccessor(N.Name, A.R.NativeEntry(Category, Index), A.R.NativeEntry(Category, Index + 1), N.Flags);
    });
    return Value();
}

// A built-in accessor as a getter or setter function.
struct AccessorPart : NativePart {
    const NativeAccessor* Accessor = nullptr;
    bool Setter = false;
};

Value CallAccessor(CallArgs& A)
{
    const AccessorPart* P = A.Callee.PartOf<AccessorPart>();
    Object* Self = A.This.ObjectOrNull();
    if (!P || !Self)
        return Value();
    if (!P->Setter)
        return P->Accessor->Get ? P->Accessor->Get(A.R, *Self) : Value();
    if (P->Accessor->Set)
        P->Accessor->Set(A.R, *Self, A[0]);
    return Value();
}

FunctionObject* AccessorFunction(Realm& R, const NativeAccessor* Accessor, bool Setter)
{
    FunctionObject* F = R.NewNative(CallAccessor);
    if (F) {
        auto P = std::make_unique<AccessorPart>();
        P->Accessor = Accessor;
        P->Setter = Setter;
        F->SetPart(std::move(P));
    }
    return F;
}

}  // namespace

void NumberNatives(Realm& R, Object& Holder, int32_t Category, std::string_view Names, int32_t First)
{
    EachName(Names, First, 1, [&](const NativeName& N, int32_t Index) {
        const Property* P = Holder.FindOwn(N.Name);
        if (auto* F = P && P->PropKind == Property::Kind::Data ? dynamic_cast<FunctionObject*>(P->Data.ObjectOrNull()) : nullptr)
            R.SetNativeEntry(Category, Index, F);
    });
}

void NumberNativeAccessors(Realm& R, Object& Holder, int32_t Category, std::string_view Names, int32_t First)
{
    EachName(Names, First, 2, [&](const NativeName& N, int32_t Index) {
        const Property* P = Holder.FindOwn(N.Name);
        if (!P || P->PropKind != Property::Kind::Native || !P->Native)
            return;
        if (FunctionObject* Get = AccessorFunction(R, P->Native, false))
            R.SetNativeEntry(Category, Index, Get);
        if (FunctionObject* Set = AccessorFunction(R, P->Native, true))
            R.SetNativeEntry(Category, Index + 1, Set);
    });
}

void InstallAsNative(Realm& R)
{
    R.DefineMethod(*R.Global(), "ASSetNative", SetNative);
    R.DefineMethod(*R.Global(), "ASSetNativeAccessor", SetNativeAccessor);
}

}  // namespace swf::avm1

// Array: the constructor (called with or without new), Array.prototype's methods and the sort
// options as constants on Array. The methods work on arrays and on other objects with a length.
// Elements are the own properties named by canonical indices; holes read as undefined and stay
// holes where elements move, so sparse arrays cost what their elements cost, not their length.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"
#include "Utf8.h"
#include "Work.h"

namespace swf::avm1 {

namespace {

namespace Option {
enum : uint32_t { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };
}

using Item = std::pair<uint32_t, Value>;  // index and element

// Keeps Items alive while script may run and collect.
struct ItemsRoot : Realm::TemporaryRoot {
    ItemsRoot(Realm& R, const std::vector<Item>& Items)
        : TemporaryRoot(R, [&Items](Tracer& T) {
              for (const Item& It : Items)
                  T.Mark(It.second);
          })
    {
    }
};

uint32_t MaxLength(Realm& R) { return R.GetHeap().GetLimits().MaxArrayLength; }

void ReportLength(Realm& R, double N)
{
    R.GetHeap().Report(FaultKind::ArrayTooLong, "array length " + NumberToString(N) + " over the limit");
}

// An array's length; for other objects ToUint32(length), reported and capped at the limit.
uint32_t LengthOf(Realm& R, Object& O)
{
    if (auto* Arr = dynamic_cast<ArrayObject*>(&O))
        return Arr->Length();
    uint32_t N = ToUint32(R, R.Get(O, "length"));
    if (N > MaxLength(R)) {
        ReportLength(R, N);
        N = MaxLength(R);
    }
    return N;
}

void SetLengthOf(Realm& R, Object& O, uint32_t N)
{
    if (auto* Arr = dynamic_cast<ArrayObject*>(&O))
        Arr->SetLength(R, N);
    else
        R.Put(O, "length", Value(double(N)));
}

// The elements below Len, by index.
std::vector<Item> Present(Realm& R, Object& O, uint32_t Len)
{
    std::vector<std::pair<uint32_t, std::string>> Names;
    Work::Charge(O.OwnProperties().size() * Work::PropertyCost);
    for (const Property& P : O.OwnProperties()) {
        const int64_t I = ArrayObject::IndexOf(P.Name, 7);
        if (I >= 0 && I < int64_t(Len))
            Names.emplace_back(uint32_t(I), P.Name);
    }
    std::sort(Names.begin(), Names.end());
    std::vector<Item> Items;
    Items.reserve(Names.size());
    for (const auto& [I, Name] : Names)
        Items.emplace_back(I, R.Get(O, Name));
    return Items;
}

// Makes Items (ascending indices below NewLen) O's elements and NewLen its length: elements
// below OldLen that Items lacks are deleted.
void Store(Realm& R, Object& O, uint32_t OldLen, const std::vector<Item>& Items, uint32_t NewLen)
{
    std::vector<uint32_t> Keep;
    Keep.reserve(Items.size());
    for (const Item& It : Items)
        Keep.push_back(It.first);
    O.DeleteWhere([&](const Property& P) {
        const int64_t I = ArrayObject::IndexOf(P.Name, 7);
        return I >= 0 && I < int64_t(OldLen) && !std::binary_search(Keep.begin(), Keep.end(), uint32_t(I));
    });
    for (const Item& It : Items)
        R.Put(O, std::to_string(It.first), It.second);
    SetLengthOf(R, O, NewLen);
}

// A new array of Items with length Len; undefined when the heap is full.
Value NewArrayOf(Realm& R, const std::vector<Item>& Items, uint32_t Len)
{
    ArrayObject* Arr = R.NewArray();
    if (!Arr)
        return Value();
    for (const Item& It : Items)
        R.Put(*Arr, std::to_string(It.first), It.second);
    Arr->SetLength(R, Len);
    return Value(Arr);
}

// A relative position (slice, splice): negative counts from the end; clamped to 0..Len.
uint32_t Relative(double P, uint32_t Len)
{
    if (P < 0)
        return uint32_t(std::max(double(Len) + P, 0.0));
    return uint32_t(std::min(P, double(Len)));
}

Object* ThisObject(CallArgs& A) { return A.This.ObjectOrNull(); }

// Array(), Array(length), Array(e0, e1, ...): one number argument is the length (truncated, a
// negative one 0; over the limit a fault and an empty array).
Value ArrayConstruct(CallArgs& A)
{
    ArrayObject* Arr = A.R.NewArray();
    if (!Arr)
        return Value();
    if (A.Construct && A.This.IsObject())
        Arr->SetProto(A.This.AsObject()->Proto());
    if (A.Count() == 1 && A[0].IsNumber()) {
        const double N = std::max(ToInteger(A.R, A[0]), 0.0);
        if (N > MaxLength(A.R))
            ReportLength(A.R, N);
        else
            Arr->SetLength(A.R, uint32_t(N));
        return Value(Arr);
    }
    if (A.Count() > MaxLength(A.R)) {
        ReportLength(A.R, double(A.Count()));
        return Value(Arr);
    }
    for (size_t I = 0; I < A.Count(); ++I)
        A.R.Put(*Arr, std::to_string(I), A.Args[I]);
    return Value(Arr);
}

// push(e, ...): the new length. Over the limit nothing is added.
Value ArrayPush(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    const uint32_t Len = LengthOf(A.R, *O);
    if (double(Len) + double(A.Count()) > MaxLength(A.R)) {
        ReportLength(A.R, double(Len) + double(A.Count()));
        return Value(double(Len));
    }
    for (size_t I = 0; I < A.Count(); ++I)
        A.R.Put(*O, std::to_string(Len + I), A.Args[I]);
    SetLengthOf(A.R, *O, uint32_t(Len + A.Count()));
    return Value(double(Len + A.Count()));
}

// pop(): the last element, removed; undefined when empty.
Value ArrayPop(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    const uint32_t Len = LengthOf(A.R, *O);
    if (Len == 0) {
        SetLengthOf(A.R, *O, 0);
        return Value();
    }
    const std::string Name = std::to_string(Len - 1);
    Value Last = A.R.Get(*O, Name);
    A.R.Delete(*O, Name);
    SetLengthOf(A.R, *O, Len - 1);
    return Last;
}

// shift(): the first element, removed, the others moved down; undefined when empty.
Value ArrayShift(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    const uint32_t Len = LengthOf(A.R, *O);
    if (Len == 0) {
        SetLengthOf(A.R, *O, 0);
        return Value();
    }
    Value First = A.R.Get(*O, "0");
    std::vector<Item> Moved;
    for (Item& It : Present(A.R, *O, Len))
        if (It.first > 0)
            Moved.emplace_back(It.first - 1, std::move(It.second));
    Store(A.R, *O, Len, Moved, Len - 1);
    return First;
}

// unshift(e, ...): the arguments put first; the new length. Over the limit nothing changes.
Value ArrayUnshift(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    const uint32_t Len = LengthOf(A.R, *O);
    const size_t N = A.Count();
    if (double(Len) + double(N) > MaxLength(A.R)) {
        ReportLength(A.R, double(Len) + double(N));
        return Value(double(Len));
    }
    std::vector<Item> Items;
    for (size_t I = 0; I < N; ++I)
        Items.emplace_back(uint32_t(I), A.Args[I]);
    for (Item& It : Present(A.R, *O, Len))
        Items.emplace_back(uint32_t(It.first + N), std::move(It.second));
    Store(A.R, *O, Len, Items, uint32_t(Len + N));
    return Value(double(Len + N));
}

// slice(start[, end]): a new array of the elements from start up to end (default: the length);
// negative positions count from the end.
Value ArraySlice(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    const uint32_t Len = LengthOf(A.R, *O);
    const uint32_t Start = Relative(ToInteger(A.R, A[0]), Len);
    const uint32_t End = A[1].IsUndefined() ? Len : Relative(ToInteger(A.R, A[1]), Len);
    std::vector<Item> Items;
    for (Item& It : Present(A.R, *O, Len))
        if (It.first >= Start && It.first < End)
            Items.emplace_back(It.first - Start, std::move(It.second));
    return NewArrayOf(A.R, Items, End > Start ? End - Start : 0);
}

// splice(start[, count[, e, ...]]): removes count elements at start (all the rest without a
// count), inserts the others there; an array of the removed ones. Without arguments nothing
// changes and the result is undefined.
Value ArraySplice(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O || A.Count() == 0)
        return Value();
    const uint32_t Len = LengthOf(A.R, *O);
    const uint32_t Start = Relative(ToInteger(A.R, A[0]), Len);
    const uint32_t Count =
        A.Count() < 2 ? Len - Start : uint32_t(std::clamp(ToInteger(A.R, A[1]), 0.0, double(Len - Start)));
    const size_t Inserted = A.Count() > 2 ? A.Count() - 2 : 0;
    const double NewLen = double(Len) - Count + double(Inserted);
    if (NewLen > MaxLength(A.R)) {
        ReportLength(A.R, NewLen);
        return Value();
    }
    std::vector<Item> Removed, Kept;
    for (Item& It : Present(A.R, *O, Len)) {
        if (It.first < Start)
            Kept.push_back(std::move(It));
        else if (It.first < Start + Count)
            Removed.emplace_back(It.first - Start, std::move(It.second));
        else
            Kept.emplace_back(uint32_t(It.first - Count + Inserted), std::move(It.second));
    }
    for (size_t I = 0; I < Inserted; ++I)
        Kept.emplace_back(uint32_t(Start + I), A.Args[I + 2]);
    std::sort(Kept.begin(), Kept.end(), [](const Item& X, const Item& Y) { return X.first < Y.first; });
    Store(A.R, *O, Len, Kept, uint32_t(NewLen));
    return NewArrayOf(A.R, Removed, Count);
}

// concat(v, ...): a new array of this object's elements (by its length, whatever its kind),
// then each argument's: an array's elements (one level), anything else as one element.
Value ArrayConcat(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    std::vector<Value> Sources{A.This};
    Sources.insert(Sources.end(), A.Args.begin(), A.Args.end());
    // The elements' holder and length of each source, or null for one that is a single element.
    std::vector<std::pair<Object*, uint32_t>> Spread;
    double Total = 0;
    for (size_t I = 0; I < Sources.size(); ++I) {
        Object* S = I == 0 ? O : dynamic_cast<ArrayObject*>(Sources[I].ObjectOrNull());
        Spread.emplace_back(S, S ? LengthOf(A.R, *S) : 1);
        Total += Spread.back().second;
    }
    if (Total > MaxLength(A.R)) {
        ReportLength(A.R, Total);
        return Value();
    }
    std::vector<Item> Items;
    uint32_t Offset = 0;
    for (size_t I = 0; I < Sources.size(); ++I) {
        if (auto [S, Len] = Spread[I]; S) {
            for (Item& It : Present(A.R, *S, Len))
                Items.emplace_back(Offset + It.first, std::move(It.second));
            Offset += Len;
        } else {
            Items.emplace_back(Offset++, Sources[I]);
        }
    }
    return NewArrayOf(A.R, Items, Offset);
}

// Joins nested through toString share this: an array already being joined gives "" (a cycle),
// and once a join outgrows the string limit every join under way gives "".
struct JoinState {
    std::vector<Object*> Active;
    bool Overflow = false;
};
thread_local JoinState Joining;

std::string Join(Realm& R, Object& O, const std::string& Sep)
{
    if (Joining.Overflow || std::find(Joining.Active.begin(), Joining.Active.end(), &O) != Joining.Active.end())
        return "";
    Joining.Active.push_back(&O);
    const uint32_t Len = LengthOf(R, O);
    const std::vector<Item> Items = Present(R, O, Len);
    const ItemsRoot Held(R, Items);
    const std::string Hole = ToString(Value(), R.Version());
    const size_t Max = R.GetHeap().GetLimits().MaxStringLength;
    std::string Out;
    auto Add = [&](const std::string& T) {
        if (Out.size() + T.size() > Max) {
            R.CheckStringLength(Out.size() + T.size());
            Joining.Overflow = true;
        } else {
            Out += T;
            Work::Charge(T.size() + 1);
        }
    };
    size_t Next = 0;
    for (uint32_t I = 0; I < Len && !Joining.Overflow && !Work::Spent(); ++I) {
        if (I > 0)
            Add(Sep);
        if (Next < Items.size() && Items[Next].first == I)
            Add(ToString(R, Items[Next++].second));
        else
            Add(Hole);
    }
    Joining.Active.pop_back();
    if (Joining.Overflow)
        Out.clear();
    if (Joining.Active.empty())
        Joining.Overflow = false;
    return Out;
}

// join([separator]): the elements as strings between separators (default ",").
Value ArrayJoin(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    return Value(Join(A.R, *O, A[0].IsUndefined() ? std::string(",") : ToString(A.R, A[0])));
}

Value ArrayToString(CallArgs& A)
{
    Object* O = ThisObject(A);
    return O ? Value(Join(A.R, *O, ",")) : Value();
}

// reverse(): the elements in reverse order, holes included; this.
Value ArrayReverse(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    const uint32_t Len = LengthOf(A.R, *O);
    std::vector<Item> Items = Present(A.R, *O, Len);
    std::reverse(Items.begin(), Items.end());
    for (Item& It : Items)
        It.first = Len - 1 - It.first;
    Store(A.R, *O, Len, Items, Len);
    return A.This;
}

// A stable merge sort of Order by Cmp (negative: before, positive: after). It only ever moves
// entries, so an inconsistent comparator gives some order, never harm. False, with Order in some
// order, when the frame's work ran out before it was done.
template <class Compare>
bool MergeSort(std::vector<uint32_t>& Order, Compare Cmp)
{
    const size_t N = Order.size();
    std::vector<uint32_t> Tmp(N);
    for (size_t Width = 1; Width < N; Width *= 2) {
        Work::Charge(N);
        if (Work::Spent())
            return false;
        for (size_t Lo = 0; Lo < N; Lo += 2 * Width) {
            const size_t Mid = std::min(Lo + Width, N), Hi = std::min(Lo + 2 * Width, N);
            size_t I = Lo, J = Mid, K = Lo;
            while (I < Mid && J < Hi)
                Tmp[K++] = Cmp(Order[I], Order[J]) > 0 ? Order[J++] : Order[I++];
            while (I < Mid)
                Tmp[K++] = Order[I++];
            while (J < Hi)
                Tmp[K++] = Order[J++];
        }
        Order.swap(Tmp);
    }
    return true;
}

// What an element or field compares by under the options: its number (NUMERIC) or its string
// (case-folded with CASEINSENSITIVE).
struct Key {
    std::string Text;
    double Number = 0;
};

Key MakeKey(Realm& R, const Value& V, uint32_t Flags)
{
    Key K;
    if (Flags & Option::Numeric) {
        K.Number = ToNumber(R, V);
    } else {
        K.Text = ToString(R, V);
        if (Flags & Option::CaseInsensitive) {
            std::u32string S = utf8::Decode(K.Text);
            for (char32_t& C : S)
                C = utf8::ToLower(C);
            K.Text = utf8::Encode(S);
        }
    }
    return K;
}

// Strings by code point (bytewise UTF-8); numbers ascending, NaN after every number.
int CompareKeys(const Key& X, const Key& Y, uint32_t Flags)
{
    int C;
    if (Flags & Option::Numeric) {
        const bool NX = std::isnan(X.Number), NY = std::isnan(Y.Number);
        C = NX || NY ? int(NX) - int(NY) : (X.Number < Y.Number ? -1 : X.Number > Y.Number ? 1 : 0);
    } else {
        const int S = X.Text.compare(Y.Text);
        C = S < 0 ? -1 : S > 0 ? 1 : 0;
    }
    return Flags & Option::Descending ? -C : C;
}

// The end of sort and sortOn: Order (positions in Items, sorted) then Last (positions kept in
// their order) take the first places, the holes follow. UNIQUESORT with Equal set gives 0 and
// changes nothing; RETURNINDEXEDARRAY gives the indices in that order and changes nothing;
// otherwise the elements are rewritten and the result is this.
Value FinishSort(CallArgs& A, Object& O, uint32_t Len, const std::vector<Item>& Items, std::vector<uint32_t> Order,
                 const std::vector<uint32_t>& Last, uint32_t Flags, bool Equal)
{
    if ((Flags & Option::UniqueSort) && Equal)
        return Value(0.0);
    Order.insert(Order.end(), Last.begin(), Last.end());
    if (Flags & Option::ReturnIndexedArray) {
        std::vector<Item> Indices;
        Indices.reserve(Len);
        for (uint32_t P : Order)
            Indices.emplace_back(uint32_t(Indices.size()), Value(double(Items[P].first)));
        size_t Next = 0;
        for (uint32_t I = 0; I < Len; ++I) {
            if (Next < Items.size() && Items[Next].first == I)
                ++Next;
            else
                Indices.emplace_back(uint32_t(Indices.size()), Value(double(I)));
        }
        return NewArrayOf(A.R, Indices, Len);
    }
    std::vector<Item> Sorted;
    Sorted.reserve(Order.size());
    for (uint32_t P : Order)
        Sorted.emplace_back(uint32_t(Sorted.size()), Items[P].second);
    Store(A.R, O, Len, Sorted, Len);
    return Value(&O);
}

// sort([compare][, options]): by the compare function's sign, or by string (the options below);
// undefined elements go after the others, holes last.
Value ArraySort(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O)
        return Value();
    auto* Fn = dynamic_cast<FunctionObject*>(A[0].ObjectOrNull());
    const Value OptionArg = Fn ? A[1] : A[0];
    const uint32_t Flags = OptionArg.IsUndefined() ? 0 : ToUint32(A.R, OptionArg);
    const uint32_t Len = LengthOf(A.R, *O);
    const std::vector<Item> Items = Present(A.R, *O, Len);
    const ItemsRoot Held(A.R, Items);

    std::vector<uint32_t> Order, Undefined;
    for (uint32_t P = 0; P < Items.size(); ++P)
        (Items[P].second.IsUndefined() ? Undefined : Order).push_back(P);
    std::vector<Key> Keys(Items.size());
    if (!Fn)
        for (uint32_t P : Order)
            Keys[P] = MakeKey(A.R, Items[P].second, Flags);
    auto Cmp = [&](uint32_t X, uint32_t Y) {
        if (!Fn)
            return CompareKeys(Keys[X], Keys[Y], Flags);
        Value Args[] = {Items[X].second, Items[Y].second};
        const double R = ToNumber(A.R, A.R.Call(Value(Fn), Value(), Args));
        const int C = R < 0 ? -1 : R > 0 ? 1 : 0;
        return Flags & Option::Descending ? -C : C;
    };
    if (!MergeSort(Order, Cmp))
        return Value();  // the frame's work ran out: nothing changes
    bool Equal = Undefined.size() > 1;
    if (Flags & Option::UniqueSort)
        for (size_t I = 1; I < Order.size() && !Equal; ++I)
            Equal = Cmp(Order[I - 1], Order[I]) == 0;
    return FinishSort(A, *O, Len, Items, std::move(Order), Undefined, Flags, Equal);
}

// sortOn(field or [fields][, options or [options per field]]): elements compared by the named
// properties in turn (undefined for elements that are not objects). Options given as an array
// of another length than the fields are ignored; UNIQUESORT and RETURNINDEXEDARRAY are read from
// the first field's. Without a field nothing is sorted and the result is undefined.
Value ArraySortOn(CallArgs& A)
{
    Object* O = ThisObject(A);
    if (!O || A[0].IsUndefined())
        return Value();
    std::vector<std::string> Fields;
    if (auto* F = dynamic_cast<ArrayObject*>(A[0].ObjectOrNull())) {
        for (uint32_t I = 0; I < F->Length(); ++I)
            Fields.push_back(ToString(A.R, A.R.Get(*F, std::to_string(I))));
    } else {
        Fields.push_back(ToString(A.R, A[0]));
    }
    if (Fields.empty())
        return Value();
    std::vector<uint32_t> Flags(Fields.size(), 0);
    if (auto* F = dynamic_cast<ArrayObject*>(A[1].ObjectOrNull())) {
        if (F->Length() == Fields.size())
            for (uint32_t I = 0; I < F->Length(); ++I)
                Flags[I] = ToUint32(A.R, A.R.Get(*F, std::to_string(I)));
    } else if (!A[1].IsUndefined()) {
        std::fill(Flags.begin(), Flags.end(), ToUint32(A.R, A[1]));
    }

    const uint32_t Len = LengthOf(A.R, *O);
    const std::vector<Item> Items = Present(A.R, *O, Len);
    const ItemsRoot Held(A.R, Items);
    std::vector<std::vector<Key>> Keys(Items.size());
    std::vector<uint32_t> Order;
    for (uint32_t P = 0; P < Items.size(); ++P) {
        Order.push_back(P);
        Object* E = Items[P].second.ObjectOrNull();
        for (size_t F = 0; F < Fields.size(); ++F)
            Keys[P].push_back(MakeKey(A.R, E ? A.R.Get(*E, Fields[F]) : Value(), Flags[F]));
    }
    auto Cmp = [&](uint32_t X, uint32_t Y) {
        for (size_t F = 0; F < Fields.size(); ++F)
            if (int C = CompareKeys(Keys[X][F], Keys[Y][F], Flags[F]))
                return C;
        return 0;
    };
    if (!MergeSort(Order, Cmp))
        return Value();  // the frame's work ran out: nothing changes
    bool Equal = false;
    if (Flags[0] & Option::UniqueSort)
        for (size_t I = 1; I < Order.size() && !Equal; ++I)
            Equal = Cmp(Order[I - 1], Order[I]) == 0;
    return FinishSort(A, *O, Len, Items, std::move(Order), {}, Flags[0], Equal);
}

}  // namespace

void InstallArray(Realm& R)
{
    Object& P = *R.ArrayPrototype();
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "Array", ArrayConstruct);
    if (!Ctor)
        return;
    Ctor->Define("prototype", Value(&P), PropFlag::All);
    P.Define("constructor", Value(Ctor), PropFlag::DontEnum);

    struct Constant {
        const char* Name;
        uint32_t V;
    } const Constants[] = {
        {"CASEINSENSITIVE", Option::CaseInsensitive}, {"DESCENDING", Option::Descending},
        {"UNIQUESORT", Option::UniqueSort},           {"RETURNINDEXEDARRAY", Option::ReturnIndexedArray},
        {"NUMERIC", Option::Numeric},
    };
    for (const Constant& C : Constants)
        Ctor->Define(C.Name, Value(double(C.V)), PropFlag::All);

    struct Method {
        const char* Name;
        NativeFn F;
    } const Methods[] = {
        {"push", ArrayPush},     {"pop", ArrayPop},         {"shift", ArrayShift},   {"unshift", ArrayUnshift},
        {"slice", ArraySlice},   {"splice", ArraySplice},   {"concat", ArrayConcat}, {"join", ArrayJoin},
        {"reverse", ArrayReverse}, {"sort", ArraySort},     {"sortOn", ArraySortOn}, {"toString", ArrayToString},
    };
    for (const Method& M : Methods)
        R.DefineMethod(P, M.Name, M.F);
}

}  // namespace swf::avm1

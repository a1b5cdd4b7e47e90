/*
 * Stores AVM1 object properties in a creation-ordered vector, with an optional hash index that
 * Slot, Delete, DeleteWhere and Reindex keep in step with it. Names are compared and hashed by the
 * heap's case rule. Watches and the native part live in an Extras block that is made on first
 * need. Every property added or removed is reported to the Heap, and the destructor reports all
 * that remain. Arrays keep length in a native accessor, and Realm adjusts it through the
 * BeforePut/AfterPut hooks it calls around a store.
 */
#include "Object.h"

#include "Heap.h"
#include "Operators.h"
#include "Realm.h"
#include "Utf8.h"

namespace swf::avm1 {

Object::Object(Heap& H) : FHeap(&H), FCaseSensitive(H.CaseSensitive()), FHidden(H.HiddenFlags()) {}

// For example, version 6 gives NotSwf6, OnlySwf7Up, OnlySwf8Up, OnlySwf9Up and OnlySwf10Up, while
// version 10 gives 0.
uint16_t PropFlag::HiddenIn(int Version)
{
    uint16_t H = 0;
    if (Version < 6)
        H |= OnlySwf6Up;
    if (Version == 6)
        H |= NotSwf6;
    if (Version < 7)
        H |= OnlySwf7Up;
    if (Version < 8)
        H |= OnlySwf8Up;
    if (Version < 9)
        H |= OnlySwf9Up;
    if (Version < 10)
        H |= OnlySwf10Up;
    return H;
}

Object::~Object()
{
    FHeap->PropertiesRemoved(FProps.size());
}

// The DeleteWhere template in the header uses this to report removals, since Heap is only
// forward-declared there.
void Object::GiveBack(size_t N)
{
    FHeap->PropertiesRemoved(N);
}

void Object::SetProto(Object* P)
{
    FProto = P;
}

namespace {

// True when every byte is below 0x80, which picks the cheap byte-wise path in SameKey and Hash.
bool Ascii(std::string_view S)
{
    for (char C : S)
        if (uint8_t(C) >= 0x80)
            return false;
    return true;
}

}  // namespace

std::string Object::Key(std::string_view Name) const
{
    // Watch keys are stored in this form so that FindWatch can compare them with plain ==.
    return FCaseSensitive ? std::string(Name) : utf8::FoldCase(Name);
}

bool Object::SameKey(std::string_view A, std::string_view B) const
{
    if (FCaseSensitive)
        return A == B;
    // Full folding can change byte lengths, so the size test below is only valid once both names
    // are ASCII.
    if (!Ascii(A) || !Ascii(B))
        return utf8::FoldCase(A) == utf8::FoldCase(B);
    if (A.size() != B.size())
        return false;
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
    for (size_t I = 0; I < A.size(); ++I)
        if (Lower(A[I]) != Lower(B[I]))
            return false;
    return true;
}

size_t Object::Hash(std::string_view Name) const
{
    std::string Folded;
    // Non-ASCII names are folded first so that names SameKey finds equal hash alike; ASCII letters
    // are then lowered byte by byte.
    if (!FCaseSensitive && !Ascii(Name)) {
        Folded = utf8::FoldCase(Name);
        Name = Folded;
    }
    uint32_t H = 2166136261u;  // FNV-1a
    for (char C : Name) {
        if (!FCaseSensitive && C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
        H = (H ^ uint8_t(C)) * 16777619u;
    }
    return H;
}

size_t Object::Locate(std::string_view Name) const
{
    // Objects of IndexedFrom properties or fewer have no index and are scanned in order, first
    // match wins.
    if (FIndex.empty()) {
        for (size_t I = 0; I < FProps.size(); ++I)
            if (SameKey(FProps[I].Name, Name))
                return I;
        return NotFound;
    }
    // Reindex makes FIndex a power of two, so the mask acts as a modulo, and the table is never
    // full, so probing always reaches an empty slot.
    const size_t Mask = FIndex.size() - 1;
    for (size_t H = Hash(Name) & Mask;; H = (H + 1) & Mask) {
        const uint32_t E = FIndex[H];
        if (E == 0)
            return NotFound;
        if (SameKey(FProps[E - 1].Name, Name))
            return E - 1;
    }
}

// No duplicate check is made, so callers must already know the name is absent (Slot calls Locate
// first).
void Object::Enter(size_t Index)
{
    const size_t Mask = FIndex.size() - 1;
    size_t H = Hash(FProps[Index].Name) & Mask;
    while (FIndex[H] != 0)
        H = (H + 1) & Mask;
    FIndex[H] = uint32_t(Index + 1);
}

const Property* Object::FindOwn(std::string_view Name) const
{
    const size_t I = Locate(Name);
    return I == NotFound ? nullptr : &FProps[I];
}

Property* Object::FindOwn(std::string_view Name)
{
    return const_cast<Property*>(std::as_const(*this).FindOwn(Name));
}

// An existing property is returned untouched, keeping its data and flags until the caller
// overwrites them. The reference lasts only until FProps next grows.
Property& Object::Slot(std::string_view Name)
{
    if (const size_t I = Locate(Name); I != NotFound)
        return FProps[I];
    FProps.emplace_back();
    FProps.back().Name = std::string(Name);
    FHeap->PropertiesAdded(1);
    // The ninth property finds FIndex empty and builds it: 4*9=36, so the table has 64 slots. Once
    // the table is over half full it is rebuilt; at 33 properties 64 < 66, so it grows to 256.
    if (FProps.size() > IndexedFrom) {
        if (FIndex.size() < 2 * FProps.size())
            Reindex();
        else
            Enter(FProps.size() - 1);
    }
    return FProps.back();
}

// Overwrites ReadOnly or DontDelete properties as well; the name keeps the spelling it was first
// created with.
void Object::Define(std::string_view Name, Value V, uint16_t Flags)
{
    Property& P = Slot(Name);
    P.PropKind = Property::Kind::Data;
    P.Data = std::move(V);
    P.Getter = P.Setter = nullptr;
    P.Native = nullptr;
    P.Flags = Flags;
}

void Object::DefineAccessor(std::string_view Name, Object* Getter, Object* Setter, uint16_t Flags)
{
    Property& P = Slot(Name);
    P.PropKind = Property::Kind::Accessor;  // Data stays: the value slot a watch sees
    P.Getter = Getter;
    P.Setter = Setter;
    P.Native = nullptr;
    P.Flags = Flags;
}

void Object::DefineNative(std::string_view Name, const NativeAccessor* A, uint16_t Flags)
{
    Property& P = Slot(Name);
    P.PropKind = Property::Kind::Native;
    P.Data = Value();
    P.Getter = P.Setter = nullptr;
    P.Native = A;
    P.Flags = Flags;
}

bool Object::Delete(std::string_view Name)
{
    const size_t I = Locate(Name);
    if (I == NotFound || (FProps[I].Flags & PropFlag::DontDelete))
        return false;
    // Erasing shifts every later property down one place, so the whole index is rebuilt.
    FProps.erase(FProps.begin() + std::ptrdiff_t(I));
    FHeap->PropertiesRemoved(1);
    Reindex();
    return true;
}

void Object::Reindex()
{
    if (FProps.size() <= IndexedFrom) {
        FIndex = {};
        return;
    }
    // Picks the smallest power of two of at least 32 and at least four times the count; for 20
    // properties, 32 becomes 64 and then 128.
    size_t Size = 32;
    while (Size < 4 * FProps.size())
        Size *= 2;
    FIndex.assign(Size, 0);
    for (size_t I = 0; I < FProps.size(); ++I)
        Enter(I);
}

bool Object::ChangeFlags(std::string_view Name, uint16_t Set, uint16_t Clear)
{
    Property* P = FindOwn(Name);
    if (!P)
        return false;
    // If a bit is in both Set and Clear, Set wins; for example 0x03 with Set 0x04 and Clear 0x01
    // gives 0x06.
    P->Flags = uint16_t((P->Flags & ~Clear) | Set);
    return true;
}

Object::Watch* Object::FindWatch(std::string_view Name)
{
    if (!FExtras)
        return nullptr;
    const std::string K = Key(Name);
    for (Watch& W : FExtras->Watches)
        if (W.Key == K)
            return &W;
    return nullptr;
}

void Object::SetWatch(std::string_view Name, Object* Callback, Value UserData)
{
    // Replacing an existing watch keeps its Depth.
    if (Watch* W = FindWatch(Name)) {
        W->Callback = Callback;
        W->UserData = std::move(UserData);
        return;
    }
    if (!FExtras)
        FExtras = std::make_unique<Extras>();
    FExtras->Watches.push_back({Key(Name), Callback, std::move(UserData), 0});
}

bool Object::RemoveWatch(std::string_view Name)
{
    Watch* W = FindWatch(Name);
    if (!W)
        return false;
    FExtras->Watches.erase(FExtras->Watches.begin() + (W - FExtras->Watches.data()));
    return true;
}

void Object::SetPart(std::unique_ptr<NativePart> P)
{
    if (!FExtras)
        FExtras = std::make_unique<Extras>();
    FExtras->Part = std::move(P);
}

// Native accessors are static and hold no references, so only Data, Getter and Setter are marked.
void Object::Trace(Tracer& T)
{
    T.Mark(FProto);
    if (FExtras) {
        for (const Watch& W : FExtras->Watches) {
            T.Mark(W.Callback);
            T.Mark(W.UserData);
        }
        if (FExtras->Part)
            FExtras->Part->Trace(T);
    }
    for (const Property& P : FProps) {
        T.Mark(P.Data);
        T.Mark(P.Getter);
        T.Mark(P.Setter);
    }
}

void FunctionObject::Trace(Tracer& T)
{
    Object::Trace(T);
    if (FScript)
        FScript->Trace(T);
}

namespace {

Value ArrayLengthGet(Realm&, Object& Receiver)
{
    // The receiver may be a non-array that inherits length, and it then reads undefined.
    auto* A = dynamic_cast<ArrayObject*>(&Receiver);
    return A ? Value(double(A->Length())) : Value();
}

void ArrayLengthSet(Realm& R, Object& Receiver, const Value& V)
{
    auto* A = dynamic_cast<ArrayObject*>(&Receiver);
    if (!A)
        return;
    double N = ToNumber(R, V);
    // Only whole numbers that survive the uint32 round trip are accepted; -1, 2.5 and NaN leave
    // the length as it was.
    if (N >= 0 && N == double(ToUint32(N)))
        A->SetLength(R, ToUint32(N));
}

const NativeAccessor ArrayLength{ArrayLengthGet, ArrayLengthSet};

}  // namespace

ArrayObject::ArrayObject(Heap& H) : Object(H)
{
    // The default flags include DontDelete, so SetLength's DeleteWhere never removes length
    // itself.
    DefineNative("length", &ArrayLength);
}

// Under SWF 6, " 6x" gives 6. Under SWF 7, "6x" and "06" give -1 while "0" gives 0. An empty name
// gives -1.
int64_t ArrayObject::IndexOf(std::string_view Name, int SwfVersion)
{
    size_t I = 0;
    if (SwfVersion < 7)
        while (I < Name.size() && (Name[I] == ' ' || (Name[I] >= '\t' && Name[I] <= '\r')))
            ++I;
    size_t Start = I;
    int64_t N = 0;
    for (; I < Name.size() && Name[I] >= '0' && Name[I] <= '9'; ++I) {
        N = N * 10 + (Name[I] - '0');
        // Stopping past 4294967294 keeps N from overflowing and leaves I + 1 within uint32.
        if (N > 0xFFFFFFFE)
            return -1;
    }
    if (I == Start)
        return -1;
    if (SwfVersion >= 7 && (I != Name.size() || (Name[0] == '0' && Name.size() > 1)))
        return -1;
    return N;
}

bool ArrayObject::SetLength(Realm& R, uint32_t N)
{
    if (N > R.GetHeap().GetLimits().MaxArrayLength) {
        R.GetHeap().Report(FaultKind::ArrayTooLong, "array length " + std::to_string(N) + " over the limit");
        return false;
    }
    if (N < FLength) {
        const int Version = R.Version();
        // Shrinking from 5 to 2 removes "2", "3" and "4", parsed by the movie's version, so under
        // SWF 6 " 3" goes too.
        DeleteWhere([&](const Property& P) { return IndexOf(P.Name, Version) >= int64_t(N); });
    }
    FLength = N;
    return true;
}

bool ArrayObject::BeforePut(Realm& R, std::string_view Name)
{
    int64_t I = IndexOf(Name, R.Version());
    // Stores at indexes below the current length always pass; a store is refused only when it
    // would grow the length past the limit.
    if (I >= 0 && I >= int64_t(FLength) && I + 1 > int64_t(R.GetHeap().GetLimits().MaxArrayLength)) {
        R.GetHeap().Report(FaultKind::ArrayTooLong, "array index " + std::to_string(I) + " over the limit");
        return false;
    }
    return true;
}

void ArrayObject::AfterPut(Realm& R, std::string_view Name)
{
    int64_t I = IndexOf(Name, R.Version());
    // A non-index name gives -1, which never reaches FLength, so the length is unchanged.
    if (I >= int64_t(FLength))
        FLength = uint32_t(I + 1);
}

}  // namespace swf::avm1

// SharedObject: local shared objects kept in memory for the life of the player, with no disk
// behind them. getLocal gives the same object for the same name and path; flush answers false,
// as Flash does where local storage is not allowed; getSize is the size of data in the AMF0 form
// that would be stored.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

// The shared objects made so far, by path and name; held by the SharedObject constructor.
struct StorePart : NativePart {
    std::map<std::string, Object*> Objects;
    void Trace(Tracer& T) override
    {
        for (auto& [Key, O] : Objects)
            T.Mark(O);
    }
};

constexpr size_t MaxSharedObjects = 1024;

// A name may not be empty nor hold these characters.
bool ValidName(std::string_view Name)
{
    return !Name.empty() && Name.find_first_of("~%&\\;:\"',<>?# ") == std::string_view::npos;
}

Value Nothing(CallArgs&) { return Value(); }

Object* DataOf(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    return Self ? A.R.Get(*Self, "data").ObjectOrNull() : nullptr;
}

// SharedObject.getLocal(name[, localPath]): null for an invalid name.
Value GetLocal(CallArgs& A)
{
    auto* Store = A.Callee.PartOf<StorePart>();
    const std::string Name = A.Count() > 0 ? ToString(A.R, A[0]) : "";
    if (!Store || !ValidName(Name))
        return Value(Null{});
    const std::string Path = A.Count() > 1 && !A[1].IsUndefined() && !A[1].IsNull() ? ToString(A.R, A[1]) : "";
    const std::string Key = Path + '\n' + Name;
    if (auto It = Store->Objects.find(Key); It != Store->Objects.end())
        return Value(It->second);
    if (Store->Objects.size() >= MaxSharedObjects)
        return Value(Null{});
    Object* Proto = A.R.Get(*A.R.Global(), "SharedObject").ObjectOrNull();
    Proto = Proto ? A.R.Get(*Proto, "prototype").ObjectOrNull() : nullptr;
    Object* SO = A.R.NewObject();
    Object* Data = A.R.NewObject();
    if (!SO || !Data)
        return Value(Null{});
    if (Proto)
        SO->SetProto(Proto);
    SO->Define("data", Value(Data), PropFlag::DontEnum | PropFlag::DontDelete);
    Store->Objects.emplace(Key, SO);
    return Value(SO);
}

Value Flush(CallArgs&) { return Value(false); }

// clear(): data loses its properties.
Value Clear(CallArgs& A)
{
    if (Object* Data = DataOf(A))
        Data->DeleteWhere([](const Property&) { return true; });
    return Value();
}

// A property as AMF0 writes it: getters are not called, their properties count as undefined.
Value Stored(Realm& R, Object& O, const std::string& Name)
{
    const Property* P = R.Lookup(O, Name);
    return P && P->PropKind == Property::Kind::Accessor ? Value() : R.Get(O, Name);
}

// The size of a value in AMF0: objects met before count as 3-byte references; an array holding
// nothing but elements is a strict array (its length, then every element, holes as undefined),
// another one an ECMA array (its length, then its properties as an object's).
struct AmfSize {
    Realm& R;
    std::set<Object*> Seen;
    int Depth = 0;

    static size_t Text(size_t N) { return N > 0xFFFF ? 5 + N : 3 + N; }

    size_t Of(const Value& V)
    {
        if (V.IsNumber())
            return 9;
        if (V.IsBoolean())
            return 2;
        if (V.IsString())
            return Text(V.AsString().size());
        Object* O = V.ObjectOrNull();
        if (!O || TypeOf(V) != "object")
            return 1;  // null, undefined; functions and clips are written as undefined
        if (!Seen.insert(O).second || Depth >= 256)
            return 3;
        ++Depth;
        size_t N = 0;
        const std::vector<std::string> Names = R.ForInNames(*O);
        auto* Array = dynamic_cast<ArrayObject*>(O);
        const bool Strict = Array && std::all_of(Names.begin(), Names.end(), [&](const std::string& Name) {
            return ArrayObject::IndexOf(Name, R.Version()) >= 0;
        });
        if (Strict) {
            N = 1 + 4;
            for (uint32_t I = 0; I < Array->Length() && Depth > 0; ++I)
                N += Of(Stored(R, *O, std::to_string(I)));
        } else {
            N = 1 + (Array ? 4 : 0) + 3;
            for (const std::string& Name : Names)
                N += 2 + Name.size() + Of(Stored(R, *O, Name));
        }
        --Depth;
        return N;
    }
};

// getSize(): the bytes data takes: each property's name, value and a closing 0.
Value GetSize(CallArgs& A)
{
    Object* Data = DataOf(A);
    if (!Data)
        return Value(0.0);
    AmfSize S{A.R};
    size_t N = 0;
    for (const std::string& Name : A.R.ForInNames(*Data))
        N += 2 + Name.size() + S.Of(Stored(A.R, *Data, Name)) + 1;
    return Value(double(N));
}

}  // namespace

void InstallSharedObject(Realm& R)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), "SharedObject", Nothing);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    if (FunctionObject* F = R.DefineMethod(*C, "getLocal", GetLocal))
        F->SetPart(std::make_unique<StorePart>());
    R.DefineMethod(*Proto, "flush", Flush);
    R.DefineMethod(*Proto, "getSize", GetSize);
    R.DefineMethod(*Proto, "clear", Clear);
}

}  // namespace swf::avm1

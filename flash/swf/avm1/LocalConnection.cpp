// LocalConnection between the movies of this player. connect names a channel (one connection a
// channel, names compare without case; a name without a leading underscore is prefixed with the
// movie's domain, localhost); send queues a message that is delivered once the frame's scripts
// have run, to whoever has the channel then (when someone had it at the sending too): the sender's onStatus hears {level: "status"} and the
// receiver's method is called with copies of the arguments, or onStatus hears {level: "error"}
// when no one has it. The copies are made as AMF0 carries values: objects and arrays by their
// enumerable properties (shared references stay shared), dates and XML documents as such,
// functions as plain objects and display objects as undefined.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins.h"
#include "Interpreter.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

constexpr std::string_view Domain = "localhost";

// The channels taken, held by the LocalConnection constructor.
struct ChannelsPart : NativePart {
    std::map<std::string, Object*> Channels;
    void Trace(Tracer& T) override
    {
        for (auto& [Name, O] : Channels)
            T.Mark(O);
    }
};

// A connection: its constructor (where the channels are) and the channel it has.
struct ConnectionPart : NativePart {
    Object* Constructor = nullptr;
    std::string Channel;
    void Trace(Tracer& T) override { T.Mark(Constructor); }
};

ChannelsPart* ChannelsOf(ConnectionPart& C) { return C.Constructor ? C.Constructor->PartOf<ChannelsPart>() : nullptr; }

std::string Lower(std::string_view S)
{
    std::string Out(S);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return Out;
}

// The channel a name stands for: domain:name, or the name itself when it has a leading
// underscore or a domain of its own.
std::string ChannelOf(std::string_view Name)
{
    if (Name[0] == '_' || Name.find(':') != std::string_view::npos)
        return Lower(Name);
    return Lower(std::string(Domain) + ':' + std::string(Name));
}

// A name argument: a non-empty string.
bool NameArg(const Value& V) { return V.IsString() && !V.AsString().empty(); }

Value Construct(CallArgs& A)
{
    // Also when a subclass's constructor calls it through super().
    if (Object* Self = A.This.ObjectOrNull(); Self && !Self->PartOf<ConnectionPart>()) {
        auto P = std::make_unique<ConnectionPart>();
        P->Constructor = &A.Callee;
        Self->SetPart(std::move(P));
    }
    return Value();
}

ConnectionPart* PartOf(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    return Self ? Self->PartOf<ConnectionPart>() : nullptr;
}

// connect(name): false for a name that is not a string, is empty or has a domain, when this
// connection has a channel or the channel is taken.
Value Connect(CallArgs& A)
{
    ConnectionPart* P = PartOf(A);
    ChannelsPart* Channels = P ? ChannelsOf(*P) : nullptr;
    if (!Channels || !NameArg(A[0]) || A[0].AsString().find(':') != std::string::npos || !P->Channel.empty())
        return Value(false);
    const std::string Channel = ChannelOf(A[0].AsString());
    if (Channels->Channels.count(Channel))
        return Value(false);
    Channels->Channels.emplace(Channel, A.This.AsObject());
    P->Channel = Channel;
    return Value(true);
}

Value Close(CallArgs& A)
{
    ConnectionPart* P = PartOf(A);
    ChannelsPart* Channels = P ? ChannelsOf(*P) : nullptr;
    if (Channels && !P->Channel.empty()) {
        Channels->Channels.erase(P->Channel);
        P->Channel.clear();
    }
    return Value();
}

Value GetDomain(CallArgs&) { return Value(std::string(Domain)); }

// Copies values as AMF0 carries them.
struct Copier {
    Realm& R;
    std::map<Object*, Value> Done;
    int Depth = 0;

    bool HasProto(Object& O, const char* Class)
    {
        Object* C = R.Get(*R.Global(), Class).ObjectOrNull();
        Object* Proto = C ? R.Get(*C, "prototype").ObjectOrNull() : nullptr;
        int Guard = 0;
        for (Object* P = O.Proto(); P && Proto && Guard < 256; P = P->Proto(), ++Guard)
            if (P == Proto)
                return true;
        return false;
    }

    Value Copy(const Value& V)
    {
        Object* O = V.ObjectOrNull();
        if (!O)
            return V;
        if (auto It = Done.find(O); It != Done.end())
            return It->second;
        if (TypeOf(V) == "movieclip" || O->OwnText() || Depth >= 256)
            return Value();
        if (O->PrefersString()) {  // a date
            Value Time[] = {R.CallMethod(*O, "getTime").value_or(Value())};
            return Done[O] = R.Construct(R.Get(*R.Global(), "Date"), Time);
        }
        if (HasProto(*O, "XML")) {
            Value Text[] = {Value(ToString(R, V))};
            return Done[O] = R.Construct(R.Get(*R.Global(), "XML"), Text);
        }
        Object* Into = dynamic_cast<ArrayObject*>(O) ? static_cast<Object*>(R.NewArray()) : R.NewObject();
        if (!Into)
            return Value();
        Done[O] = Value(Into);
        ++Depth;
        // Written in for..in order and read back in that order, newest first as for..in visits.
        std::vector<std::string> Names = R.ForInNames(*O);
        for (auto It = Names.rbegin(); It != Names.rend(); ++It) {
            // Getters are not called: their properties arrive undefined.
            const Property* P = R.Lookup(*O, *It);
            R.Put(*Into, *It, P && P->PropKind == Property::Kind::Accessor ? Value() : Copy(R.Get(*O, *It)));
        }
        --Depth;
        return Value(Into);
    }
};

// The methods a message may not call.
bool Reserved(std::string_view Method)
{
    for (std::string_view M : {"send", "connect", "close", "allowDomain", "allowInsecureDomain", "domain"})
        if (Method == M)
            return true;
    return false;
}

// Delivers a message: this is the sender; the arguments the channel, the method, whether the
// channel was taken when the message was sent, and the method's arguments.
Value Deliver(CallArgs& A)
{
    Object* Sender = A.This.ObjectOrNull();
    ConnectionPart* P = Sender ? Sender->PartOf<ConnectionPart>() : nullptr;
    ChannelsPart* Channels = P ? ChannelsOf(*P) : nullptr;
    if (!Channels || A.Count() < 3)
        return Value();
    auto It = Channels->Channels.find(ToString(A.R, A[0]));
    Object* Receiver = It == Channels->Channels.end() || !A[2].IsBoolean() || !A[2].AsBoolean() ? nullptr : It->second;
    if (Object* Status = A.R.NewObject()) {
        A.R.Put(*Status, "level", Value(Receiver ? "status" : "error"));
        Value Arg[] = {Value(Status)};
        A.R.CallMethod(*Sender, "onStatus", Arg);
    }
    if (Receiver)
        A.R.CallMethod(*Receiver, ToString(A.R, A[1]), A.Args.subspan(3));
    return Value();
}

// send(name, method, args...): false for a name or method that is not a non-empty string or a
// method reserved to the connection itself.
Value Send(CallArgs& A)
{
    Interpreter* M = dynamic_cast<Interpreter*>(A.R.GetScriptHost());
    ConnectionPart* P = PartOf(A);
    if (!M || !P || !NameArg(A[0]) || !NameArg(A[1]) || Reserved(A[1].AsString()))
        return Value(false);
    FunctionObject* F = A.R.NewNative(Deliver);
    if (!F)
        return Value(false);
    const std::string Channel = ChannelOf(A[0].AsString());
    ChannelsPart* Channels = ChannelsOf(*P);
    std::vector<Value> Args = {Value(Channel), A[1], Value(Channels && Channels->Channels.count(Channel) > 0)};
    Copier C{A.R};
    for (size_t I = 2; I < A.Count(); ++I)
        Args.push_back(C.Copy(A[I]));
    return Value(M->Defer(Value(F), A.This, std::move(Args)));
}

}  // namespace

void InstallLocalConnection(Realm& R)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), "LocalConnection", Construct);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->SetPart(std::make_unique<ChannelsPart>());
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    constexpr uint16_t Flags = PropFlag::DontEnum | PropFlag::DontDelete;
    R.DefineMethod(*Proto, "connect", Connect, Flags);
    R.DefineMethod(*Proto, "send", Send, Flags);
    R.DefineMethod(*Proto, "close", Close, Flags);
    R.DefineMethod(*Proto, "domain", GetDomain, Flags);
}

}  // namespace swf::avm1

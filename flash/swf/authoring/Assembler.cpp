// The action assembler: Asm builds lists in script order, EncodeActions writes them with branch
// offsets and sizes computed from labels and bodies.
#include "Assembler.h"

#include <map>

namespace swf {

namespace {

std::string CodeName(ActionCode Code) { return ActionCodeName(Code); }

// Returns true only for the codes listed by SWF_DATA_ACTIONS. The X-macro expands each one into a
// case label that falls through to return true.
bool HasData(ActionCode Code)
{
    switch (Code) {
#define SWF_ACTION_CASE(Name, Code) case ActionCode::Name:
        SWF_DATA_ACTIONS(SWF_ACTION_CASE)
#undef SWF_ACTION_CASE
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- encoding ----

namespace {

// A branch whose SI16 offset is written as 0 for now. It is patched once every label in its scope
// is known.
struct Fixup {
    std::string Label;
    size_t At;  // offset of the branch action; its SI16 follows the 3-byte header
    // The branch's code is kept only to name it in error messages.
    ActionCode Code;
};

// A branch resolves only against labels in the same scope. Function bodies open a new scope, while
// With and Try bodies share the scope that encloses them.
struct EncodeScope {
    // Offsets are absolute writer positions, the same base as Fixup::At, so their difference is
    // correct even when W does not start at zero.
    std::map<std::string, size_t> Labels;  // name -> offset
    std::vector<Fixup> Fixups;
};

// This is declared ahead because EncodeOne recurses back into it through EncodeBody.
void EncodeList(Writer& W, const ActionList& L, EncodeScope& S);

// Returns the action's payload as T. Throws at At if the action holds a different kind of payload.
template <class T>
const T& PayloadOf(const Action& A, size_t At)
{
    const T* P = A.Get<T>();
    if (!P)
        throw SwfError(At, CodeName(A.Code) + " action holds the wrong kind of data");
    return *P;
}

void CheckFits(size_t Value, size_t Max, const std::string& What, size_t At)
{
    if (Value > Max)
        throw SwfError(At, What + " " + std::to_string(Value) + " does not fit (at most " + std::to_string(Max) + ")");
}

void EncodePush(Writer& W, const PushArgs& P)
{
    using K = PushValue::Kind;
    // Each value is written as a type byte followed by a payload whose size depends on that type.
    for (const PushValue& V : P.Values) {
        // At is taken before the type byte, so errors point at the start of the value.
        const size_t At = W.Size();
        W.UI8(static_cast<uint8_t>(V.Type));
        switch (V.Type) {
        case K::String: W.String(V.Str); break;
        case K::Float:
            // Float bits are stored in the 64-bit Bits field, so only the low 32 bits may be set.
            CheckFits(V.Bits, UINT32_MAX, "Float bits", At);
            W.UI32(static_cast<uint32_t>(V.Bits));
            break;
        case K::Null:
        case K::Undefined: break;
        case K::Register:
        case K::Boolean:
        case K::Constant8:
            // Int is cast to uint32_t before the check, so a negative value fails. For example, -1
            // becomes 0xFFFFFFFF, which is greater than 0xFF, and throws.
            CheckFits(static_cast<uint32_t>(V.Int), 0xFF, "Push byte value", At);
            W.UI8(static_cast<uint8_t>(V.Int));
            break;
        case K::Double:
            // A double is written as two UI32 words, high word first.
            W.UI32(static_cast<uint32_t>(V.Bits >> 32));
            W.UI32(static_cast<uint32_t>(V.Bits));
            break;
        // Integer values are not checked; the cast keeps the low 32 bits.
        case K::Integer: W.UI32(static_cast<uint32_t>(V.Int)); break;
        case K::Constant16:
            CheckFits(static_cast<uint32_t>(V.Int), 0xFFFF, "Push constant index", At);
            W.UI16(static_cast<uint16_t>(V.Int));
            break;
        default:
            throw SwfError(At, "Push value of unknown type " + std::to_string(static_cast<int>(V.Type)));
        }
    }
}

// A body whose UI16 size field is at SizeField; Own: the body is a scope of its own.
void EncodeBody(Writer& W, const ActionList& Body, size_t SizeField, EncodeScope* Shared, const char* What, size_t At);

// Encodes L as a scope of its own and then resolves every branch recorded in it. A branch whose
// label is missing from this scope throws.
void EncodeScopeList(Writer& W, const ActionList& L)
{
    EncodeScope S;
    EncodeList(W, L, S);
    for (const Fixup& F : S.Fixups) {
        const std::string What = CodeName(F.Code) + " to label \"" + F.Label + "\"";
        const auto It = S.Labels.find(F.Label);
        if (It == S.Labels.end())
            throw SwfError(F.At, What + ", which is not in its scope");
        // The distance is measured from the end of the branch action: a code byte, a UI16 length
        // and an SI16 offset make 5 bytes. For example, a branch at 100 with its label at 120
        // gives 120 - 105 = 15, and a label at 90 gives -15.
        const int64_t Distance = static_cast<int64_t>(It->second) - static_cast<int64_t>(F.At + 5);
        if (Distance < INT16_MIN || Distance > INT16_MAX)
            throw SwfError(F.At, What + " spans " + std::to_string(Distance) + " bytes, beyond a SI16 offset");
        // The offset sits after the code byte and the length field, at At + 3.
        W.PatchUI16(F.At + 3, static_cast<uint16_t>(static_cast<int16_t>(Distance)));
    }
}

// Writes the body right after the current bytes, measures it, and patches that size into
// SizeField. A null Shared gives the body its own scope, so its branches are resolved before this
// returns.
void EncodeBody(Writer& W, const ActionList& Body, size_t SizeField, EncodeScope* Shared, const char* What, size_t At)
{
    const size_t Start = W.Size();
    if (Shared)
        EncodeList(W, Body, *Shared);
    else
        EncodeScopeList(W, Body);
    const size_t Size = W.Size() - Start;
    if (Size > 0xFFFF)
        throw SwfError(At, std::string(What) + " of " + std::to_string(Size) + " bytes is longer than 65535");
    W.PatchUI16(SizeField, static_cast<uint16_t>(Size));
}

// Writes one action. Codes below 0x80 take a single byte. Other codes get a code byte, a UI16
// length and a payload, with the length patched once the payload is known.
void EncodeOne(Writer& W, const Action& A, EncodeScope& S)
{
    const size_t At = W.Size();
    const std::string Name = CodeName(A.Code);
    // A label writes no bytes. It records the offset where the next action will start. Defining
    // the same name twice in one scope throws.
    if (A.Code == ActionCode::Label) {
        const std::string& L = PayloadOf<NameArg>(A, At).Name;
        if (!S.Labels.emplace(L, At).second)
            throw SwfError(At, "label \"" + L + "\" is defined twice in one scope");
        return;
    }
    const uint16_t Code = static_cast<uint16_t>(A.Code);
    // Codes above 0xFF cannot be written in the one-byte code field.
    if (Code > 0xFF)
        throw SwfError(At, Name + " is not a byte code");
    if (Code < 0x80) {
        // Codes below 0x80 have no length field, so they must carry no payload.
        if (!A.Get<std::monostate>())
            throw SwfError(At, Name + " is below 0x80 and cannot carry data");
        W.UI8(static_cast<uint8_t>(Code));
        return;
    }
    W.UI8(static_cast<uint8_t>(Code));
    W.UI16(0);  // length, patched below

    // Raw bytes are written as they are for any code of 0x80 or above, ahead of the typed
    // payloads.
    if (const auto* Raw = A.Get<RawData>()) {
        W.Bytes(Raw->Bytes);
    } else if (!HasData(A.Code)) {
        // A code without data still gets a zero-length header. PayloadOf is called only so that a
        // non-empty payload is rejected.
        PayloadOf<std::monostate>(A, At);
    } else {
        switch (A.Code) {
        case ActionCode::GotoFrame: W.UI16(PayloadOf<FrameArg>(A, At).Frame); break;
        case ActionCode::GetURL: {
            const UrlArgs& U = PayloadOf<UrlArgs>(A, At);
            W.String(U.Url);
            W.String(U.Target);
            break;
        }
        case ActionCode::StoreRegister: W.UI8(PayloadOf<RegisterArg>(A, At).Register); break;
        case ActionCode::ConstantPool: {
            const PoolArgs& C = PayloadOf<PoolArgs>(A, At);
            CheckFits(C.Strings.size(), 0xFFFF, "ConstantPool string count", At);
            W.UI16(static_cast<uint16_t>(C.Strings.size()));
            for (const std::string& Str : C.Strings)
                W.String(Str);
            break;
        }
        case ActionCode::WaitForFrame: {
            const WaitArgs& Wt = PayloadOf<WaitArgs>(A, At);
            // WaitForFrame writes the frame and then the skip count. WaitForFrame2 below writes
            // only the skip count and ignores Frame.
            W.UI16(Wt.Frame);
            W.UI8(Wt.SkipCount);
            break;
        }
        case ActionCode::WaitForFrame2: W.UI8(PayloadOf<WaitArgs>(A, At).SkipCount); break;
        case ActionCode::SetTarget:
        case ActionCode::GotoLabel: W.String(PayloadOf<NameArg>(A, At).Name); break;
        case ActionCode::Push: EncodePush(W, PayloadOf<PushArgs>(A, At)); break;
        case ActionCode::Jump:
        case ActionCode::If:
            // The branch is recorded with this action's start. A zero offset is written for now
            // and patched in EncodeScopeList.
            S.Fixups.push_back({PayloadOf<BranchArg>(A, At).Target, At, A.Code});
            W.SI16(0);
            break;
        case ActionCode::GetURL2: W.UI8(PayloadOf<FlagsArg>(A, At).Flags); break;
        case ActionCode::GotoFrame2: {
            const FlagsArg& F = PayloadOf<FlagsArg>(A, At);
            W.UI8(F.Flags);
            // The scene bias UI16 is written only when its flag is set; otherwise SceneBias is
            // ignored.
            if (F.Flags & GotoFlag::SceneBias)
                W.UI16(F.SceneBias);
            break;
        }
        // The header length covers the name, the parameters and the body-size field, but not the
        // body. The body follows the action and its size goes in that field. The case returns
        // early because the length is patched before the body is written.
        case ActionCode::DefineFunction:
        case ActionCode::DefineFunction2: {
            const bool Two = A.Code == ActionCode::DefineFunction2;
            const Function& F = PayloadOf<Function>(A, At);
            W.String(F.Name);
            CheckFits(F.Params.size(), 0xFFFF, Name + " parameter count", At);
            W.UI16(static_cast<uint16_t>(F.Params.size()));
            // DefineFunction2 adds a register count and flags, plus a register byte before each
            // parameter name.
            if (Two) {
                W.UI8(F.RegisterCount);
                W.UI16(F.Flags);
            }
            for (const Param& Prm : F.Params) {
                if (Two)
                    W.UI8(Prm.Register);
                W.String(Prm.Name);
            }
            const size_t SizeField = W.Size();
            W.UI16(0);
            // The data length is everything written after the 3-byte header, up to and including
            // the body-size field.
            CheckFits(W.Size() - At - 3, 0xFFFF, Name + " data length", At);
            W.PatchUI16(At + 1, static_cast<uint16_t>(W.Size() - At - 3));
            // Passing nullptr gives the function body its own label scope, so no branch crosses
            // the function boundary.
            EncodeBody(W, F.Body, SizeField, nullptr, Two ? "DefineFunction2 body" : "DefineFunction body", At);
            return;
        }
        case ActionCode::With: {
            // The only data is the UI16 body size, so the length is 2. The body follows and shares
            // the enclosing scope, so branches may cross into or out of it.
            W.UI16(0);
            W.PatchUI16(At + 1, 2);
            EncodeBody(W, PayloadOf<WithArgs>(A, At).Body, At + 3, &S, "With body", At);
            return;
        }
        case ActionCode::Try: {
            const TryBlock& T = PayloadOf<TryBlock>(A, At);
            // The layout is a flags byte, three UI16 sizes for try, catch and finally at At+4,
            // At+6 and At+8, then a catch register or name. For example, At = 50 puts the flags at
            // 53 and the sizes at 54, 56 and 58.
            W.UI8(T.Flags);
            W.UI16(0);
            W.UI16(0);
            W.UI16(0);
            if (T.Flags & TryFlag::CatchInRegister)
                W.UI8(T.CatchRegister);
            else
                W.String(T.CatchName);
            CheckFits(W.Size() - At - 3, 0xFFFF, "Try data length", At);
            W.PatchUI16(At + 1, static_cast<uint16_t>(W.Size() - At - 3));
            // The three blocks are written in this order and share S, so labels in one are visible
            // to branches in the others.
            EncodeBody(W, T.Try, At + 4, &S, "try block", At);
            EncodeBody(W, T.Catch, At + 6, &S, "catch block", At);
            EncodeBody(W, T.Finally, At + 8, &S, "finally block", At);
            return;
        }
        // Any other code listed by HasData gets no payload bytes here.
        default: break;
        }
    }
    // For most actions, the length is everything written after the 3-byte header.
    const size_t Length = W.Size() - At - 3;
    CheckFits(Length, 0xFFFF, Name + " data length", At);
    W.PatchUI16(At + 1, static_cast<uint16_t>(Length));
}

void EncodeList(Writer& W, const ActionList& L, EncodeScope& S)
{
    for (const Action& A : L)
        EncodeOne(W, A, S);
}

}  // namespace

// The top-level list is one scope of its own.
void EncodeActions(Writer& W, const ActionList& L) { EncodeScopeList(W, L); }

void EncodeActions(Writer& W, const ActionBlock& B)
{
    // Branches resolve within the actions only. The trailing bytes are appended afterwards,
    // unchanged.
    EncodeScopeList(W, B.Actions);
    W.Bytes(B.Trailing);
}

std::vector<uint8_t> EncodeActions(const ActionList& L)
{
    // A fresh writer makes all offsets start at zero.
    Writer W;
    EncodeActions(W, L);
    return W.Take();
}

// ---- Asm ----

Asm& Asm::Emit(Action A)
{
    // Appends the action and returns the builder, so calls can be chained.
    FList.push_back(std::move(A));
    return *this;
}

Asm& Asm::Op(ActionCode Code)
{
    // The action's Data is left at its default value.
    Action A;
    A.Code = Code;
    return Emit(std::move(A));
}

namespace {

Action Make(ActionCode Code, Action::Payload Data)
{
    Action A;
    A.Code = Code;
    A.Data = std::move(Data);
    return A;
}

}  // namespace

Asm& Asm::Label(std::string Name) { return Emit(Make(ActionCode::Label, NameArg{std::move(Name)})); }
Asm& Asm::Push(std::vector<PushValue> Values) { return Emit(Make(ActionCode::Push, PushArgs{std::move(Values)})); }
Asm& Asm::GotoFrame(uint16_t Frame) { return Emit(Make(ActionCode::GotoFrame, FrameArg{Frame})); }
Asm& Asm::GetURL(std::string Url, std::string Target)
{
    return Emit(Make(ActionCode::GetURL, UrlArgs{std::move(Url), std::move(Target)}));
}
Asm& Asm::StoreRegister(uint8_t Register) { return Emit(Make(ActionCode::StoreRegister, RegisterArg{Register})); }
Asm& Asm::ConstantPool(std::vector<std::string> Strings)
{
    return Emit(Make(ActionCode::ConstantPool, PoolArgs{std::move(Strings)}));
}
Asm& Asm::WaitForFrame(uint16_t Frame, uint8_t SkipCount)
{
    return Emit(Make(ActionCode::WaitForFrame, WaitArgs{Frame, SkipCount}));
}
Asm& Asm::SetTarget(std::string Name) { return Emit(Make(ActionCode::SetTarget, NameArg{std::move(Name)})); }
Asm& Asm::GotoLabel(std::string Label) { return Emit(Make(ActionCode::GotoLabel, NameArg{std::move(Label)})); }
// The frame is stored as 0; the encoder does not write it for this code.
Asm& Asm::WaitForFrame2(uint8_t SkipCount) { return Emit(Make(ActionCode::WaitForFrame2, WaitArgs{0, SkipCount})); }
Asm& Asm::Jump(std::string Label) { return Emit(Make(ActionCode::Jump, BranchArg{std::move(Label)})); }
Asm& Asm::If(std::string Label) { return Emit(Make(ActionCode::If, BranchArg{std::move(Label)})); }
// The scene bias is stored as 0; GetURL2 never writes it.
Asm& Asm::GetURL2(uint8_t Flags) { return Emit(Make(ActionCode::GetURL2, FlagsArg{Flags, 0})); }
Asm& Asm::GotoFrame2(bool Play, std::optional<uint16_t> SceneBias)
{
    // Play sets the Play flag, and a present SceneBias sets the SceneBias flag. An absent bias is
    // stored as 0, and the encoder does not write it.
    const auto Flags = static_cast<uint8_t>((Play ? GotoFlag::Play : 0) | (SceneBias ? GotoFlag::SceneBias : 0));
    return Emit(Make(ActionCode::GotoFrame2, FlagsArg{Flags, SceneBias.value_or(0)}));
}
Asm& Asm::DefineFunction(std::string Name, std::vector<std::string> Params, ActionList Body)
{
    Function F;
    F.Name = std::move(Name);
    for (std::string& P : Params)
        F.Params.push_back({0, std::move(P)});
    F.Body = std::move(Body);
    return Emit(Make(ActionCode::DefineFunction, std::move(F)));
}
// The Function is used as given, including its registers, register count and flags.
Asm& Asm::DefineFunction2(Function F) { return Emit(Make(ActionCode::DefineFunction2, std::move(F))); }
Asm& Asm::With(ActionList Body) { return Emit(Make(ActionCode::With, WithArgs{std::move(Body)})); }
Asm& Asm::Try(TryBlock T) { return Emit(Make(ActionCode::Try, std::move(T))); }

}  // namespace swf

/*
 * Decodes AVM1 action bytes into the Action model and turns the byte-offset targets of Jump and If
 * into named Label pseudo-actions. DecodeActions runs DecodeList over the top list, and DecodeList
 * calls DecodeOne for each action; DecodeOne records every action start and branch target in the
 * current Scope and calls Body for nested lists. With and Try bodies share the enclosing Scope,
 * while each function body gets its own Scope, which is resolved as soon as it is decoded. Resolve
 * checks the targets and inserts labels named by decimal offset. Renumber then renames those
 * labels L1, L2, ... and rewrites branch targets through a name map, so Resolve must run first.
 */
#include "Actions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>

namespace swf {

// The X-macros expand into one case per known code. Any other byte returns nullptr, and so does
// Label, since 0x100 never fits a uint8_t.
const char* ActionName(uint8_t Code)
{
    switch (static_cast<ActionCode>(Code)) {
#define SWF_ACTION_NAME(Name, Code) \
    case ActionCode::Name:          \
        return #Name;
        SWF_SIMPLE_ACTIONS(SWF_ACTION_NAME)
        SWF_DATA_ACTIONS(SWF_ACTION_NAME)
#undef SWF_ACTION_NAME
    default:
        return nullptr;
    }
}

std::string ActionCodeName(ActionCode Action)
{
    const auto Code = static_cast<uint16_t>(Action);
    // Label is tested first because its value 0x100 cannot be looked up by byte.
    if (Action == ActionCode::Label)
        return "Label";
    if (Code <= 0xFF)
        if (const char* N = ActionName(static_cast<uint8_t>(Code)))
            return N;
    // 16 bytes hold "Action0x" plus up to four hex digits; for example, code 0x85 gives
    // "Action0x85".
    char B[16];
    std::snprintf(B, sizeof B, "Action0x%02X", Code);
    return B;
}

// ---- PushValue ----

PushValue PushValue::String(std::string S)
{
    PushValue V;
    V.Type = Kind::String;
    V.Str = std::move(S);
    return V;
}

PushValue PushValue::Float(float F)
{
    PushValue V;
    V.Type = Kind::Float;
    // The float's 32 bits go into the low half of Bits and stay bit-exact, NaN payloads included.
    V.Bits = std::bit_cast<uint32_t>(F);
    return V;
}

PushValue PushValue::Double(double D)
{
    PushValue V;
    V.Type = Kind::Double;
    V.Bits = std::bit_cast<uint64_t>(D);
    return V;
}

namespace {

// Shared builder for the kinds whose payload lives in Int.
PushValue Small(PushValue::Kind K, int32_t I)
{
    PushValue V;
    V.Type = K;
    V.Int = I;
    return V;
}

}  // namespace

PushValue PushValue::Integer(int32_t I) { return Small(Kind::Integer, I); }
PushValue PushValue::Boolean(bool B) { return Small(Kind::Boolean, B ? 1 : 0); }
PushValue PushValue::Null() { return Small(Kind::Null, 0); }
PushValue PushValue::Undefined() { return Small(Kind::Undefined, 0); }
PushValue PushValue::Register(uint8_t N) { return Small(Kind::Register, N); }
// The kind follows the index width: 255 gives Constant8 (one byte when stored) and 256 gives
// Constant16 (two bytes).
PushValue PushValue::Constant(uint16_t Index) { return Small(Index < 256 ? Kind::Constant8 : Kind::Constant16, Index); }

double PushValue::Number() const
{
    // A Float reads only the low 32 bits; every other kind reinterprets all 64 bits as a double,
    // so the result means something only for Float and Double.
    if (Type == Kind::Float)
        return std::bit_cast<float>(static_cast<uint32_t>(Bits));
    return std::bit_cast<double>(Bits);
}

namespace {

std::string CodeName(ActionCode Code) { return ActionCodeName(Code); }

Action MakeLabel(std::string Name, size_t Offset)
{
    Action A;
    A.Code = ActionCode::Label;
    A.Data = NameArg{std::move(Name)};
    A.Offset = static_cast<uint32_t>(Offset);
    return A;
}

// ---- decoding ----

struct Branch {
    size_t At;       // offset of the Jump or If
    int64_t Target;  // absolute
    ActionCode Code;
};

// What a label scope (a function body or the top list, with its With and Try bodies) decoded.
struct Scope {
    // These are byte offsets. End is one past the scope's last byte, and a branch may target it
    // even though no action starts there.
    size_t Begin = 0, End = 0;
    // Used in the "lies outside" error message.
    const char* Name = "the action list";
    std::vector<size_t> Starts;  // offsets of its actions, ascending
    // Branches from this scope's own list and from its With and Try bodies, but not from nested
    // function bodies.
    std::vector<Branch> Branches;
};

ActionList DecodeList(Reader& R, int Depth, Scope& S, bool StopAtEnd);
void Resolve(const Scope& S, ActionList& L);

// A known action's data must be used up by its fields.
void NoMore(const Reader& P, ActionCode Code)
{
    if (!P.AtEnd())
        P.Fail(CodeName(Code) + " has " + std::to_string(P.Remaining()) + " bytes after its fields");
}

// A count of entries that take at least MinBytes each must fit the bytes left.
void CheckCount(const Reader& P, size_t Count, size_t MinBytes, const std::string& What)
{
    // Dividing avoids overflow in Count * MinBytes. For example, 10 bytes left with MinBytes 2
    // allows at most 5 entries.
    if (Count > P.Remaining() / MinBytes)
        P.Fail(What + " count " + std::to_string(Count) + " exceeds the " + std::to_string(P.Remaining()) +
               " bytes left");
}

// The Size bytes after the current action: a nested list at Depth, in scope Shared or, for a
// function body (Shared null), in a scope of its own.
ActionList Body(Reader& R, size_t Size, int Depth, Scope* Shared, const char* What, size_t At)
{
    // The depth is checked before any body bytes are read, which bounds the recursion through
    // DecodeOne and Body.
    if (Depth > MaxActionNesting)
        throw SwfError(At, "actions nested deeper than " + std::to_string(MaxActionNesting) + " levels");
    // The body is the Size bytes of R that follow the action's own data; they are not inside its
    // length-bounded data.
    Reader B = R.Sub(Size, What);
    if (Shared)
        return DecodeList(B, Depth, *Shared, false);
    Scope S;
    // Begin and End bound this body's branch checks, so a branch cannot leave the function body.
    S.Begin = B.Offset();
    S.Name = "its function body";
    ActionList L = DecodeList(B, Depth, S, false);
    S.End = B.Offset();
    Resolve(S, L);
    return L;
}

// Values repeat until the Push data runs out. Each value is a type byte followed by a payload
// whose size depends on the kind.
PushArgs DecodePush(Reader& P)
{
    using K = PushValue::Kind;
    PushArgs Out;
    while (!P.AtEnd()) {
        const size_t At = P.Offset();
        PushValue V;
        V.Type = static_cast<K>(P.UI8());
        switch (V.Type) {
        case K::String: V.Str = P.String(); break;
        case K::Float: V.Bits = P.UI32(); break;
        case K::Null:
        case K::Undefined: break;
        case K::Register:
        case K::Boolean:
        case K::Constant8: V.Int = P.UI8(); break;
        case K::Double: {
            // The high word is read in its own statement so that it is read first; the order of
            // operands within one expression is unspecified.
            const uint64_t Hi = P.UI32();
            V.Bits = Hi << 32 | P.UI32();
            break;
        }
        // The 32 bits are kept as a signed value.
        case K::Integer: V.Int = static_cast<int32_t>(P.UI32()); break;
        case K::Constant16: V.Int = P.UI16(); break;
        default:
            throw SwfError(At, "Push value of unknown type " + std::to_string(static_cast<int>(V.Type)));
        }
        Out.Values.push_back(std::move(V));
    }
    return Out;
}

Action DecodeOne(Reader& R, int Depth, Scope& S)
{
    Action A;
    // The start is recorded before the code byte is read, so Starts holds the offset that a branch
    // to this action computes.
    A.Offset = static_cast<uint32_t>(R.Offset());
    S.Starts.push_back(R.Offset());
    const uint8_t Byte = R.UI8();
    A.Code = static_cast<ActionCode>(Byte);
    // Codes below 0x80 have no length field and no data.
    if (Byte < 0x80)
        return A;
    const std::string Name = CodeName(A.Code);
    const uint16_t Length = R.UI16();
    // P is limited to Length bytes, so field reads cannot run into the next action.
    Reader P = R.Sub(Length, Name + " data");
    switch (A.Code) {
    case ActionCode::GotoFrame: A.Data = FrameArg{P.UI16()}; break;
    case ActionCode::GetURL: {
        UrlArgs U;
        U.Url = P.String();
        U.Target = P.String();
        A.Data = std::move(U);
        break;
    }
    case ActionCode::StoreRegister: A.Data = RegisterArg{P.UI8()}; break;
    case ActionCode::ConstantPool: {
        const uint16_t Count = P.UI16();
        CheckCount(P, Count, 1, "ConstantPool string");
        PoolArgs C;
        C.Strings.reserve(Count);
        for (uint16_t I = 0; I < Count; ++I)
            C.Strings.push_back(P.String());
        A.Data = std::move(C);
        break;
    }
    case ActionCode::WaitForFrame: {
        const uint16_t Frame = P.UI16();
        A.Data = WaitArgs{Frame, P.UI8()};
        break;
    }
    case ActionCode::WaitForFrame2: A.Data = WaitArgs{0, P.UI8()}; break;
    case ActionCode::SetTarget:
    case ActionCode::GotoLabel: A.Data = NameArg{P.String()}; break;
    case ActionCode::Push: A.Data = DecodePush(P); break;
    case ActionCode::Jump:
    case ActionCode::If: {
        // The offset is relative to the end of the whole action. For example, a Jump at 100
        // occupies 5 bytes, so an SI16 of -5 targets 100, the Jump itself.
        const int64_t Target = static_cast<int64_t>(R.Offset()) + P.SI16();
        S.Branches.push_back({A.Offset, Target, A.Code});
        // The placeholder is the decimal offset, which is the same name MakeLabel gives the label
        // at that target.
        A.Data = BranchArg{std::to_string(Target)};  // named by Resolve and Renumber
        break;
    }
    case ActionCode::GetURL2: A.Data = FlagsArg{P.UI8(), 0}; break;
    case ActionCode::GotoFrame2: {
        FlagsArg F;
        F.Flags = P.UI8();
        // The bias field is present only when the SceneBias flag is set.
        if (F.Flags & GotoFlag::SceneBias)
            F.SceneBias = P.UI16();
        A.Data = F;
        break;
    }
    case ActionCode::DefineFunction:
    case ActionCode::DefineFunction2: {
        const bool Two = A.Code == ActionCode::DefineFunction2;
        Function F;
        F.Name = P.String();
        const uint16_t Count = P.UI16();
        if (Two) {
            F.RegisterCount = P.UI8();
            F.Flags = P.UI16();
        }
        // This runs after the header fields are read, so Remaining counts only the parameter bytes
        // and the size field.
        CheckCount(P, Count, Two ? 2 : 1, Name + " parameter");
        F.Params.reserve(Count);
        for (uint16_t I = 0; I < Count; ++I) {
            Param Prm;
            if (Two)
                Prm.Register = P.UI8();
            Prm.Name = P.String();
            F.Params.push_back(std::move(Prm));
        }
        const uint16_t Size = P.UI16();
        NoMore(P, A.Code);
        // A null scope gives the body a Scope of its own, resolved inside Body.
        F.Body = Body(R, Size, Depth + 1, nullptr, Two ? "DefineFunction2 body" : "DefineFunction body", A.Offset);
        A.Data = std::move(F);
        break;
    }
    case ActionCode::With: {
        const uint16_t Size = P.UI16();
        NoMore(P, A.Code);
        A.Data = WithArgs{Body(R, Size, Depth + 1, &S, "With body", A.Offset)};
        break;
    }
    case ActionCode::Try: {
        TryBlock T;
        T.Flags = P.UI8();
        const uint16_t TrySize = P.UI16(), CatchSize = P.UI16(), FinallySize = P.UI16();
        // Exactly one of the register or the name is read, chosen by the flag.
        if (T.Flags & TryFlag::CatchInRegister)
            T.CatchRegister = P.UI8();
        else
            T.CatchName = P.String();
        NoMore(P, A.Code);
        // The three blocks follow the Try action back to back, in this order.
        T.Try = Body(R, TrySize, Depth + 1, &S, "try block", A.Offset);
        T.Catch = Body(R, CatchSize, Depth + 1, &S, "catch block", A.Offset);
        T.Finally = Body(R, FinallySize, Depth + 1, &S, "finally block", A.Offset);
        A.Data = std::move(T);
        break;
    }
    default:
        // A known code without a case here, such as Call (0x9E), keeps no payload, and the check
        // below then fails if its length is nonzero. Unknown codes keep their bytes.
        if (!ActionName(Byte)) {
            const auto B = P.Rest();
            A.Data = RawData{std::vector<uint8_t>(B.begin(), B.end())};
        }
        break;
    }
    // This catches leftover bytes for every case that did not check already.
    NoMore(P, A.Code);
    return A;
}

ActionList DecodeList(Reader& R, int Depth, Scope& S, bool StopAtEnd)
{
    ActionList L;
    while (!R.AtEnd()) {
        L.push_back(DecodeOne(R, Depth, S));
        // Only the top list stops early, after appending its End. An End inside a nested body does
        // not stop the body.
        if (StopAtEnd && L.back().Code == ActionCode::End)
            break;
    }
    return L;
}

// Puts a label before each action of the scope that starts at a target; function bodies are
// scopes of their own and already done.
void InsertLabels(ActionList& L, const std::vector<size_t>& Targets)
{
    // Labels go before their action. Nested With and Try lists get their own labels because they
    // share the scope.
    ActionList Out;
    Out.reserve(L.size());
    for (Action& A : L) {
        if (std::binary_search(Targets.begin(), Targets.end(), A.Offset))
            Out.push_back(MakeLabel(std::to_string(A.Offset), A.Offset));
        if (auto* W = A.Get<WithArgs>())
            InsertLabels(W->Body, Targets);
        else if (auto* T = A.Get<TryBlock>()) {
            InsertLabels(T->Try, Targets);
            InsertLabels(T->Catch, Targets);
            InsertLabels(T->Finally, Targets);
        }
        Out.push_back(std::move(A));
    }
    L = std::move(Out);
}

// Checks the scope's branch targets and adds labels named by their offsets.
void Resolve(const Scope& S, ActionList& L)
{
    if (S.Branches.empty())
        return;
    std::vector<size_t> Targets;
    for (const Branch& B : S.Branches) {
        // A negative target never counts as a start; it falls through to the error below.
        const bool AtStart = B.Target >= 0 && std::binary_search(S.Starts.begin(), S.Starts.end(),
                                                                  static_cast<size_t>(B.Target));
        if (!AtStart && B.Target != static_cast<int64_t>(S.End)) {
            const std::string What = CodeName(B.Code) + " target " + std::to_string(B.Target);
            // A target inside the scope's byte range that is not a start lands mid-action, and so
            // does one inside a nested function body.
            if (B.Target >= static_cast<int64_t>(S.Begin) && B.Target < static_cast<int64_t>(S.End))
                throw SwfError(B.At, What + " falls inside an action");
            throw SwfError(B.At, What + " lies outside " + S.Name);
        }
        Targets.push_back(static_cast<size_t>(B.Target));
    }
    // Several branches may share a target, so the list is sorted and deduplicated; binary_search
    // in InsertLabels relies on the sorted order.
    std::sort(Targets.begin(), Targets.end());
    Targets.erase(std::unique(Targets.begin(), Targets.end()), Targets.end());
    InsertLabels(L, Targets);
    // No action starts at End, so that label goes last in the top list. For example, in scope
    // 0..20 an If to 20 gets a label after the last action.
    if (Targets.back() == S.End)
        L.push_back(MakeLabel(std::to_string(S.End), S.End));
}

// Final label names, "L1", "L2", ... in list order, which is address order.
using NameMap = std::map<std::string, std::string>;

void Renumber(ActionList& L, int& Next);

// Walking in list order, which is address order, numbers labels in address order; the first one
// becomes L1.
void NameLabels(ActionList& L, NameMap& Names, int& Next)
{
    for (Action& A : L) {
        if (A.Code == ActionCode::Label) {
            std::string& N = A.Get<NameArg>()->Name;
            std::string Label(1, 'L');
            Label += std::to_string(++Next);
            // The label takes its new name, and the map records old name to new for Retarget.
            N = Names[N] = Label;
        } else if (auto* W = A.Get<WithArgs>()) {
            NameLabels(W->Body, Names, Next);
        } else if (auto* T = A.Get<TryBlock>()) {
            NameLabels(T->Try, Names, Next);
            NameLabels(T->Catch, Names, Next);
            NameLabels(T->Finally, Names, Next);
        } else if (auto* F = A.Get<Function>()) {
            // A function body gets its own map but the shared counter, so numbering keeps rising
            // in address order.
            Renumber(F->Body, Next);
        }
    }
}

void Retarget(ActionList& L, const NameMap& Names)
{
    for (Action& A : L) {
        if (auto* B = A.Get<BranchArg>())
            B->Target = Names.at(B->Target);
        else if (auto* W = A.Get<WithArgs>())
            Retarget(W->Body, Names);
        else if (auto* T = A.Get<TryBlock>()) {
            Retarget(T->Try, Names);
            Retarget(T->Catch, Names);
            Retarget(T->Finally, Names);
        }
    }
}

void Renumber(ActionList& L, int& Next)
{
    NameMap Names;
    NameLabels(L, Names, Next);
    Retarget(L, Names);
}

}  // namespace

ActionBlock DecodeActions(Reader& R)
{
    // The offsets are stored in uint32_t Action::Offset, so the whole block must end below 2^32.
    if (R.Offset() + R.Remaining() > UINT32_MAX)
        R.Fail("action block reaches past offset 0xFFFFFFFF");
    Scope S;
    S.Begin = R.Offset();
    ActionBlock B;
    B.Actions = DecodeList(R, 0, S, true);
    // End is taken before Trailing is read, so a branch to the byte just after the top-level End
    // is accepted.
    S.End = R.Offset();
    const auto Rest = R.Rest();
    B.Trailing.assign(Rest.begin(), Rest.end());
    Resolve(S, B.Actions);
    // Starting at 0 makes the first label L1.
    int Next = 0;
    Renumber(B.Actions, Next);
    return B;
}

ActionBlock DecodeActions(std::span<const uint8_t> Data, size_t Base)
{
    // Base is the offset given to Data's first byte, so error offsets and Action::Offset are
    // counted from it.
    Reader R(Data, Base, "action block");
    return DecodeActions(R);
}

}  // namespace swf

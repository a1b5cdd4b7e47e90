// Runs action lists: the loop over the action codes with what only it needs (try blocks, the
// timeline actions' frame arguments, instanceof), and frame scripts run from the player.
#include "Interpreter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "InterpreterPrivate.h"
#include "Operators.h"
#include "Utf8.h"

namespace swf::avm1 {

namespace {

// Characters [Start, Start + Count) of S; Count < 0 means to the end.
std::string SubChars(std::string_view S, int64_t Start, int64_t Count)
{
    // Works on decoded code points, so Start and Count count characters, not bytes:
    // SubChars("héllo", 1, 2) gives "él". A Start at or past the end gives the empty string. Start
    // must not be negative, which the StringExtract case makes sure of.
    const std::u32string C = utf8::Decode(S);
    if (Start >= int64_t(C.size()))
        return "";
    return utf8::Encode(std::u32string_view(C).substr(size_t(Start), Count < 0 ? std::u32string::npos : size_t(Count)));
}

uint32_t FirstCodePoint(std::string_view S)
{
    // Four bytes are the most one UTF-8 sequence takes, so decoding only them is enough for the
    // first character; an empty string gives 0.
    const std::u32string C = utf8::Decode(S.substr(0, 4));
    return C.empty() ? 0 : utf8::CodeOf(C[0]);
}

std::string EncodeCodePoint(uint32_t V)
{
    std::string S;
    // Zero, values past U+10FFFF and the surrogate range U+D800..U+DFFF all give the empty string.
    if (V != 0 && V < 0x110000 && (V < 0xD800 || V > 0xDFFF))
        utf8::Append(S, char32_t(V));
    return S;
}

int64_t ClampIndex(double N)
{
    // NaN counts as 0; other values are truncated toward zero and held to ±1e15 before the int64
    // cast, so infinities convert without overflow: 3.7 gives 3, -2.5 gives -2, infinity gives
    // 1e15.
    if (std::isnan(N))
        return 0;
    return int64_t(std::clamp(std::trunc(N), -1e15, 1e15));
}

bool IsDigits(std::string_view S)
{
    // Only ASCII digits, and at least one: "5" counts, while "", "+5", "5.0" and " 5" do not.
    return !S.empty() && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

}  // namespace

Interpreter::Completion Interpreter::ExecuteTimeline(const ActionList& L, TimelineObject& Clip, bool FrameScript)
{
    Activation A = TimelineActivation(Clip);
    // Only frame scripts set Base, which the loop in Execute checks after each call to end the
    // script of a clip removed meanwhile.
    if (FrameScript)
        A.Base = &Clip;
    // Action lists run from outside scripts share one stack and constant pool through the frame:
    // what one leaves the next one finds. One run by Call starts with its caller's pool, and
    // what it leaves on the stack stays there for the caller, as a function's leftovers do.
    const bool Outermost = FActive.empty();
    // Only the outermost run puts the stack base at the bottom and takes the pool the previous
    // outermost run left; a nested run keeps the stack base TimelineActivation gave it.
    if (Outermost) {
        A.StackBase = 0;
        A.Pool = FFramePool;
    } else {
        A.Pool = FActive.back()->Pool;
    }
    FActive.push_back(&A);
    Completion C = Execute(L, A);
    FActive.pop_back();
    // Only an outermost run stores its pool back, so a ConstantPool action in a nested run, one
    // started by Call, reaches no later run.
    if (Outermost)
        FFramePool = A.Pool;
    return C;
}

bool Interpreter::Run(const ActionList& L, TimelineObject& Clip, bool FrameScript)
{
    // A dead clip counts as having run without stopping and gives true; with scripts turned off
    // nothing runs and false is returned.
    if (!Clip.Alive())
        return true;
    if (FScriptsOff)
        return false;
    FRanScripts = true;
    Completion C = ExecuteTimeline(L, Clip, FrameScript);
    EndScript(C);
    // Only a Stopped completion gives false; a Throw or Return completion still gives true.
    return C.Type != Completion::Stopped;
}

bool Interpreter::InstanceOf(const Value& V, const Value& Ctor)
{
    // Both operands must be objects, so a primitive on the left is never an instance of anything.
    Object* O = V.ObjectOrNull();
    Object* C = Ctor.ObjectOrNull();
    if (!O || !C)
        return false;
    Object* Proto = FRealm.Get(*C, "prototype").ObjectOrNull();
    if (!Proto)
        return false;
    int Guard = 0;
    // The walk starts at O's prototype, not at O, and gives up after 256 links, so a cyclic chain
    // cannot loop forever. For o = new B() where B extends A, A.prototype is found on the second
    // link.
    for (Object* P = O->Proto(); P && Guard < 256; P = P->Proto(), ++Guard) {
        if (P == Proto)
            return true;
        // At each prototype the interfaces ImplementsOp recorded for it count too, but only one
        // level deep: an interface's own interfaces are not looked at.
        auto It = FInterfaces.find(P);
        if (It != FInterfaces.end())
            for (Object* I : It->second)
                if (FRealm.Get(*I, "prototype").ObjectOrNull() == Proto)
                    return true;
    }
    return false;
}

// ---- timelines

void Interpreter::GotoFrame2(Activation& A, const Value& FrameArg, bool Play, uint16_t Bias)
{
    TimelineObject* Clip = TargetClip(A);
    // An object names its frame by its text.
    const Value Frame = FrameArg.IsObject() ? Value(Str(FrameArg)) : FrameArg;
    if (Frame.IsString()) {
        std::string_view S = Frame.AsString();
        // The last colon splits the path from the frame, so "_root.a:b:7" goes to frame "7" of the
        // clip "_root.a:b"; a string with no colon stays on the current target.
        size_t Colon = S.rfind(':');
        if (Colon != std::string_view::npos) {
            Clip = ClipOf(A, Value(std::string(S.substr(0, Colon))));
            S = S.substr(Colon + 1);
        }
        if (!Clip)
            return;
        // Digit strings are 1-based frame numbers: "5" goes to index 4 plus the scene bias. Values
        // above 1e9 are held at 1e9 so the int cast cannot overflow.
        if (IsDigits(S)) {
            Clip->GotoFrame(int(std::min<double>(std::stod(std::string(S)), 1e9)) - 1 + Bias, Play);
            return;
        }
        // Other text is tried as a label first. Only when no such label exists is it read as a
        // number, so "3.5" with no label of that name goes to frame 3, index 2.
        if (!Clip->GotoLabel(S, Play)) {
            double N = StringToNumber(S);
            if (std::isfinite(N))
                Clip->GotoFrame(int(std::clamp(N, -1e9, 1e9)) - 1 + Bias, Play);
        }
        return;
    }
    if (!Clip)
        return;
    // Numbers and other values are converted, truncated and held within ±1e9; NaN and infinities
    // leave the clip where it is.
    double N = Num(Frame);
    if (std::isfinite(N))
        Clip->GotoFrame(int(std::clamp(std::trunc(N), -1e9, 1e9)) - 1 + Bias, Play);
}

// ---- execution

Interpreter::Completion Interpreter::ExecuteTry(const TryBlock& T, Activation& A, const ActionList& Outer, size_t Next)
{
    // A jump out of a body to where the body ends the ordinary way (the finally body's start, the
    // catch body's end, the action after the whole block) completes it normally: compilers end
    // bodies with such jumps.
    auto LabelsFrom = [](const ActionList& L, size_t From, const std::string& Name) {
        // True when Name is one of the labels standing together at From, that is when a jump to
        // Name lands where reaching From would.
        for (size_t I = From; I < L.size() && L[I].Code == ActionCode::Label; ++I)
            if (L[I].Get<NameArg>()->Name == Name)
                return true;
        return false;
    };
    // From any body, a branch to a label just after the whole try action counts as an ordinary
    // end. From try and catch, so do the finally body's leading labels and labels that stand only
    // at the catch body's end.
    auto Ends = [&](const Completion& C, bool InFinally) {
        if (C.Type != Completion::Branch || !C.Label)
            return false;
        if (LabelsFrom(Outer, Next, *C.Label))
            return true;
        if (InFinally)
            return false;
        if (LabelsFrom(T.Finally, 0, *C.Label))
            return true;
        // The label must be followed by nothing but labels up to the catch body's end, so a jump
        // to it skips no catch code.
        const std::optional<size_t> InCatch = FindLabel(T.Catch, *C.Label);
        return InCatch && LabelsFrom(T.Catch, *InCatch, *C.Label) &&
               std::all_of(T.Catch.begin() + std::ptrdiff_t(*InCatch), T.Catch.end(),
                           [](const Action& X) { return X.Code == ActionCode::Label; });
    };
    // Turns such a branch into a normal completion, so finally, or the code after the block, runs
    // as if the body had simply ended.
    auto Leaves = [&](Completion& C) {
        if (Ends(C, false))
            C = {Completion::Normal, Value(), nullptr};
    };
    // The try body runs in the caller's activation: its registers, locals and scope chain are
    // shared with the surrounding code.
    Completion C = Execute(T.Try, A);
    Leaves(C);
    // Only a throw is caught, and only when the block has a catch body; without one a throw still
    // runs finally and then goes on outward.
    if (C.Type == Completion::Throw && (T.Flags & TryFlag::Catch)) {
        Value E = C.V;
        // A catch register past the activation's registers drops the exception value, but the
        // catch body still runs.
        if (T.Flags & TryFlag::CatchInRegister) {
            if (T.CatchRegister < A.Registers.size())
                A.Registers[T.CatchRegister] = E;
        } else if (A.Locals) {
            // Inside a function the exception becomes a local of that function; outside one it is
            // set as a variable by the usual path rules.
            A.Locals->Define(T.CatchName, E);
        } else {
            SetVariable(A, T.CatchName, E);
        }
        // Whatever the catch body completes with replaces the caught throw, so a throw inside
        // catch passes its own value on.
        C = Execute(T.Catch, A);
        Leaves(C);
    }
    // A stop skips finally altogether.
    if (C.Type == Completion::Stopped || !(T.Flags & TryFlag::Finally))
        return C;
    // finally runs on every way out but a stop; its own abrupt end wins.
    Completion F = Execute(T.Finally, A);
    // A finally that ends normally, or jumps just past the block, lets the earlier completion go
    // on: try { return 1 } finally {} still returns 1. A throw, return or stop inside finally
    // replaces it.
    return F.Type == Completion::Normal || Ends(F, true) ? C : F;
}

namespace {

// The highest 0-based frame index WaitForFrame treats as loaded.
constexpr double MaxFrameIndex = 16000;

// The actions that may run script code; Execute watches them so it can end a clip's script once a
// call has removed that clip.
bool IsCall(ActionCode C)
{
    return C == ActionCode::CallFunction || C == ActionCode::CallMethod || C == ActionCode::NewObject ||
           C == ActionCode::NewMethod || C == ActionCode::Call;
}

}  // namespace

Interpreter::Completion Interpreter::Execute(const ActionList& L, Activation& A)
{
    // The machine's own stack bounds how deep action lists may nest.
    if (FBlocks >= FLimits.MaxBlockNesting) {
        // Checked before the Nest guard exists, so a refused list leaves FBlocks unchanged.
        Stop("script stopped: blocks and calls nested more than " + std::to_string(FLimits.MaxBlockNesting) + " deep");
        return {Completion::Stopped, Value(), nullptr};
    }
    // Counts this list as one nesting level while Execute runs, undoing the count on every return
    // path.
    struct Nest {
        int& N;
        explicit Nest(int& C) : N(++C) {}
        ~Nest() { --N; }
    } Guard(FBlocks);
    const int Version = FRealm.Version();
    size_t Pc = 0;
    size_t Skip = 0;  // WaitForFrame: actions to skip
    // Jumps within this list. A label this list lacks ends it with a Branch completion pointing at
    // the target name, which an enclosing With or Try case looks up in its own list, and so on
    // outward.
    auto Branch = [&](const std::string& Target, Completion& Out) -> bool {
        std::optional<size_t> At = FindLabel(L, Target);
        if (!At) {
            Out.Type = Completion::Branch;
            Out.Label = &Target;
            return false;
        }
        Pc = *At;
        return true;
    };

    // Operators taking two operands, the second popped first.
    auto Binary = [&](auto Op) {
        // B is the value on top: for "a op b" pushed as a then b, X is a and B is b.
        Value B = Pop(), X = Pop();
        Push(Op(X, B));
    };
    // SWF 4 arithmetic: Add and Multiply convert the first operand first, the others the second.
    auto Numeric = [&](auto Op) {
        // Declarators run in order, so B is popped and converted before X, and a conversion hook
        // on the second operand runs first.
        double B = Num(Pop()), X = Num(Pop());
        Push(Value(Op(X, B)));
    };
    auto NumericInOrder = [&](auto Op) {
        // Both are popped first, then X is converted before B, so the first operand's conversion
        // runs first.
        Value B = Pop(), X = Pop();
        const double NX = Num(X);
        Push(Value(Op(NX, Num(B))));
    };
    auto Strings = [&](auto Op) {
        // B is converted to text before X, as in Numeric.
        std::string B = Str(Pop()), X = Str(Pop());
        Push(Op(X, B));
    };

    bool Called = false;  // the last action called something (a method of a value that is no object aside)
    while (Pc < L.size()) {
        // After a call, code running for a clip that has been removed ends.
        if (std::exchange(Called, false) && A.Base && (!A.Base->Alive() || A.Base->Removed()))
            return {};
        const Action& Act = L[Pc++];
        // For CallMethod and NewMethod the object operand sits second from the top, below the
        // method name, and only an object there arms the check. The size test keeps the look
        // inside this activation's part of the stack.
        if (A.Base && IsCall(Act.Code))
            Called = (Act.Code != ActionCode::CallMethod && Act.Code != ActionCode::NewMethod) ||
                     (FStack.size() >= 2 + A.StackBase && FStack[FStack.size() - 2].IsObject());
        // Labels are not charged to the budget and do not count toward a WaitForFrame skip.
        if (Act.Code == ActionCode::Label)
            continue;
        // Skipped actions run nothing and are not charged, but Pc still moves past them.
        if (Skip) {
            --Skip;
            continue;
        }
        // Set once a limit has stopped scripts; every nested list sees it here and ends with
        // Stopped.
        if (FStopping)
            return {Completion::Stopped, Value(), nullptr};
        // FBudget counts the actions still allowed this frame. At zero the message goes out only
        // once, and FStopping makes the lists that called this one end as well.
        if (FBudget == 0) {
            if (!FBudgetReported)
                Stop("script stopped: more than " + std::to_string(FLimits.ActionsPerFrame) +
                     " actions ran in one frame");
            FBudgetReported = true;
            FStopping = true;
            return {Completion::Stopped, Value(), nullptr};
        }
        --FBudget;
        ++FActionsRun;
        Work::Charge(1);

        switch (Act.Code) {
        // ---- SWF 3 timeline actions
        case ActionCode::End:
            return {};
        case ActionCode::NextFrame:
            // CurrentFrame is passed unchanged to move one frame on, as GotoFrame takes the
            // 0-based index that GotoFrame2 makes by subtracting one from a 1-based number.
            if (TimelineObject* T = TargetClip(A))
                T->GotoFrame(T->CurrentFrame(), false);
            break;
        case ActionCode::PreviousFrame:
            // Minus two steps one frame back in the same terms; on the first frame the index stays
            // at 0.
            if (TimelineObject* T = TargetClip(A))
                T->GotoFrame(std::max(T->CurrentFrame() - 2, 0), false);
            break;
        case ActionCode::Play:
            if (TimelineObject* T = TargetClip(A))
                T->Play();
            break;
        case ActionCode::Stop:
            if (TimelineObject* T = TargetClip(A))
                T->Stop();
            break;
        case ActionCode::ToggleQuality:
        case ActionCode::StopSounds:
            break;
        case ActionCode::GotoFrame:
            if (TimelineObject* T = TargetClip(A))
                T->GotoFrame(Act.Get<FrameArg>()->Frame, false);
            break;
        case ActionCode::GotoLabel:
            if (TimelineObject* T = TargetClip(A))
                T->GotoLabel(Act.Get<NameArg>()->Name, false);
            break;
        case ActionCode::GetURL: {
            const UrlArgs* U = Act.Get<UrlArgs>();
            // A plain GetURL sends method 0 and asks neither for a load into a target nor for
            // variables.
            FHost.GetUrl(UrlRequest{U->Url, U->Target, 0, false, false, TargetClip(A)});
            break;
        }
        // The movie is loaded whole: every frame counts as loaded, but for frame numbers past the
        // most a movie may have (16000 frames after the first, as int32).
        case ActionCode::WaitForFrame:
            // Only a frame past MaxFrameIndex counts as not loaded; then the next SkipCount
            // actions are skipped.
            if (Act.Get<WaitArgs>()->Frame > MaxFrameIndex)
                Skip = Act.Get<WaitArgs>()->SkipCount;
            break;
        case ActionCode::WaitForFrame2: {
            const Value F = Pop();
            // A non-number counts as frame 0, which is loaded; a number is made 0-based before the
            // test.
            const double N = F.IsNumber() ? F.AsNumber() - 1 : 0;  // 1-based
            // Only a whole number from 16002 to 2147483648 as a 1-based frame skips; fractions,
            // NaN and larger values count as loaded.
            if (N == std::trunc(N) && N > MaxFrameIndex && N <= 2147483647.0)
                Skip = Act.Get<WaitArgs>()->SkipCount;
            break;
        }
        case ActionCode::SetTarget: {
            const std::string& Name = Act.Get<NameArg>()->Name;
            SetTarget(A, Name);
            break;
        }
        case ActionCode::SetTarget2: {
            // A clip goes by its path (another clip of that name may answer), anything else by
            // its text: objects through their toString.
            Value V = Pop();
            auto* Clip = dynamic_cast<TimelineObject*>(V.ObjectOrNull());
            SetTarget(A, Clip ? Clip->DotPath() : Str(V));
            break;
        }

        // ---- SWF 4 stack and arithmetic
        case ActionCode::Push: {
            // Values go on in their listed order, so the last one ends up on top.
            for (const PushValue& P : Act.Get<PushArgs>()->Values) {
                switch (P.Type) {
                case PushValue::Kind::String: Push(Value(SourceText(P.Str))); break;
                case PushValue::Kind::Float:
                case PushValue::Kind::Double: Push(Value(P.Number())); break;
                case PushValue::Kind::Null: Push(Value(Null{})); break;
                case PushValue::Kind::Undefined: Push(Value()); break;
                case PushValue::Kind::Register:
                    // A register past this activation's registers reads as undefined.
                    Push(size_t(P.Int) < A.Registers.size() ? A.Registers[size_t(P.Int)] : Value());
                    break;
                case PushValue::Kind::Boolean: Push(Value(P.Int != 0)); break;
                case PushValue::Kind::Integer: Push(Value(double(P.Int))); break;
                case PushValue::Kind::Constant8:
                case PushValue::Kind::Constant16:
                    // With no pool, or an index past its end, a constant reads as undefined.
                    if (A.Pool && size_t(P.Int) < A.Pool->size())
                        Push(Value((*A.Pool)[size_t(P.Int)]));
                    else
                        Push(Value());
                    break;
                }
            }
            break;
        }
        case ActionCode::Pop:
            Pop();
            break;
        case ActionCode::Add:
            NumericInOrder([](double X, double B) { return X + B; });
            break;
        case ActionCode::Subtract:
            Numeric([](double X, double B) { return X - B; });
            break;
        case ActionCode::Multiply:
            NumericInOrder([](double X, double B) { return X * B; });
            break;
        case ActionCode::Divide: {
            double B = Num(Pop()), X = Num(Pop());
            // Before SWF 5 a division by zero gives the string "#ERROR#". From SWF 5 on, the usual
            // floating-point results apply: 1/0 is Infinity and 0/0 is NaN.
            if (B == 0 && Version < 5)
                Push(Value("#ERROR#"));
            else
                Push(Value(X / B));
            break;
        }
        case ActionCode::Modulo:
            // fmod keeps the sign of the dividend: -5 % 3 gives -2, and a zero divisor gives NaN.
            Numeric([](double X, double B) { return std::fmod(X, B); });
            break;
        case ActionCode::Equals:
            // Both operands are compared as numbers, so NaN equals nothing, itself included.
            Numeric([&](double X, double B) { return X == B; });
            break;
        case ActionCode::Less:
            Binary([&](const Value& X, const Value& B) { return Bool(Less(FRealm, X, B)); });
            break;
        case ActionCode::And:
            Binary([&](const Value& X, const Value& B) { return Bool(ToBoolean(FRealm, X) && ToBoolean(FRealm, B)); });
            break;
        case ActionCode::Or:
            Binary([&](const Value& X, const Value& B) { return Bool(ToBoolean(FRealm, X) || ToBoolean(FRealm, B)); });
            break;
        case ActionCode::Not:
            Push(Bool(!ToBoolean(FRealm, Pop())));
            break;
        case ActionCode::StringEquals:
            Strings([&](const std::string& X, const std::string& B) { return Bool(X == B); });
            break;
        case ActionCode::StringLess:
            Strings([&](const std::string& X, const std::string& B) { return Bool(X < B); });
            break;
        case ActionCode::StringGreater:
            Strings([&](const std::string& X, const std::string& B) { return Bool(X > B); });
            break;
        case ActionCode::StringLength:
        case ActionCode::MBStringLength: {
            // Before SWF 6 text is in the code page, a byte a character.
            Push(Value(double(utf8::Length(Str(Pop())))));
            break;
        }
        case ActionCode::StringAdd: {
            std::string B = Str(Pop()), X = Str(Pop());
            // Past the realm's string cap the result is the empty string instead of the joined
            // text.
            if (FRealm.CheckStringLength(X.size() + B.size()))
                Push(Value(X + B));
            else
                Push(Value(""));
            break;
        }
        case ActionCode::StringExtract:
        case ActionCode::MBStringExtract: {
            // count, index (1-based), string
            int64_t Count = ClampIndex(Num(Pop()));
            int64_t Index = ClampIndex(Num(Pop())) - 1;
            std::string S = Str(Pop());
            // An index of 0 or below starts at the first character. "hello" with index 2 and count
            // 3 gives "ell"; a negative count takes the rest, and a count of 0 gives "".
            if (Index < 0)
                Index = 0;
            Push(Value(SubChars(S, Index, Count < 0 ? -1 : Count)));
            break;
        }
        case ActionCode::ToInteger: {
            // NaN becomes 0 and other values are truncated toward zero, so -2.7 gives -2;
            // infinities pass through as they are.
            double N = Num(Pop());
            Push(Value(std::isnan(N) ? 0.0 : std::trunc(N)));
            break;
        }
        case ActionCode::CharToAscii:
        case ActionCode::MBCharToAscii: {
            std::string S = Str(Pop());
            // MB variants, and any variant from SWF 6 on, answer with the code point. Older plain
            // variants map it to its code-page value, and the empty string gives 0 either way.
            bool Chars = Act.Code == ActionCode::MBCharToAscii || Version >= 6;
            const uint32_t C = FirstCodePoint(S);
            Push(Value(double(Chars || S.empty() ? C : utf8::ToCodePage(C))));
            break;
        }
        case ActionCode::AsciiToChar:
        case ActionCode::MBAsciiToChar: {
            uint32_t C = ToUint32(FRealm, Pop());
            // Character mode writes the code point itself. Code-page mode keeps the low byte, so
            // 0x141 gives the byte 0x41, and a zero byte gives the empty string.
            bool Chars = Act.Code == ActionCode::MBAsciiToChar || Version >= 6;
            Push(Value(Chars ? EncodeCodePoint(C) : utf8::FromCodePage(std::string(C & 0xFF ? 1 : 0, char(C & 0xFF)))));
            break;
        }
        case ActionCode::Jump: {
            Completion Out;
            // A label outside this list ends the list, so an enclosing With or Try can look for
            // it.
            if (!Branch(Act.Get<BranchArg>()->Target, Out))
                return Out;
            break;
        }
        case ActionCode::If: {
            if (ToBoolean(FRealm, Pop())) {
                Completion Out;
                if (!Branch(Act.Get<BranchArg>()->Target, Out))
                    return Out;
            }
            break;
        }
        case ActionCode::Call: {
            Value Frame = Pop();
            std::string S = Str(Frame);
            TimelineObject* T = TargetClip(A);
            // As in GotoFrame2, the last colon splits a clip path from the frame; without a colon
            // the current target's frame is meant.
            size_t Colon = S.rfind(':');
            if (Colon != std::string::npos) {
                T = ClipOf(A, Value(S.substr(0, Colon)));
                S = S.substr(Colon + 1);
            }
            if (T) {
                // Each action list the clip has for that frame runs in turn, as a timeline
                // activation of that clip rather than of the caller.
                for (const ActionList* Frames : T->FrameActions(S)) {
                    Completion C = ExecuteTimeline(*Frames, *T);
                    // A Return or an unresolved Branch in a called frame ends only that frame's
                    // list; a stop or a throw ends the caller too.
                    if (C.Type == Completion::Stopped || C.Type == Completion::Throw)
                        return C;
                }
            }
            break;
        }
        case ActionCode::GetVariable: {
            std::string Name = Str(Pop());
            Push(GetVariable(A, Name));
            break;
        }
        case ActionCode::SetVariable: {
            Value V = Pop();
            // The value is on top and the name beneath it.
            std::string Name = Str(Pop());
            SetVariable(A, Name, V);
            break;
        }
        case ActionCode::GetURL2: {
            const uint8_t Flags = Act.Get<FlagsArg>()->Flags;
            // The target is on top and the URL beneath it; the flag bits choose the method and
            // whether the load goes into a target or loads variables.
            std::string Target = Str(Pop()), Url = Str(Pop());
            FHost.GetUrl(UrlRequest{std::move(Url), std::move(Target), uint8_t(Flags & UrlFlag::MethodMask),
                                    (Flags & UrlFlag::LoadTarget) != 0, (Flags & UrlFlag::LoadVariables) != 0,
                                    TargetClip(A)});
            break;
        }
        case ActionCode::GotoFrame2: {
            const FlagsArg* F = Act.Get<FlagsArg>();
            Value Frame = Pop();
            // The scene bias is added only when its flag is set.
            GotoFrame2(A, Frame, F->Flags & GotoFlag::Play, (F->Flags & GotoFlag::SceneBias) ? F->SceneBias : 0);
            break;
        }
        case ActionCode::GetProperty: {
            // The index is on top and the target beneath it. A non-finite index becomes -1; others
            // are held within -1..1e6 and truncated by the int cast, so 2.9 reads property 2.
            double Index = Num(Pop());
            Object* O = PropertyTarget(A, Pop());
            Push(GetPropertyByIndex(O, std::isfinite(Index) ? int(std::clamp(Index, -1.0, 1e6)) : -1));
            break;
        }
        case ActionCode::SetProperty: {
            Value V = Pop();
            // The value, then the index, then the target come off the stack; the index is reduced
            // as in GetProperty.
            double Index = Num(Pop());
            Object* O = PropertyTarget(A, Pop());
            SetPropertyByIndex(O, std::isfinite(Index) ? int(std::clamp(Index, -1.0, 1e6)) : -1, V);
            break;
        }
        case ActionCode::CloneSprite: {
            double Depth = Num(Pop());
            std::string Name = Str(Pop());
            Value Source = Pop();
            // A NaN or infinite depth ends the action here, with all three operands already taken,
            // so nothing is duplicated.
            if (!std::isfinite(Depth))
                break;
            // Finite depths are held to the int32 range before the cast.
            const int To = int(std::clamp(Depth, -2147483648.0, 2147483647.0));
            // A clip duplicates itself; any other object, or one a path string resolves to, is
            // passed to the host.
            if (TimelineObject* T = ClipOf(A, Source))
                T->Duplicate(Name, To);
            else if (Object* O = Source.IsObject() ? Source.ObjectOrNull() : ResolvePath(A, Str(Source)))
                FHost.DuplicateObject(*O, Name, To);
            break;
        }
        case ActionCode::RemoveSprite: {
            // As in CloneSprite, clips remove themselves and other objects go to the host.
            const Value Target = Pop();
            if (TimelineObject* T = ClipOf(A, Target))
                T->RemoveClip();
            else if (Object* O = Target.IsObject() ? Target.ObjectOrNull() : ResolvePath(A, Str(Target)))
                FHost.RemoveObject(*O);
            break;
        }
        case ActionCode::StartDrag: {
            Pop();  // target
            Pop();  // lock centre
            // Only the operands are consumed. The third one, read as a boolean, says whether four
            // bound values follow.
            if (ToBoolean(FRealm, Pop()))  // constrained: four more values
                for (int I = 0; I < 4; ++I)
                    Pop();
            break;
        }
        case ActionCode::EndDrag:
            break;
        case ActionCode::Trace: {
            Value V = Pop();
            // Undefined is written as "undefined" whatever text the version gives it elsewhere.
            FHost.Trace(V.IsUndefined() ? "undefined" : Str(V));
            break;
        }
        case ActionCode::GetTime:
            // Whole milliseconds, rounded down.
            Push(Value(std::floor(FHost.TimerMs())));
            break;
        case ActionCode::RandomNumber: {
            double Max = Num(Pop());
            double R = FRealm.Random();
            // floor(Max) bounds the result: with Max 5.9 and R from 0 up to 1, the result is 0..4.
            // A non-finite or non-positive Max gives 0.
            Push(Value(std::isfinite(Max) && Max > 0 ? std::floor(R * std::floor(Max)) : 0.0));
            break;
        }

        // ---- SWF 5
        case ActionCode::ConstantPool:
        {
            // Each string goes through SourceText, as pushed strings do. The pool becomes a new
            // shared vector, so activations still holding the old pool keep it unchanged.
            std::vector<std::string> Pool = Act.Get<PoolArgs>()->Strings;
            for (std::string& S : Pool)
                S = SourceText(S);
            A.Pool = std::make_shared<const std::vector<std::string>>(std::move(Pool));
        }
            break;
        case ActionCode::CallFunction: {
            // The name is on top, with the arguments beneath it as PopArgs takes them.
            std::string Name = Str(Pop());
            std::vector<Value> Args = PopArgs();
            Value F = GetVariable(A, Name);
            // A name that resolves to a SuperObject calls the base constructor instead of an
            // ordinary function.
            if (auto* Super = dynamic_cast<SuperObject*>(F.ObjectOrNull())) {
                Push(CallSuper(*Super, Args));  // super(...) called by name
                break;
            }
            // this is the object of the scope chain the name was found on, a function's
            // activation too.
            Value This;
            // With no scope object holding the name, this stays undefined.
            if (Object* S = FindScope(A, Name))
                This = Value(S);
            Push(FRealm.Call(F, This, Args));
            break;
        }
        case ActionCode::CallMethod: {
            // The name is on top, then the object, then the arguments.
            Value NameV = Pop();
            Value ObjV = Pop();
            std::vector<Value> Args = PopArgs();
            // An undefined or empty name means the object itself is the function to call.
            std::string Name = NameV.IsUndefined() ? std::string() : Str(NameV);
            auto* Super = dynamic_cast<SuperObject*>(ObjV.ObjectOrNull());
            if (Super)
                Super->Refresh();
            if (Name.empty()) {
                // The object is the function; super() calls the base constructor on this.
                if (Super) {
                    Push(CallSuper(*Super, Args));
                } else {
                    Push(FRealm.Call(ObjV, Value(), Args));
                }
                break;
            }
            Value F = GetMember(ObjV, Name);
            Value This = Super ? Super->This : ObjV;
            // A member that is not a function gives undefined, its arguments already taken.
            if (!dynamic_cast<FunctionObject*>(F.ObjectOrNull())) {
                Push(Value());
                break;
            }
            // PassHome and PassingHome hold only for this one call and are reset right after it.
            if (Super) {  // the method's own super stands one prototype higher
                A.PassHome = Super->HomeProto ? Super->HomeProto->Proto() : nullptr;
                A.PassingHome = true;
            }
            // A primitive receiver is wrapped with ToObject first, so the called method always
            // gets an object as this.
            Push(FRealm.Call(F, This.IsObject() ? This : Value(ToObject(FRealm, This)), Args));
            A.PassHome = nullptr;
            A.PassingHome = false;
            break;
        }
        case ActionCode::DefineFunction:
        case ActionCode::DefineFunction2: {
            const Function& F = *Act.Get<Function>();
            Value Fn = MakeFunction(A, F, Act.Code == ActionCode::DefineFunction2);
            // An unnamed function is a value for the stack. A named one is declared: as a local
            // inside a function, or as a variable by path rules elsewhere.
            if (F.Name.empty())
                Push(Fn);
            else if (A.Locals)
                A.Locals->Define(F.Name, Fn);
            else
                SetVariable(A, F.Name, Fn);
            break;
        }
        case ActionCode::DefineLocal: {
            // The value is on top and the name beneath it.
            Value V = Pop();
            std::string Name = Str(Pop());
            if (A.Locals)
                A.Locals->Define(Name, V);
            else
                SetVariable(A, Name, V);
            break;
        }
        case ActionCode::DefineLocal2: {
            std::string Name = Str(Pop());
            // Declares the name as undefined in the function's locals, or on the target outside a
            // function; an existing own property keeps its value.
            Object* Where = A.Locals ? A.Locals : A.Target;
            if (Where && !Where->FindOwn(Name))
                Where->Define(Name, Value());
            break;
        }
        case ActionCode::Delete: {
            std::string Name = Str(Pop());
            Value ObjV = Pop();
            Object* O = ObjV.ObjectOrNull();
            // A non-object gives false without a delete being tried; otherwise the realm's answer
            // is pushed.
            Push(Bool(O && FRealm.Delete(*O, Name)));
            break;
        }
        case ActionCode::Delete2: {
            std::string Name = Str(Pop());
            // The name is deleted from the first scope object that has it; when none has it the
            // result is false.
            Object* S = FindScope(A, Name);
            Push(Bool(S && FRealm.Delete(*S, Name)));
            break;
        }
        case ActionCode::Enumerate:
        case ActionCode::Enumerate2: {
            Value V = Pop();
            // Enumerate takes a variable name and looks it up, while Enumerate2 takes the object
            // itself; anything that is not an object gives no names.
            Object* O = Act.Code == ActionCode::Enumerate2 ? V.ObjectOrNull() : GetVariable(A, Str(V)).ObjectOrNull();
            // The undefined pushed first marks the end of the names for the loop that pops them.
            Push(Value());
            if (O) {
                std::vector<std::string> Names = FRealm.ForInNames(*O);
                // Names go on in reverse, so the first name is popped first: names a, b leave
                // undefined, b, a with a on top. A stop while pushing leaves the remaining names
                // out.
                for (auto It = Names.rbegin(); It != Names.rend() && !FStopping; ++It)
                    Push(Value(*It));
            }
            break;
        }
        case ActionCode::Equals2:
            Binary([&](const Value& X, const Value& B) { return Value(Equals2(FRealm, X, B)); });
            break;
        case ActionCode::StrictEquals:
            Binary([&](const Value& X, const Value& B) { return Value(StrictEquals(X, B)); });
            break;
        case ActionCode::Less2:
            Binary([&](const Value& X, const Value& B) { return Less2(FRealm, X, B); });
            break;
        case ActionCode::Greater:
            // X > B is computed as B < X.
            Binary([&](const Value& X, const Value& B) { return Less2(FRealm, B, X); });
            break;
        case ActionCode::Add2:
            Binary([&](const Value& X, const Value& B) { return Add2(FRealm, X, B); });
            break;
        case ActionCode::GetMember: {
            Value NameV = Pop();
            Value ObjV = Pop();
            Push(GetMember(ObjV, Str(NameV)));
            break;
        }
        case ActionCode::SetMember: {
            Value V = Pop();
            Value NameV = Pop();
            Value ObjV = Pop();
            SetMember(ObjV, Str(NameV), V);
            break;
        }
        // A count past the stack makes undefined and takes nothing else.
        case ActionCode::InitArray: {
            // The count is on top of the elements.
            const double N = Num(Pop());
            // The count is compared with the values above this activation's stack base. A request
            // for four with three there gives undefined, and the three stay on the stack.
            if (N > double(FStack.size() - A.StackBase)) {
                Push(Value());
                break;
            }
            std::vector<Value> Elements;
            // NaN and negative counts build an empty array. The first value popped becomes index
            // 0, so pushing 3, 2, 1 and then the count 3 builds [1, 2, 3].
            for (size_t I = 0, Count = std::isfinite(N) && N > 0 ? size_t(N) : 0; I < Count; ++I)
                Elements.push_back(Pop());
            // At the object cap NewArray gives null and undefined is pushed, the elements already
            // taken.
            ArrayObject* Arr = FRealm.NewArray();
            if (Arr)
                for (size_t I = 0; I < Elements.size(); ++I)
                    FRealm.Put(*Arr, std::to_string(I), Elements[I]);
            Push(Arr ? Value(Arr) : Value());
            break;
        }
        case ActionCode::InitObject: {
            const double N = Num(Pop());
            // Each pair takes two values, so the count is checked against half of this
            // activation's part of the stack, rounded down.
            if (N > double((FStack.size() - A.StackBase) / 2)) {
                Push(Value());
                break;
            }
            const size_t Pairs = std::isfinite(N) && N > 0 ? size_t(N) : 0;
            // Every pair is popped, value first and name beneath, even when the object could not
            // be made.
            Object* O = FRealm.NewObject();
            for (size_t I = 0; I < Pairs; ++I) {
                Value V = Pop();
                std::string Name = Str(Pop());
                if (O)
                    FRealm.Put(*O, Name, V);
            }
            Push(O ? Value(O) : Value());
            break;
        }
        case ActionCode::NewObject: {
            // The name is on top with the arguments beneath; the name is looked up as a variable
            // and its value constructed.
            std::string Name = Str(Pop());
            std::vector<Value> Args = PopArgs();
            Push(FRealm.Construct(GetVariable(A, Name), Args));
            break;
        }
        case ActionCode::NewMethod: {
            Value NameV = Pop();
            Value ObjV = Pop();
            std::vector<Value> Args = PopArgs();
            std::string Name = NameV.IsUndefined() ? std::string() : Str(NameV);
            // An empty or undefined name constructs the object itself.
            Value Ctor = Name.empty() ? ObjV : GetMember(ObjV, Name);
            Push(FRealm.Construct(Ctor, Args));
            break;
        }
        case ActionCode::TargetPath: {
            Value V = Pop();
            auto* T = dynamic_cast<TimelineObject*>(V.ObjectOrNull());
            // Only clips have a path; any other value gives undefined.
            Push(T ? Value(T->DotPath()) : Value());
            break;
        }
        case ActionCode::With: {
            Value V = Pop();
            // A primitive is boxed with ToObject, so with over a string finds the wrapper's
            // members.
            Object* O = V.IsObject() ? V.AsObject() : ToObject(FRealm, V);
            const WithArgs* W = Act.Get<WithArgs>();
            if (!O)
                break;  // with over null or undefined skips its body
            // The object is innermost in the scope chain only while the body runs.
            A.Scope.push_back(O);
            Completion C = Execute(W->Body, A);
            A.Scope.pop_back();
            // A branch the body could not resolve is looked up in this list after the With block
            // is left; other abrupt completions end this list too.
            if (C.Type == Completion::Branch) {
                Completion Out;
                if (!Branch(*C.Label, Out))
                    return Out;
                break;
            }
            if (C.Type != Completion::Normal)
                return C;
            break;
        }
        case ActionCode::ToNumber:
            Push(Value(Num(Pop())));
            break;
        case ActionCode::ToString:
            Push(Value(Str(Pop())));
            break;
        case ActionCode::TypeOf:
            Push(Value(TypeOf(Pop())));
            break;
        case ActionCode::BitAnd:
        case ActionCode::BitOr:
        case ActionCode::BitXor:
        case ActionCode::BitLShift:
        case ActionCode::BitRShift:
        case ActionCode::BitURShift: {
            Value BV = Pop(), XV = Pop();
            // X is read as int32 and B as uint32, and every shift uses only the low five bits of
            // B: 1 << 33 gives 2.
            int32_t X = ToInt32(FRealm, XV);
            uint32_t B = ToUint32(FRealm, BV);
            double R = 0;
            switch (Act.Code) {
            case ActionCode::BitAnd: R = double(X & int32_t(B)); break;
            case ActionCode::BitOr: R = double(X | int32_t(B)); break;
            case ActionCode::BitXor: R = double(X ^ int32_t(B)); break;
            // Shifting as uint32 and reading back as int32 lets bits reach the sign: 1 << 31 gives
            // -2147483648.
            case ActionCode::BitLShift: R = double(int32_t(uint32_t(X) << (B & 31))); break;
            case ActionCode::BitRShift: R = double(X >> (B & 31)); break;
            // The unsigned shift rereads the left operand as uint32: -1 >>> 0 gives 4294967295.
            default: R = double(ToUint32(FRealm, XV) >> (B & 31)); break;
            }
            Push(Value(R));
            break;
        }
        case ActionCode::Increment:
            Push(Value(Num(Pop()) + 1));
            break;
        case ActionCode::Decrement:
            Push(Value(Num(Pop()) - 1));
            break;
        case ActionCode::PushDuplicate: {
            Value V = Pop();
            Push(V);
            Push(V);
            break;
        }
        case ActionCode::StackSwap: {
            Value B = Pop(), X = Pop();
            Push(B);
            Push(X);
            break;
        }
        case ActionCode::StoreRegister: {
            uint8_t R = Act.Get<RegisterArg>()->Register;
            Value V = Pop();
            // A register past the activation's count stores nothing, and the value stays on the
            // stack either way.
            if (R < A.Registers.size())
                A.Registers[R] = V;
            Push(V);
            break;
        }
        case ActionCode::Return:
            return {Completion::Return, Pop(), nullptr};

        // ---- SWF 6 and 7
        case ActionCode::InstanceOf: {
            // The constructor is on top, the value beneath it.
            Value Ctor = Pop(), V = Pop();
            Push(Value(InstanceOf(V, Ctor)));
            break;
        }
        case ActionCode::CastOp: {
            // The reverse of InstanceOf's order: the value is on top and the constructor beneath;
            // a failed cast gives null.
            Value V = Pop(), Ctor = Pop();
            Push(InstanceOf(V, Ctor) ? V : Value(Null{}));
            break;
        }
        case ActionCode::ImplementsOp: {
            Value Ctor = Pop();
            // The constructor is on top, then the interface list as PopArgs takes it.
            std::vector<Value> Interfaces = PopArgs();
            Object* C = Ctor.ObjectOrNull();
            Object* Proto = C ? FRealm.Get(*C, "prototype").ObjectOrNull() : nullptr;
            if (Proto) {
                // Keyed by the constructor's prototype as it is now, the new list replaces what an
                // earlier ImplementsOp recorded; non-objects in it are dropped.
                auto& List = FInterfaces[Proto];
                List.clear();
                for (const Value& I : Interfaces)
                    if (I.IsObject())
                        List.push_back(I.AsObject());
            }
            break;
        }
        case ActionCode::Extends: {
            Value SuperV = Pop(), SubV = Pop();
            Object* Sub = SubV.ObjectOrNull();
            Object* SuperC = SuperV.ObjectOrNull();
            // The superclass is on top and the subclass beneath; unless both are objects nothing
            // changes.
            if (!Sub || !SuperC)
                break;
            // A new object inheriting from the superclass's prototype becomes the subclass's
            // prototype, with __constructor__ naming the superclass. The old prototype and its
            // members are no longer reached through the subclass.
            Object* Proto = FRealm.NewObject();
            if (!Proto)
                break;
            Proto->SetProto(FRealm.Get(*SuperC, "prototype").ObjectOrNull());
            Proto->Define("__constructor__", SuperV, PropFlag::DontEnum);
            Sub->Define("prototype", Value(Proto), PropFlag::DontEnum);
            break;
        }
        case ActionCode::Throw:
            return {Completion::Throw, Pop(), nullptr};
        case ActionCode::Try: {
            // Pc already points past the Try action, which is where ExecuteTry looks for labels
            // marking the block's ordinary end.
            Completion C = ExecuteTry(*Act.Get<TryBlock>(), A, L, Pc);
            // As with With, a branch out of the block is resolved in this list.
            if (C.Type == Completion::Branch) {
                Completion Out;
                if (!Branch(*C.Label, Out))
                    return Out;
                break;
            }
            if (C.Type != Completion::Normal)
                return C;
            break;
        }

        default:
            break;  // an unknown action does nothing, as in Flash
        }

        // Checked after every action, because a native function may have run script code that
        // threw.
        if (FThrowing) {
            // An exception left a script function called by a native one.
            FThrowing = false;
            Value E = std::exchange(FException, Value());
            return {Completion::Throw, E, nullptr};
        }
        // A fault reported during the action stops the script here, as does a stop requested from
        // a nested list.
        if (CheckFault() || FStopping)
            return {Completion::Stopped, Value(), nullptr};
    }
    // Running off the end of the list is a normal completion.
    return {};
}

}  // namespace swf::avm1

// Stage: the stage's size in pixels, its scale mode, alignment, display state and menu setting, and
// listeners. The size is the movie's, or the window's when the movie is not scaled (noScale); a
// change of scale mode that changes it tells the listeners (onResize), as a change of display state
// does (onFullScreen).
#include <cctype>
#include <string>

#include "Builtins.h"
#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

const char* const ScaleModes[] = {"showAll", "exactFit", "noBorder", "noScale"};

class StageState final : public avm1::NativePart {
public:
    int ScaleMode = 0;  // an index of ScaleModes
    unsigned Align = 0;  // AlignL | AlignT | AlignR | AlignB
    bool FullScreen = false;
    bool ShowMenu = true;
};

enum : unsigned { AlignL = 1, AlignT = 2, AlignR = 4, AlignB = 8 };

Runtime* RuntimeOf(Realm& R)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    return I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
}

StageState* StateOf(Object& O) { return O.PartOf<StageState>(); }

// The size scripts see, in pixels: the window's when not scaled and the host gave one.
std::pair<double, double> SizeOf(Realm& R, const StageState& S)
{
    Runtime* Rt = RuntimeOf(R);
    if (!Rt)
        return {0, 0};
    // The movie in level 0 sets the size: a movie loaded there brings its own.
    const Rect& F = Rt->RootClip().Lib().Source().Header.FrameSize;
    const PlayerOptions& O = Rt->Options();
    if (ScaleModes[S.ScaleMode] == std::string_view("noScale") && O.ViewportWidth > 0 && O.ViewportHeight > 0)
        return {double(O.ViewportWidth), double(O.ViewportHeight)};
    return {(F.XMax - F.XMin) / 20.0, (F.YMax - F.YMin) / 20.0};
}

void Broadcast(Realm& R, Object& Stage, const char* Event, std::optional<Value> Arg = std::nullopt)
{
    const Value F = R.Get(Stage, "broadcastMessage");
    std::vector<Value> Args{Value(Event)};
    if (Arg)
        Args.push_back(*Arg);
    R.Call(F, Value(&Stage), Args);
}

bool SameIgnoringCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    return true;
}

Value GetWidth(Realm& R, Object& O)
{
    StageState* S = StateOf(O);
    return S ? Value(SizeOf(R, *S).first) : Value();
}

Value GetHeight(Realm& R, Object& O)
{
    StageState* S = StateOf(O);
    return S ? Value(SizeOf(R, *S).second) : Value();
}

Value GetScaleMode(Realm&, Object& O)
{
    StageState* S = StateOf(O);
    return S ? Value(ScaleModes[S->ScaleMode]) : Value();
}

// A mode named in any case; anything else is showAll.
void SetScaleMode(Realm& R, Object& O, const Value& V)
{
    StageState* S = StateOf(O);
    if (!S)
        return;
    const std::string Name = avm1::ToString(R, V);
    int Mode = 0;
    for (int I = 0; I < 4; ++I)
        if (SameIgnoringCase(Name, ScaleModes[I]))
            Mode = I;
    if (Mode == S->ScaleMode)
        return;
    const auto Before = SizeOf(R, *S);
    S->ScaleMode = Mode;
    if (SizeOf(R, *S) != Before)
        Broadcast(R, O, "onResize");
}

// The sides named, as "LTRB" in that order.
Value GetAlign(Realm&, Object& O)
{
    StageState* S = StateOf(O);
    if (!S)
        return Value();
    std::string Text;
    for (auto [Bit, Letter] : {std::pair{AlignL, 'L'}, {AlignT, 'T'}, {AlignR, 'R'}, {AlignB, 'B'}})
        if (S->Align & Bit)
            Text += Letter;
    return Value(Text);
}

// Every L, T, R or B of the text (in any case) names a side; other characters count for nothing.
void SetAlign(Realm& R, Object& O, const Value& V)
{
    StageState* S = StateOf(O);
    if (!S)
        return;
    unsigned Sides = 0;
    for (char C : avm1::ToString(R, V)) {
        switch (std::toupper(static_cast<unsigned char>(C))) {
        case 'L': Sides |= AlignL; break;
        case 'T': Sides |= AlignT; break;
        case 'R': Sides |= AlignR; break;
        case 'B': Sides |= AlignB; break;
        default: break;
        }
    }
    S->Align = Sides;
}

Value GetDisplayState(Realm&, Object& O)
{
    StageState* S = StateOf(O);
    return S ? Value(S->FullScreen ? "fullScreen" : "normal") : Value();
}

// "normal" or "fullScreen" in any case; anything else leaves the state.
void SetDisplayState(Realm& R, Object& O, const Value& V)
{
    StageState* S = StateOf(O);
    if (!S)
        return;
    const std::string Name = avm1::ToString(R, V);
    bool Full;
    if (SameIgnoringCase(Name, "fullScreen"))
        Full = true;
    else if (SameIgnoringCase(Name, "normal"))
        Full = false;
    else
        return;
    if (Full == S->FullScreen)
        return;
    S->FullScreen = Full;
    Broadcast(R, O, "onFullScreen", Value(Full));
}

Value GetShowMenu(Realm&, Object& O)
{
    StageState* S = StateOf(O);
    return S ? Value(S->ShowMenu) : Value();
}

void SetShowMenu(Realm& R, Object& O, const Value& V)
{
    if (StageState* S = StateOf(O))
        S->ShowMenu = avm1::ToBoolean(R, V);
}

const avm1::NativeAccessor WidthProp{GetWidth, nullptr}, HeightProp{GetHeight, nullptr};
const avm1::NativeAccessor ScaleModeProp{GetScaleMode, SetScaleMode}, AlignProp{GetAlign, SetAlign};
const avm1::NativeAccessor DisplayStateProp{GetDisplayState, SetDisplayState}, ShowMenuProp{GetShowMenu, SetShowMenu};

}  // namespace

void InstallStage(Realm& R)
{
    Object* S = R.NewObject();
    if (!S)
        return;
    S->SetPart(std::make_unique<StageState>());
    R.Global()->Define("Stage", Value(S), avm1::PropFlag::DontEnum);
    S->DefineNative("width", &WidthProp);
    S->DefineNative("height", &HeightProp);
    S->DefineNative("scaleMode", &ScaleModeProp);
    S->DefineNative("align", &AlignProp);
    S->DefineNative("displayState", &DisplayStateProp);
    S->DefineNative("showMenu", &ShowMenuProp);
    avm1::InitializeBroadcaster(R, *S);
}

}  // namespace swf::player

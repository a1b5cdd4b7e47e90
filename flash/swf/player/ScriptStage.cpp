// Stage: the movie's size in pixels, its scale mode, alignment and menu setting, and listeners
// (onResize, which never fires: the stage keeps the movie's size).
#include "Builtins.h"
#include "Runtime.h"

namespace swf::player {

using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

const Rect* StageRect(Realm& R)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    auto* Rt = I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
    // The movie in level 0 sets the size: a movie loaded there brings its own.
    return Rt ? &Rt->RootClip().Lib().Source().Header.FrameSize : nullptr;
}

Value GetWidth(Realm& R, Object&)
{
    const Rect* S = StageRect(R);
    return S ? Value((S->XMax - S->XMin) / 20.0) : Value();
}

Value GetHeight(Realm& R, Object&)
{
    const Rect* S = StageRect(R);
    return S ? Value((S->YMax - S->YMin) / 20.0) : Value();
}

const avm1::NativeAccessor WidthProp{GetWidth, nullptr}, HeightProp{GetHeight, nullptr};

}  // namespace

void InstallStage(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    Object* S = R.NewObject();
    if (!S)
        return;
    R.Global()->Define("Stage", Value(S), avm1::PropFlag::DontEnum);
    S->DefineNative("width", &WidthProp);
    S->DefineNative("height", &HeightProp);
    S->Define("scaleMode", Value("showAll"), avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete);
    S->Define("align", Value(""), avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete);
    S->Define("showMenu", Value(true), avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete);
    avm1::InitializeBroadcaster(R, *S);
}

}  // namespace swf::player

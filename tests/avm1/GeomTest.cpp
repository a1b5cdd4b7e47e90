#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

Value Class(Realm& R, const char* Name) { return R.Get(R.Package("flash.geom"), Name); }

Value Make(Realm& R, const char* Name, const std::vector<Value>& Args)
{
    return R.Construct(Class(R, Name), Args);
}

int Installed = 0;

// The flash global is made when first used, with the classes hosts add to its packages.
TEST(Avm1Geom, PackagesAreMadeOnFirstUseWithWhatHostsAdd)
{
    Installed = 0;
    Realm R(8);
    const Property* Waiting = R.Global()->FindOwn("flash");
    ASSERT_TRUE(Waiting);
    EXPECT_EQ(Waiting->PropKind, Property::Kind::Native);
    R.AddToPackages([](Realm& R) {
        ++Installed;
        R.Package("flash.display").Define("Probe", Value(1));
    });
    EXPECT_EQ(Installed, 0);

    const Value Flash = GlobalValue(R, "flash");
    ASSERT_TRUE(Flash.IsObject());
    EXPECT_EQ(Installed, 1);
    EXPECT_EQ(Prop(R, Prop(R, Flash, "display"), "Probe"), Value(1));
    EXPECT_EQ(TypeOf(Prop(R, Prop(R, Flash, "geom"), "Point")), "function");
    EXPECT_EQ(Prop(R, Flash, "geom"), Value(&R.Package("flash.geom")));

    // Added later: put in at once.
    R.AddToPackages([](Realm& R) { R.Package("flash.filters").Define("Probe", Value(2)); });
    EXPECT_EQ(Prop(R, Prop(R, Flash, "filters"), "Probe"), Value(2));
}

// flash is a global of SWF 8 and later; hosts reach the packages whatever the version.
TEST(Avm1Geom, FlashIsHiddenBeforeSwf8)
{
    for (int Version : {5, 6, 7, 8}) {
        Realm R(Version);
        EXPECT_EQ(TypeOf(GlobalValue(R, "flash")), Version >= 8 ? "object" : "undefined") << Version;
        EXPECT_EQ(TypeOf(Class(R, "Matrix")), "function") << Version;
    }
}

// Results the methods leave, as toString gives them.
TEST(Avm1Geom, MethodsOnValues)
{
    Realm R(8);
    // An angle whose cosine and sine (0.8, 0.6) print the same from any maths library.
    const double Angle = std::atan2(0.6, 0.8);
    struct Case {
        const char* Class;
        std::vector<Value> Made;
        const char* Method;
        std::vector<Value> Args;
        const char* Want;  // of the result, or of the object when the method gives undefined
    } Cases[] = {
        {"Rectangle", {1, 2, 3, 4}, "toString", {}, "(x=1, y=2, w=3, h=4)"},
        {"Rectangle", {0, 0, 1, 1}, "union", {Value()}, "(x=NaN, y=NaN, w=NaN, h=NaN)"},
        {"Matrix", {1, 0, 0, 1, 10, 0}, "rotate", {Angle}, "(a=0.8, b=0.6, c=-0.6, d=0.8, tx=8, ty=6)"},
        {"Matrix", {}, "createBox", {2, 3, Angle, 5, 6}, "(a=1.6, b=1.8, c=-1.2, d=2.4, tx=5, ty=6)"},
        {"Matrix", {}, "createGradientBox", {1638.4, 819.2, 0, 10, 20}, "(a=1, b=0, c=0, d=0.5, tx=829.2, ty=429.6)"},
        {"Matrix", {1, 2, 3, 4, 5, 6}, "concat", {}, "(a=NaN, b=NaN, c=NaN, d=NaN, tx=NaN, ty=NaN)"},
        {"Point", {3, 4}, "normalize", {10}, "(x=6, y=8)"},
    };
    for (const Case& C : Cases) {
        const Value O = Make(R, C.Class, C.Made);
        Value Got = Method(R, O, C.Method, C.Args);
        if (Got.IsUndefined() && std::string(C.Want) != "undefined")
            Got = O;
        EXPECT_EQ(ToString(R, Got), C.Want) << C.Class << "." << C.Method;
    }
}

// A script class extending ColorTransform gets its numbers through super(): the constructor
// attaches them to the object it is called on.
TEST(Avm1Geom, ColorTransformConstructorCalledOnAnyObject)
{
    Realm R(8);
    Object* O = R.NewObject();
    R.Global()->Define("kept", Value(O));
    Object* Proto = Class(R, "ColorTransform").AsObject();
    O->SetProto(R.Get(*Proto, "prototype").ObjectOrNull());
    EXPECT_EQ(Prop(R, Value(O), "redMultiplier"), Value()) << "nothing before the constructor ran";
    R.Call(Class(R, "ColorTransform"), Value(O), std::vector<Value>{2, 1, 1, 1, 300, 2, 1, 0});
    EXPECT_EQ(Prop(R, Value(O), "redMultiplier"), Value(2));
    EXPECT_EQ(Prop(R, Value(O), "rgb"), Value(double((300 << 16) | (2 << 8) | 1)));
    R.Put(*O, "rgb", Value(0x123456));
    EXPECT_EQ(ToString(R, Value(O)), "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, "
                                     "redOffset=18, greenOffset=52, blueOffset=86, alphaOffset=0)");
    R.Collect();
    EXPECT_EQ(Prop(R, Value(O), "blueOffset"), Value(86));
}

}  // namespace

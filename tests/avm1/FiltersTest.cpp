/*
 * Checks the flash.filters classes of a realm: how their constructors store, clamp and pad
 * arguments, how clone copies them, that a constructor fills any object it is called on, and how
 * swf::DecodeFilter reads filter records into FilterParams. Class looks a name up in the
 * flash.filters package, Make constructs it, and Shown reads a property as text for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Calls.h"
#include "FilterParams.h"
#include "Filters.h"
#include "Operators.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

Value Class(Realm& R, const char* Name) { return R.Get(R.Package("flash.filters"), Name); }

Value Make(Realm& R, const char* Name, const std::vector<Value>& Args = {})
{
    return R.Construct(Class(R, Name), Args);
}

// A property as a script's "" + value shows it; arrays as their elements joined.
std::string Shown(Realm& R, const Value& O, const char* Name) { return ToString(R, Prop(R, O, Name)); }

// What constructors make of their arguments, and what setters keep.
TEST(Avm1Filters, ConstructorArgumentsGoThroughTheSetters)
{
    // Blur 300 clamps to 255, -5 to 0 and quality 20 to 15. GlowFilter keeps the low 24 bits of
    // 0x1ABCDEF (0xABCDEF is 11259375), stores alpha in 1/255 steps so 0.5 reads 127/255, and an
    // undefined colour leaves 16711680, 0xFF0000.
    Realm R(8);
    // An angle of 750 wraps to 30 while -30 stays. Type and mode match case-sensitively, an
    // unknown name giving full or wrap. Matrices are padded to their size, the convolution one
    // with 0 and the colour one with NaN after converting "3" to 3. For the gradient glow, alphas
    // pad to two colours with 1 and ratios are cut to two and clamped to 255. For the bevel, three
    // colours are cut to the single ratio. scaleX clamps at 65535.
    struct Case {
        const char* Class;
        std::vector<Value> Args;
        const char* Name;
        const char* Want;
    } Cases[] = {
        {"BlurFilter", {300, -5, 20}, "blurX", "255"},
        {"BlurFilter", {300, -5, 20}, "blurY", "0"},
        {"BlurFilter", {300, -5, 20}, "quality", "15"},
        {"BlurFilter", {}, "quality", "1"},
        {"GlowFilter", {0x1ABCDEF, 0.5}, "color", "11259375"},
        {"GlowFilter", {0x1ABCDEF, 0.5}, "alpha", "0.498039215686275"},
        {"GlowFilter", {Value(), Value(), 2}, "blurX", "2"},
        {"GlowFilter", {Value(), Value(), 2}, "color", "16711680"},
        {"DropShadowFilter", {4, 750}, "angle", "30"},
        {"DropShadowFilter", {4, -30}, "angle", "-30"},
        {"DropShadowFilter", {}, "hideObject", "false"},
        {"BevelFilter", {4, 45, 1, 1, 2, 1, 4, 4, 1, 1, "outer"}, "type", "outer"},
        {"BevelFilter", {4, 45, 1, 1, 2, 1, 4, 4, 1, 1, "OUTER"}, "type", "full"},
        {"ConvolutionFilter", {2, 3, ArrayOf(R, {1, 2, 3, 4, 5, 6})}, "matrix", "1,2,3,4,5,6"},
        {"ConvolutionFilter", {2, 2}, "matrix", "0,0,0,0"},
        {"ConvolutionFilter", {2, 2, ArrayOf(R, {7})}, "matrix", "7,0,0,0"},
        {"ConvolutionFilter", {}, "preserveAlpha", "true"},
        {"ColorMatrixFilter", {ArrayOf(R, {2, "3"})}, "matrix",
         "2,3,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN"},
        {"GradientGlowFilter", {4, 45, ArrayOf(R, {1, 2}), ArrayOf(R, {0.5}), ArrayOf(R, {10, 300, 5})}, "alphas",
         "0.501960784313725,1"},
        {"GradientGlowFilter", {4, 45, ArrayOf(R, {1, 2}), ArrayOf(R, {0.5}), ArrayOf(R, {10, 300, 5})}, "ratios",
         "10,255"},
        {"GradientBevelFilter", {4, 45, ArrayOf(R, {1, 2, 3}), Value(), ArrayOf(R, {9})}, "colors", "1"},
        {"DisplacementMapFilter", {Value(), Value(), 1, 2, 70000, -3.5, "clamp"}, "scaleX", "65535"},
        {"DisplacementMapFilter", {Value(), Value(), 1, 2, 70000, -3.5, "clamp"}, "scaleY", "-3.5"},
        {"DisplacementMapFilter", {Value(), Value(), 1, 2, 70000, -3.5, "clamp"}, "mode", "clamp"},
        {"DisplacementMapFilter", {Value(), Value(), 1, 2, 70000, -3.5, "CLAMP"}, "mode", "wrap"},
    };
    // Each case builds a fresh filter, so cases share only the realm.
    for (const Case& C : Cases)
        EXPECT_EQ(Shown(R, Make(R, C.Class, C.Args), C.Name), C.Want) << C.Class << "." << C.Name;
}

// clone() gives a new object of the same class with the same values; a bare BitmapFilter has none.
TEST(Avm1Filters, CloneCopiesTheValues)
{
    // Colours 0xFF and 0xFF00 print as 255 and 65280.
    Realm R(8);
    const Value F = Make(R, "GradientBevelFilter", {1, 90, ArrayOf(R, {0xFF, 0xFF00}), ArrayOf(R, {1, 0}),
                                                    ArrayOf(R, {0, 255})});
    const Value Copy = Method(R, F, "clone");
    ASSERT_TRUE(Copy.IsObject());
    // The copy is a different object, yet the values ReadFilter reads from each are equal.
    EXPECT_NE(Copy, F);
    EXPECT_EQ(ReadFilter(Copy), ReadFilter(F));
    EXPECT_EQ(Prop(R, Copy, "constructor"), Class(R, "GradientBevelFilter"));
    EXPECT_EQ(Shown(R, Copy, "colors"), "255,65280");
    // A plain BitmapFilter holds no values, and its clone returns undefined.
    EXPECT_EQ(Method(R, Make(R, "BitmapFilter"), "clone"), Value());
}

// A script subclass gets its values through super(): the constructor works on any object.
TEST(Avm1Filters, ConstructorCalledOnAnyObject)
{
    Realm R(8);
    Object* O = R.NewObject();
    // Rooted in the global, so the Collect call below leaves O reachable.
    R.Global()->Define("kept", Value(O));
    // With the prototype alone O has no blurX; the values appear only once the constructor runs on
    // it.
    O->SetProto(Prop(R, Class(R, "BlurFilter"), "prototype").ObjectOrNull());
    EXPECT_EQ(Prop(R, Value(O), "blurX"), Value());
    R.Call(Class(R, "BlurFilter"), Value(O), std::vector<Value>{10, 20});
    // Collecting after the call checks that the values attached to O survive a collection.
    R.Collect();
    EXPECT_EQ(Prop(R, Value(O), "blurY"), Value(20));
    EXPECT_EQ(Shown(R, Method(R, Value(O), "clone"), "blurX"), "10");
}

// Records as PlaceObject3 stores them.
TEST(Avm1Filters, DecodesPlacedRecords)
{
    using swf::FilterParams;
    // Blur: 2.5 by 1, three passes.
    FilterParams Blur = swf::DecodeFilter({1, {0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 3 << 3}});
    // The first number of each record selects the kind: 1 decodes as Blur, 2 as Glow and 6 as a
    // colour matrix.
    EXPECT_EQ(Blur.Type, FilterParams::Blur);
    EXPECT_EQ(Blur.BlurX, 2.5);
    EXPECT_EQ(Blur.BlurY, 1);
    EXPECT_EQ(Blur.Quality, 3);
    // Glow: red at half alpha, blur 4 by 4, strength 1.5, inner, two passes, composite source.
    FilterParams Glow = swf::DecodeFilter(
        {2, {0xFF, 0, 0, 0x80, 0, 0, 4, 0, 0, 0, 4, 0, 0x80, 0x01, 0x80 | 0x20 | 2}});
    EXPECT_EQ(Glow.Color, 0xFF0000u);
    // Alpha stays the raw byte rather than a 0..1 fraction.
    EXPECT_EQ(Glow.Alpha, 0x80);
    EXPECT_EQ(Glow.Strength, 1.5);
    EXPECT_TRUE(Glow.Inner);
    EXPECT_FALSE(Glow.HideObject);
    EXPECT_EQ(Glow.Quality, 2);
    // Colour matrix: twenty floats, 1.0f then zeros.
    std::vector<uint8_t> Floats(80, 0);
    Floats[3] = 0x3F, Floats[2] = 0x80;
    // Eighty bytes make the twenty four-byte floats of the matrix.
    FilterParams Matrix = swf::DecodeFilter({6, Floats});
    EXPECT_EQ(Matrix.Matrix[0], 1);
    EXPECT_EQ(Matrix.Matrix[6], 0);
}

}  // namespace

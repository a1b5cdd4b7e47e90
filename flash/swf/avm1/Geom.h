// flash.geom values as the host's classes (Transform, BitmapData) exchange them with scripts.
#pragma once

#include <optional>

#include "Realm.h"
#include "Value.h"

namespace swf::avm1 {

struct MatrixValues {
    double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;
};

struct ColorTransformValues {
    double RedMultiplier = 1, GreenMultiplier = 1, BlueMultiplier = 1, AlphaMultiplier = 1;
    double RedOffset = 0, GreenOffset = 0, BlueOffset = 0, AlphaOffset = 0;
};

// New objects of the classes flash.geom holds now (undefined when a script replaced one by
// something that makes none).
Value NewPoint(Realm& R, const Value& X, const Value& Y);
Value NewRectangle(Realm& R, double X, double Y, double Width, double Height);
Value NewMatrix(Realm& R, const MatrixValues& M);
Value NewColorTransform(Realm& R, const ColorTransformValues& C);

// The numbers of a flash.geom.Matrix (an object whose chain has Matrix.prototype); nothing for
// anything else.
std::optional<MatrixValues> ReadMatrix(Realm& R, const Value& V);
// The values of a ColorTransform object; nothing for anything else.
std::optional<ColorTransformValues> ReadColorTransform(const Value& V);

// A native class Name in Package: Construct with Proto as its prototype (and Proto's constructor);
// nullptr when either could not be made.
FunctionObject* DefineClass(Realm& R, Object& Package, const char* Name, NativeFn Construct, Object* Proto);

}  // namespace swf::avm1

// The flash packages (a global of SWF 8) and flash.geom's value classes. Point, Rectangle and
// Matrix keep their fields as ordinary properties that their methods read and write as a script
// would: a constructor given arguments stores them as they are, sums and products convert to
// numbers, and a missing argument gives NaN. ColorTransform keeps eight numbers behind accessors
// of its prototype.
#include "Geom.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "Builtins.h"
#include "Operators.h"

namespace swf::avm1 {

namespace {

// Quiet NaN returned by Min and Max when either side is NaN, and used by normalize when there is
// no object to measure.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The package is looked up again on each call, so every helper below sees whatever the package
// holds at that moment.
Object* Geom(Realm& R) { return &R.Package("flash.geom"); }

// Reads the class as a property of flash.geom at call time, so a script that replaced
// flash.geom.Point is honoured by Make and IsA.
Value ClassOf(Realm& R, const char* Name) { return R.Get(*Geom(R), Name); }

// V's property Name: undefined for anything but an object.
Value Field(Realm& R, const Value& V, std::string_view Name)
{
    // Primitives and undefined have no properties here, so any non-object gives undefined rather
    // than a lookup.
    Object* O = V.ObjectOrNull();
    return O ? R.Get(*O, Name) : Value();
}

double Num(Realm& R, const Value& V) { return ToNumber(R, V); }
// Reads the property and then converts it, so each field read can run a script's getter or valueOf
// before the arithmetic.
double NumField(Realm& R, const Value& V, std::string_view Name) { return Num(R, Field(R, V, Name)); }

void Set(Realm& R, Object& O, std::string_view Name, const Value& V) { R.Put(O, Name, V); }

// Whether V's chain has the prototype of flash.geom's class Name.
bool IsA(Realm& R, const Value& V, const char* Name)
{
    Object* O = V.ObjectOrNull();
    Value Ctor = ClassOf(R, Name);
    // A replaced class that is not an object, or whose prototype is not an object, makes every
    // test false.
    Object* Proto = Ctor.IsObject() ? R.Get(*Ctor.AsObject(), "prototype").ObjectOrNull() : nullptr;
    if (!O || !Proto)
        return false;
    int Guard = 0;
    // The walk starts at O's own prototype, not at O, so Point.prototype itself is not a Point.
    // The guard stops after 256 links, which also ends a chain that loops.
    for (Object* P = O->Proto(); P && Guard < 256; P = P->Proto(), ++Guard)
        if (P == Proto)
            return true;
    return false;
}

Value Make(Realm& R, const char* Class, std::initializer_list<Value> Args)
{
    // Goes through Realm::Construct with the class found now, so clone and the New* helpers build
    // whatever a script installed under that name.
    return R.Construct(ClassOf(R, Class), std::span<const Value>(Args.begin(), Args.size()));
}

// "(x=1, y=2)" from the fields named, each as its string.
Value Describe(CallArgs& A, std::initializer_list<std::pair<const char*, const char*>> Fields)
{
    // With no object as this, toString gives undefined instead of "()".
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Value();
    std::string S = "(";
    for (const auto& [Label, Name] : Fields) {
        // The size is greater than 1 only after the first field, so no separator goes before the
        // first label. Labels can differ from property names: Rectangle prints "w" for width.
        if (S.size() > 1)
            S += ", ";
        S += Label;
        S += '=';
        S += ToString(A.R, A.R.Get(*This, Name));
    }
    return Value(S + ")");
}

// A comparison whose result reads as a script's: undefined when either side is NaN.
enum class Truth { False, True, Unknown };
// Tests L <= R. Either side NaN gives Unknown, which All turns into undefined.
Truth AtMost(double L, double R)
{
    if (std::isnan(L) || std::isnan(R))
        return Truth::Unknown;
    return L <= R ? Truth::True : Truth::False;
}
// Tests L < R. This is the exclusive test that contains uses for the right and bottom edges.
Truth Below(double L, double R)
{
    if (std::isnan(L) || std::isnan(R))
        return Truth::Unknown;
    return L < R ? Truth::True : Truth::False;
}
// The conditions joined by &&: the first that does not hold decides.
Value All(std::initializer_list<Truth> Conditions)
{
    // Order matters. For {Unknown, False} the result is undefined, because the Unknown comes
    // first.
    for (Truth T : Conditions) {
        if (T == Truth::False)
            return Value(false);
        if (T == Truth::Unknown)
            return Value();
    }
    return Value(true);
}

// std::min and std::max return one operand or the other when a NaN is involved, depending on its
// position. These return NaN for either position, so the result does not depend on argument order.
double Min(double A, double B) { return std::isnan(A) || std::isnan(B) ? NaN : std::min(A, B); }
double Max(double A, double B) { return std::isnan(A) || std::isnan(B) ? NaN : std::max(A, B); }

// ---- Point: x, y

Value PointConstruct(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Value();
    // Only the count is checked. Any argument switches to the given values, stored unconverted,
    // and a missing y is whatever A[1] yields.
    const bool Given = A.Count() > 0;
    Set(A.R, *This, "x", Given ? A[0] : Value(0));
    Set(A.R, *This, "y", Given ? A[1] : Value(0));
    return Value();
}

Value PointToString(CallArgs& A) { return Describe(A, {{"x", "x"}, {"y", "y"}}); }

Value PointClone(CallArgs& A)
{
    // Copies the raw field values, so a string x stays a string in the clone.
    return NewPoint(A.R, Field(A.R, A.This, "x"), Field(A.R, A.This, "y"));
}

Value PointAdd(CallArgs& A)
{
    Realm& R = A.R;
    // add combines the raw fields through Add2. subtract, below, converts each field to a number
    // first.
    return NewPoint(R, Add2(R, Field(R, A.This, "x"), Field(R, A[0], "x")),
                    Add2(R, Field(R, A.This, "y"), Field(R, A[0], "y")));
}

Value PointSubtract(CallArgs& A)
{
    Realm& R = A.R;
    return NewPoint(R, Value(NumField(R, A.This, "x") - NumField(R, A[0], "x")),
                    Value(NumField(R, A.This, "y") - NumField(R, A[0], "y")));
}

Value PointEquals(CallArgs& A)
{
    Realm& R = A.R;
    // IsA is tested first, so a non-Point argument gives false without reading its fields. The two
    // Equals2 calls short-circuit.
    return Value(IsA(R, A[0], "Point") && Equals2(R, Field(R, A.This, "x"), Field(R, A[0], "x")) &&
                 Equals2(R, Field(R, A.This, "y"), Field(R, A[0], "y")));
}

double LengthOf(Realm& R, const Value& P)
{
    // Example: (3, 4) gives sqrt(9 + 16) = 5.
    const double X = NumField(R, P, "x"), Y = NumField(R, P, "y");
    return std::sqrt(X * X + Y * Y);
}

// Getter for the read-only length accessor. It reads x and y through the object, so it reflects
// changes to them.
Value GetLength(Realm& R, Object& O) { return Value(LengthOf(R, Value(&O))); }

// normalize(length): scaled to that length; a point of no (or no numeric) length stays.
Value PointNormalize(CallArgs& A)
{
    Realm& R = A.R;
    Object* This = A.This.ObjectOrNull();
    const double Length = This ? LengthOf(R, A.This) : NaN;
    // The negated test catches both 0 and NaN. Such a point is left as it is rather than divided
    // by zero.
    if (!(Length > 0))
        return Value();
    // Example: (3, 4).normalize(10) gives F = 10 / 5 = 2, so the point becomes (6, 8).
    const double F = Num(R, A[0]) / Length;
    Set(R, *This, "x", Value(NumField(R, A.This, "x") * F));
    Set(R, *This, "y", Value(NumField(R, A.This, "y") * F));
    return Value();
}

Value PointOffset(CallArgs& A)
{
    Realm& R = A.R;
    if (Object* This = A.This.ObjectOrNull()) {
        // Changes the point in place, adding each argument to the stored field through Add2.
        Set(R, *This, "x", Add2(R, R.Get(*This, "x"), A[0]));
        Set(R, *This, "y", Add2(R, R.Get(*This, "y"), A[1]));
    }
    return Value();
}

// Point.distance(a, b): the length of a.subtract(b), through whatever a has of them.
Value PointDistance(CallArgs& A)
{
    Object* First = A[0].ObjectOrNull();
    if (!First)
        return Value();
    const Value Arg = A[1];
    // Calls a's own subtract, so a subtract that a script replaced is used. A call that produces
    // no value gives undefined.
    std::optional<Value> Diff = A.R.CallMethod(*First, "subtract", std::span<const Value>(&Arg, 1));
    return Diff ? Field(A.R, *Diff, "length") : Value();
}

// Point.interpolate(a, b, f): b + (a - b) * f, so f = 1 gives a and f = 0 gives b.
Value PointInterpolate(CallArgs& A)
{
    Realm& R = A.R;
    // Example: a = (10, 0), b = (0, 0), f = 0.25 gives (0 + 10 * 0.25, 0) = (2.5, 0).
    const double F = Num(R, A[2]);
    const double X1 = NumField(R, A[0], "x"), Y1 = NumField(R, A[0], "y");
    const double X2 = NumField(R, A[1], "x"), Y2 = NumField(R, A[1], "y");
    return NewPoint(R, Value(X2 + (X1 - X2) * F), Value(Y2 + (Y1 - Y2) * F));
}

Value PointPolar(CallArgs& A)
{
    // The angle is in radians, as std::cos takes it. polar(2, 0) gives (2, 0).
    const double Length = Num(A.R, A[0]), Angle = Num(A.R, A[1]);
    return NewPoint(A.R, Value(Length * std::cos(Angle)), Value(Length * std::sin(Angle)));
}

// ---- Rectangle: x, y, width, height

Value RectangleConstruct(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Value();
    // As with Point, any argument at all makes all four fields come from A[0] to A[3],
    // unconverted.
    const bool Given = A.Count() > 0;
    const char* Names[] = {"x", "y", "width", "height"};
    for (size_t I = 0; I < 4; ++I)
        Set(A.R, *This, Names[I], Given ? A[I] : Value(0));
    return Value();
}

Value RectangleToString(CallArgs& A)
{
    return Describe(A, {{"x", "x"}, {"y", "y"}, {"w", "width"}, {"h", "height"}});
}

// Right and Bottom convert both fields, so a missing or non-numeric field makes the edge NaN.
double Right(Realm& R, const Value& V) { return NumField(R, V, "x") + NumField(R, V, "width"); }
double Bottom(Realm& R, const Value& V) { return NumField(R, V, "y") + NumField(R, V, "height"); }

Value GetLeft(Realm& R, Object& O) { return R.Get(O, "x"); }
Value GetTop(Realm& R, Object& O) { return R.Get(O, "y"); }
Value GetRight(Realm& R, Object& O) { return Value(Right(R, Value(&O))); }
Value GetBottom(Realm& R, Object& O) { return Value(Bottom(R, Value(&O))); }
// topLeft and size copy the raw fields into a new Point. bottomRight is always numeric, because it
// comes from sums.
Value GetTopLeft(Realm& R, Object& O) { return NewPoint(R, R.Get(O, "x"), R.Get(O, "y")); }
Value GetBottomRight(Realm& R, Object& O)
{
    return NewPoint(R, Value(Right(R, Value(&O))), Value(Bottom(R, Value(&O))));
}
Value GetSize(Realm& R, Object& O) { return NewPoint(R, R.Get(O, "width"), R.Get(O, "height")); }

// Moving an edge keeps the opposite one.
void SetLeft(Realm& R, Object& O, const Value& V)
{
    // The right edge is read before x is overwritten, so it stays put. Example: x 0, width 10,
    // left = 4 gives x 4, width 6.
    const double Edge = Right(R, Value(&O));
    // x keeps the value as given, while width is computed as a number.
    Set(R, O, "x", V);
    Set(R, O, "width", Value(Edge - Num(R, V)));
}
void SetTop(Realm& R, Object& O, const Value& V)
{
    // Same order as SetLeft: bottom is captured before y changes.
    const double Edge = Bottom(R, Value(&O));
    Set(R, O, "y", V);
    Set(R, O, "height", Value(Edge - Num(R, V)));
}
void SetRight(Realm& R, Object& O, const Value& V)
{
    // x stays, so moving the right edge changes only width. Example: x 2, right = 10 gives width
    // 8.
    Set(R, O, "width", Value(Num(R, V) - NumField(R, Value(&O), "x")));
}
void SetBottom(Realm& R, Object& O, const Value& V)
{
    Set(R, O, "height", Value(Num(R, V) - NumField(R, Value(&O), "y")));
}
void SetTopLeft(Realm& R, Object& O, const Value& V)
{
    // Both edges are captured before x and y are written, so the bottom-right corner stays where
    // it was.
    const Value X = Field(R, V, "x"), Y = Field(R, V, "y");
    const double EdgeX = Right(R, Value(&O)), EdgeY = Bottom(R, Value(&O));
    Set(R, O, "x", X);
    Set(R, O, "y", Y);
    Set(R, O, "width", Value(EdgeX - Num(R, X)));
    Set(R, O, "height", Value(EdgeY - Num(R, Y)));
}
void SetBottomRight(Realm& R, Object& O, const Value& V)
{
    // Moves only the far corner: width becomes V.x - x, and height becomes V.y - y.
    Set(R, O, "width", Value(NumField(R, V, "x") - NumField(R, Value(&O), "x")));
    Set(R, O, "height", Value(NumField(R, V, "y") - NumField(R, Value(&O), "y")));
}
void SetSize(Realm& R, Object& O, const Value& V)
{
    // Copies the Point's raw x and y into width and height, unconverted.
    Set(R, O, "width", Field(R, V, "x"));
    Set(R, O, "height", Field(R, V, "y"));
}

// Getter and setter pairs for the Rectangle prototype. Each setter keeps the edges that the
// property does not name.
const NativeAccessor LeftProp{GetLeft, SetLeft};
const NativeAccessor TopProp{GetTop, SetTop};
const NativeAccessor RightProp{GetRight, SetRight};
const NativeAccessor BottomProp{GetBottom, SetBottom};
const NativeAccessor TopLeftProp{GetTopLeft, SetTopLeft};
const NativeAccessor BottomRightProp{GetBottomRight, SetBottomRight};
const NativeAccessor SizeProp{GetSize, SetSize};
// No setter is given, so length is read-only from a script.
const NativeAccessor LengthProp{GetLength, nullptr};

Value RectangleClone(CallArgs& A)
{
    Realm& R = A.R;
    // The fields are passed unconverted to the current Rectangle class.
    return Make(R, "Rectangle", {Field(R, A.This, "x"), Field(R, A.This, "y"), Field(R, A.This, "width"),
                                 Field(R, A.This, "height")});
}

Value RectangleEquals(CallArgs& A)
{
    Realm& R = A.R;
    // A non-Rectangle argument is unequal even if its four fields match.
    if (!IsA(R, A[0], "Rectangle"))
        return Value(false);
    for (const char* Name : {"x", "y", "width", "height"})
        if (!Equals2(R, Field(R, A.This, Name), Field(R, A[0], Name)))
            return Value(false);
    return Value(true);
}

bool Empty(Realm& R, const Value& V)
{
    // Written as a negated conjunction so that NaN sizes count as empty, like zero or negative
    // sizes.
    return !(NumField(R, V, "width") > 0 && NumField(R, V, "height") > 0);
}

Value RectangleIsEmpty(CallArgs& A) { return Value(Empty(A.R, A.This)); }

Value RectangleSetEmpty(CallArgs& A)
{
    // Sets all four fields to 0. A non-object this is left alone.
    if (Object* This = A.This.ObjectOrNull())
        for (const char* Name : {"x", "y", "width", "height"})
            Set(A.R, *This, Name, Value(0));
    return Value();
}

Value Contains(Realm& R, const Value& Rect, double X, double Y)
{
    // The rectangle is half-open: with x 0 and width 10, X = 0 is inside and X = 10 is not. Any
    // NaN gives undefined.
    return All({AtMost(NumField(R, Rect, "x"), X), Below(X, Right(R, Rect)), AtMost(NumField(R, Rect, "y"), Y),
                Below(Y, Bottom(R, Rect))});
}

Value RectangleContains(CallArgs& A) { return Contains(A.R, A.This, Num(A.R, A[0]), Num(A.R, A[1])); }

Value RectangleContainsPoint(CallArgs& A)
{
    return Contains(A.R, A.This, NumField(A.R, A[0], "x"), NumField(A.R, A[0], "y"));
}

Value RectangleContainsRectangle(CallArgs& A)
{
    Realm& R = A.R;
    const Value& O = A[0];
    // The edges are inclusive, so a rectangle contains itself. The first False or NaN in the list
    // decides the result.
    return All({AtMost(NumField(R, A.This, "x"), NumField(R, O, "x")),
                AtMost(NumField(R, A.This, "y"), NumField(R, O, "y")), AtMost(Right(R, O), Right(R, A.This)),
                AtMost(Bottom(R, O), Bottom(R, A.This))});
}

// The overlap of two rectangles; an empty (zero) rectangle when they do not overlap.
Value Intersection(Realm& R, const Value& Rect, const Value& O)
{
    // Max and Min pass NaN on, and NaN fails the test below, so a rectangle with NaN fields
    // intersects nothing.
    const double L = Max(NumField(R, Rect, "x"), NumField(R, O, "x"));
    const double T = Max(NumField(R, Rect, "y"), NumField(R, O, "y"));
    const double Rt = Min(Right(R, Rect), Right(R, O));
    const double B = Min(Bottom(R, Rect), Bottom(R, O));
    // A strict test, so rectangles that only share an edge give the zero rectangle. Example:
    // (0,0,10,10) and (10,0,5,5) give L = Rt = 10.
    if (!(Rt > L && B > T))
        return NewRectangle(R, 0, 0, 0, 0);
    // Example: (0,0,10,10) and (5,5,10,10) give (5, 5, 5, 5).
    return NewRectangle(R, L, T, Rt - L, B - T);
}

Value RectangleIntersection(CallArgs& A) { return Intersection(A.R, A.This, A[0]); }

// Builds the intersection and tests it, so overlapping only along an edge counts as not
// intersecting.
Value RectangleIntersects(CallArgs& A) { return Value(!Empty(A.R, Intersection(A.R, A.This, A[0]))); }

Value RectangleUnion(CallArgs& A)
{
    Realm& R = A.R;
    const Value& O = A[0];
    // No emptiness check: a zero-size rectangle still stretches the union to its position.
    const double L = Min(NumField(R, A.This, "x"), NumField(R, O, "x"));
    const double T = Min(NumField(R, A.This, "y"), NumField(R, O, "y"));
    const double Rt = Max(Right(R, A.This), Right(R, O));
    const double B = Max(Bottom(R, A.This), Bottom(R, O));
    return NewRectangle(R, L, T, Rt - L, B - T);
}

void Inflate(Realm& R, const Value& Rect, double Dx, double Dy)
{
    Object* O = Rect.ObjectOrNull();
    if (!O)
        return;
    // Grows each side by the amount, keeping the centre. Example: x 10, width 20, Dx 5 gives x 5,
    // width 30, so the centre stays at 20.
    Set(R, *O, "x", Value(NumField(R, Rect, "x") - Dx));
    Set(R, *O, "width", Value(NumField(R, Rect, "width") + 2 * Dx));
    Set(R, *O, "y", Value(NumField(R, Rect, "y") - Dy));
    Set(R, *O, "height", Value(NumField(R, Rect, "height") + 2 * Dy));
}

Value RectangleInflate(CallArgs& A)
{
    Inflate(A.R, A.This, Num(A.R, A[0]), Num(A.R, A[1]));
    return Value();
}

Value RectangleInflatePoint(CallArgs& A)
{
    Inflate(A.R, A.This, NumField(A.R, A[0], "x"), NumField(A.R, A[0], "y"));
    return Value();
}

void Offset(Realm& R, const Value& Rect, double Dx, double Dy)
{
    if (Object* O = Rect.ObjectOrNull()) {
        // Converts the stored fields to numbers and writes the sums back in place.
        Set(R, *O, "x", Value(NumField(R, Rect, "x") + Dx));
        Set(R, *O, "y", Value(NumField(R, Rect, "y") + Dy));
    }
}

Value RectangleOffset(CallArgs& A)
{
    Offset(A.R, A.This, Num(A.R, A[0]), Num(A.R, A[1]));
    return Value();
}

Value RectangleOffsetPoint(CallArgs& A)
{
    Offset(A.R, A.This, NumField(A.R, A[0], "x"), NumField(A.R, A[0], "y"));
    return Value();
}

// ---- Matrix: a, b, c, d, tx, ty

constexpr const char* MatrixFields[] = {"a", "b", "c", "d", "tx", "ty"};

// Every field passes through ToNumber, so the result always has six doubles, some possibly NaN.
MatrixValues MatrixOf(Realm& R, const Value& V)
{
    return {NumField(R, V, "a"), NumField(R, V, "b"), NumField(R, V, "c"),
            NumField(R, V, "d"), NumField(R, V, "tx"), NumField(R, V, "ty")};
}

// Writes all six fields as numbers. A non-object target is skipped without error.
void StoreMatrix(Realm& R, const Value& V, const MatrixValues& M)
{
    Object* O = V.ObjectOrNull();
    if (!O)
        return;
    const double Parts[] = {M.A, M.B, M.C, M.D, M.Tx, M.Ty};
    for (size_t I = 0; I < 6; ++I)
        Set(R, *O, MatrixFields[I], Value(Parts[I]));
}

// First M, then N.
MatrixValues Product(const MatrixValues& M, const MatrixValues& N)
{
    // Uses row vectors, where x' = a x + c y + tx. Example: M translates by tx 5 and N scales by a
    // 2, so the product's Tx = 5 * 2 = 10.
    return {M.A * N.A + M.B * N.C,          M.A * N.B + M.B * N.D,          M.C * N.A + M.D * N.C,
            M.C * N.B + M.D * N.D,          M.Tx * N.A + M.Ty * N.C + N.Tx, M.Tx * N.B + M.Ty * N.D + N.Ty};
}

Value MatrixConstruct(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Value();
    // With no arguments the fields come from MatrixValues' defaults, the identity (1, 0, 0, 1, 0,
    // 0). Otherwise the six arguments are stored unconverted.
    if (A.Count() == 0) {
        StoreMatrix(A.R, A.This, MatrixValues{});
        return Value();
    }
    for (size_t I = 0; I < 6; ++I)
        Set(A.R, *This, MatrixFields[I], A[I]);
    return Value();
}

Value MatrixToString(CallArgs& A)
{
    return Describe(A, {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"tx", "tx"}, {"ty", "ty"}});
}

Value MatrixClone(CallArgs& A)
{
    Realm& R = A.R;
    return Make(R, "Matrix", {Field(R, A.This, "a"), Field(R, A.This, "b"), Field(R, A.This, "c"),
                              Field(R, A.This, "d"), Field(R, A.This, "tx"), Field(R, A.This, "ty")});
}

Value MatrixIdentity(CallArgs& A)
{
    StoreMatrix(A.R, A.This, MatrixValues{});
    return Value();
}

Value MatrixConcat(CallArgs& A)
{
    // This matrix first, then the argument's. The result replaces this matrix's fields.
    StoreMatrix(A.R, A.This, Product(MatrixOf(A.R, A.This), MatrixOf(A.R, A[0])));
    return Value();
}

Value MatrixInvert(CallArgs& A)
{
    const MatrixValues M = MatrixOf(A.R, A.This);
    // A determinant of 0 makes the divisions give infinite or NaN entries, which are stored as
    // they are.
    const double Det = M.A * M.D - M.B * M.C;
    MatrixValues I{M.D / Det, -M.B / Det, -M.C / Det, M.A / Det, 0, 0};
    // The translation is the old one, run through the inverse's linear part and negated. Example:
    // translate(5, 3) inverts to tx -5, ty -3.
    I.Tx = -(I.A * M.Tx + I.C * M.Ty);
    I.Ty = -(I.B * M.Tx + I.D * M.Ty);
    StoreMatrix(A.R, A.This, I);
    return Value();
}

Value MatrixRotate(CallArgs& A)
{
    const double Angle = Num(A.R, A[0]);
    const double Cos = std::cos(Angle), Sin = std::sin(Angle);
    // The rotation is multiplied on after this matrix. With an angle of pi/2, (1, 0) maps to (0,
    // 1).
    StoreMatrix(A.R, A.This, Product(MatrixOf(A.R, A.This), MatrixValues{Cos, Sin, -Sin, Cos, 0, 0}));
    return Value();
}

Value MatrixScale(CallArgs& A)
{
    const double Sx = Num(A.R, A[0]), Sy = Num(A.R, A[1]);
    MatrixValues M = MatrixOf(A.R, A.This);
    // Scaling a, c and tx by Sx, and b, d and ty by Sy, is the same as following this matrix with
    // a scale.
    M.A *= Sx;
    M.C *= Sx;
    M.Tx *= Sx;
    M.B *= Sy;
    M.D *= Sy;
    M.Ty *= Sy;
    StoreMatrix(A.R, A.This, M);
    return Value();
}

Value MatrixTranslate(CallArgs& A)
{
    MatrixValues M = MatrixOf(A.R, A.This);
    // Adds to the existing translation, leaving the linear part unchanged.
    M.Tx += Num(A.R, A[0]);
    M.Ty += Num(A.R, A[1]);
    StoreMatrix(A.R, A.This, M);
    return Value();
}

// A scale by (Sx, Sy) after a rotation, then the translation the arguments from First on give
// (0 where missing).
void Box(CallArgs& A, double Sx, double Sy, double Angle, size_t First, double Dx, double Dy)
{
    const double Cos = std::cos(Angle), Sin = std::sin(Angle);
    // A missing tx or ty counts as 0, unlike the scale and rotation arguments, which are converted
    // even when absent.
    const double Tx = A.Count() > First ? Num(A.R, A[First]) : 0;
    const double Ty = A.Count() > First + 1 ? Num(A.R, A[First + 1]) : 0;
    // Replaces the whole matrix. The current fields are never read.
    StoreMatrix(A.R, A.This, MatrixValues{Sx * Cos, Sy * Sin, -Sx * Sin, Sy * Cos, Tx + Dx, Ty + Dy});
}

// createBox(scaleX, scaleY, rotation, tx, ty): the rotation has no default.
Value MatrixCreateBox(CallArgs& A)
{
    Box(A, Num(A.R, A[0]), Num(A.R, A[1]), Num(A.R, A[2]), 3, 0, 0);
    return Value();
}

// createGradientBox(width, height, rotation, tx, ty): the box a gradient's square of 1638.4
// units fills, centred on (tx + width / 2, ty + height / 2).
Value MatrixCreateGradientBox(CallArgs& A)
{
    const double W = Num(A.R, A[0]), H = Num(A.R, A[1]);
    // Only here does a missing rotation default to 0.
    const double Angle = A.Count() > 2 ? Num(A.R, A[2]) : 0;
    // Example: width 100 and height 50 give a = 100 / 1638.4, d = 50 / 1638.4, tx = 50 and ty =
    // 25, plus any tx and ty arguments.
    Box(A, W / 1638.4, H / 1638.4, Angle, 3, W / 2, H / 2);
    return Value();
}

Value TransformPoint(CallArgs& A, bool Translate)
{
    const MatrixValues M = MatrixOf(A.R, A.This);
    const double X = NumField(A.R, A[0], "x"), Y = NumField(A.R, A[0], "y");
    // Example: with a 2, d 3 and everything else 0, the point (1, 1) maps to (2, 3).
    double Tx = M.A * X + M.C * Y, Ty = M.B * X + M.D * Y;
    if (Translate) {
        Tx += M.Tx;
        Ty += M.Ty;
    }
    return NewPoint(A.R, Value(Tx), Value(Ty));
}

Value MatrixTransformPoint(CallArgs& A) { return TransformPoint(A, true); }
// deltaTransformPoint applies only a, b, c and d, leaving out tx and ty.
Value MatrixDeltaTransformPoint(CallArgs& A) { return TransformPoint(A, false); }

// ---- ColorTransform

struct ColorTransformPart : NativePart {
    // The eight numbers live in a native part of the object, not in properties, so only objects
    // that were given the part by the constructor hold them.
    ColorTransformValues V;
};

ColorTransformValues* ColorOf(Object& O)
{
    // Objects without the part give nullptr, which every reader and writer below treats as "not a
    // ColorTransform".
    auto* P = O.PartOf<ColorTransformPart>();
    return P ? &P->V : nullptr;
}

ColorTransformValues* ColorOf(const Value& V)
{
    Object* O = V.ObjectOrNull();
    return O ? ColorOf(*O) : nullptr;
}

constexpr double ColorTransformValues::*ColorFields[] = {
    &ColorTransformValues::RedMultiplier, &ColorTransformValues::GreenMultiplier,
    &ColorTransformValues::BlueMultiplier, &ColorTransformValues::AlphaMultiplier,
    &ColorTransformValues::RedOffset,     &ColorTransformValues::GreenOffset,
    &ColorTransformValues::BlueOffset,    &ColorTransformValues::AlphaOffset,
};
constexpr const char* ColorNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                      "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// Reading from an object without the part gives undefined.
template <size_t I>
Value GetColorField(Realm&, Object& O)
{
    ColorTransformValues* C = ColorOf(O);
    return C ? Value(C->*ColorFields[I]) : Value();
}

template <size_t I>
void SetColorField(Realm& R, Object& O, const Value& V)
{
    // The value is converted when stored, so a field always holds a double.
    if (ColorTransformValues* C = ColorOf(O))
        C->*ColorFields[I] = ToNumber(R, V);
}

template <size_t... I>
constexpr std::array<NativeAccessor, sizeof...(I)> ColorAccessors(std::index_sequence<I...>)
{
    // Creates one getter and setter pair per index at compile time. Each index selects its member
    // through ColorFields.
    return {NativeAccessor{GetColorField<I>, SetColorField<I>}...};
}
constexpr auto ColorProps = ColorAccessors(std::make_index_sequence<8>());

// An offset as the colour's byte reads it: its integer part, wrapped.
int32_t OffsetBits(double V)
{
    if (!std::isfinite(V))
        return 0;
    // The offset is truncated, then reduced modulo 2^32 through unsigned wrap. Example: 300.7
    // gives 300, -1 gives -1, and 4294967297 gives 1.
    return int32_t(uint32_t(int64_t(std::fmod(std::trunc(V), 4294967296.0))));
}

Value GetRgb(Realm&, Object& O)
{
    const ColorTransformValues* X = ColorOf(O);
    if (!X)
        return Value();
    // The truncated offsets are packed as red << 16, green << 8, and blue. Example: 255, 128 and 0
    // give 0xFF8000, which is 16744448.
    return Value(double((OffsetBits(X->RedOffset) << 16) | (OffsetBits(X->GreenOffset) << 8) | OffsetBits(X->BlueOffset)));
}

// rgb = 0xRRGGBB: that colour, whatever the colour was; alpha stays.
void SetRgb(Realm& R, Object& O, const Value& V)
{
    ColorTransformValues* C = ColorOf(O);
    if (!C)
        return;
    // The value is converted to an unsigned 32-bit number, and only its low 24 bits are used.
    const uint32_t Rgb = ToUint32(R, V);
    ColorTransformValues& X = *C;
    // Zeroing the multipliers makes the output colour come only from the offsets. Example:
    // 0x336699 sets the offsets to 51, 102 and 153.
    X.RedMultiplier = X.GreenMultiplier = X.BlueMultiplier = 0;
    X.RedOffset = (Rgb >> 16) & 0xFF;
    X.GreenOffset = (Rgb >> 8) & 0xFF;
    X.BlueOffset = Rgb & 0xFF;
}

const NativeAccessor RgbProp{GetRgb, SetRgb};

// new ColorTransform(redMultiplier, ..., alphaOffset): all eight, or the identity.
Value ColorTransformConstruct(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Value();
    auto Part = std::make_unique<ColorTransformPart>();
    // Fewer than eight arguments leave every field at the identity default, even if some were
    // given.
    if (A.Count() >= 8)
        for (size_t I = 0; I < 8; ++I)
            Part->V.*ColorFields[I] = ToNumber(A.R, A[I]);
    // Attaches the part to this, which is what makes this object readable by ColorOf.
    This->SetPart(std::move(Part));
    return Value();
}

Value ColorTransformToString(CallArgs& A)
{
    const ColorTransformValues* C = ColorOf(A.This);
    if (!C)
        return Value();
    std::string S = "(";
    for (size_t I = 0; I < 8; ++I) {
        if (I)
            S += ", ";
        S += ColorNames[I];
        S += '=';
        // Reads the part directly, so the text does not depend on the accessors on the prototype.
        S += NumberToString(C->*ColorFields[I]);
    }
    return Value(S + ")");
}

// concat(second): second's transform applied first, then this one.
Value ColorTransformConcat(CallArgs& A)
{
    ColorTransformValues* C = ColorOf(A.This);
    const ColorTransformValues* Second = ColorOf(A[0]);
    if (!C || !Second)
        return Value();
    ColorTransformValues& X = *C;
    // Copied first, so concat with the same object as argument still reads the values from before
    // the update.
    const ColorTransformValues S = *Second;
    // Offsets are updated before the multipliers, so they use this transform's old multiplier.
    // Example: mult 2, offset 10 concat mult 3, offset 5 gives offset 10 + 5 * 2 = 20 and mult 6.
    X.RedOffset += S.RedOffset * X.RedMultiplier;
    X.GreenOffset += S.GreenOffset * X.GreenMultiplier;
    X.BlueOffset += S.BlueOffset * X.BlueMultiplier;
    X.AlphaOffset += S.AlphaOffset * X.AlphaMultiplier;
    X.RedMultiplier *= S.RedMultiplier;
    X.GreenMultiplier *= S.GreenMultiplier;
    X.BlueMultiplier *= S.BlueMultiplier;
    X.AlphaMultiplier *= S.AlphaMultiplier;
    return Value();
}

// ---- installation

void Methods(Realm& R, Object& On, std::initializer_list<std::pair<const char*, NativeFn>> List,
             uint16_t Flags = PropFlag::DontEnum)
{
    // Each method defaults to DontEnum. Passing 0 makes the methods enumerable.
    for (const auto& [Name, F] : List)
        R.DefineMethod(On, Name, F, Flags);
}

void Accessor(Object& On, const char* Name, const NativeAccessor* A, uint16_t Flags = PropFlag::DontEnum)
{
    // DontDelete is always added, whatever flags the caller passes.
    On.DefineNative(Name, A, Flags | PropFlag::DontDelete);
}

}  // namespace

FunctionObject* DefineClass(Realm& R, Object& Package, const char* Name, NativeFn Construct, Object* Proto)
{
    FunctionObject* Ctor = R.NewNative(Construct);
    // If either the constructor or the prototype is missing, nothing is defined in the package.
    if (!Ctor || !Proto)
        return nullptr;
    // The prototype property gets every flag in PropFlag::All. The back link and the package entry
    // are only DontEnum.
    Ctor->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(Ctor), PropFlag::DontEnum);
    Package.Define(Name, Value(Ctor), PropFlag::DontEnum);
    return Ctor;
}

Value NewPoint(Realm& R, const Value& X, const Value& Y) { return Make(R, "Point", {X, Y}); }

Value NewRectangle(Realm& R, double X, double Y, double Width, double Height)
{
    return Make(R, "Rectangle", {Value(X), Value(Y), Value(Width), Value(Height)});
}

Value NewMatrix(Realm& R, const MatrixValues& M)
{
    return Make(R, "Matrix", {Value(M.A), Value(M.B), Value(M.C), Value(M.D), Value(M.Tx), Value(M.Ty)});
}

Value NewColorTransform(Realm& R, const ColorTransformValues& C)
{
    // Built with no arguments, which gives the identity, and then the stored values are
    // overwritten. An object without the part is returned unchanged.
    Value V = Make(R, "ColorTransform", {});
    if (ColorTransformValues* O = ColorOf(V))
        *O = C;
    return V;
}

std::optional<MatrixValues> ReadMatrix(Realm& R, const Value& V)
{
    // Tests the prototype chain, so any object inheriting from Matrix.prototype is read, through
    // its own fields.
    if (!IsA(R, V, "Matrix"))
        return std::nullopt;
    return MatrixOf(R, V);
}

std::optional<ColorTransformValues> ReadColorTransform(const Value& V)
{
    // Tests for the native part, not the prototype chain. An object that only inherits from
    // ColorTransform.prototype gives nothing.
    const ColorTransformValues* C = ColorOf(V);
    return C ? std::optional(*C) : std::nullopt;
}

void InstallFlash(Realm& R)
{
    Object& Geom = R.Package("flash.geom");

    // Each class gets a fresh prototype object. Its methods are added only if DefineClass
    // succeeded.
    Object* P = R.NewObject();
    if (DefineClass(R, Geom, "Point", PointConstruct, P)) {
        Methods(R, *P, {{"toString", PointToString}, {"clone", PointClone}, {"add", PointAdd},
                        {"subtract", PointSubtract}, {"equals", PointEquals}, {"normalize", PointNormalize},
                        {"offset", PointOffset}});
        Accessor(*P, "length", &LengthProp);
        // The statics are set on the constructor as it is found in the package, after DefineClass
        // has placed it there.
        Object& Ctor = *R.Get(Geom, "Point").AsObject();
        Methods(R, Ctor, {{"distance", PointDistance}, {"interpolate", PointInterpolate}, {"polar", PointPolar}});
    }

    P = R.NewObject();
    if (DefineClass(R, Geom, "Rectangle", RectangleConstruct, P)) {
        Methods(R, *P, {{"toString", RectangleToString}, {"clone", RectangleClone}, {"equals", RectangleEquals},
                        {"isEmpty", RectangleIsEmpty}, {"setEmpty", RectangleSetEmpty},
                        {"contains", RectangleContains}, {"containsPoint", RectangleContainsPoint},
                        {"containsRectangle", RectangleContainsRectangle}, {"intersects", RectangleIntersects},
                        {"intersection", RectangleIntersection}, {"union", RectangleUnion},
                        {"inflate", RectangleInflate}, {"inflatePoint", RectangleInflatePoint},
                        {"offset", RectangleOffset}, {"offsetPoint", RectangleOffsetPoint}});
        Accessor(*P, "left", &LeftProp);
        Accessor(*P, "top", &TopProp);
        Accessor(*P, "right", &RightProp);
        Accessor(*P, "bottom", &BottomProp);
        Accessor(*P, "topLeft", &TopLeftProp);
        Accessor(*P, "bottomRight", &BottomRightProp);
        Accessor(*P, "size", &SizeProp);
    }

    P = R.NewObject();
    if (DefineClass(R, Geom, "Matrix", MatrixConstruct, P))
        Methods(R, *P, {{"toString", MatrixToString}, {"clone", MatrixClone}, {"identity", MatrixIdentity},
                        {"concat", MatrixConcat}, {"invert", MatrixInvert}, {"rotate", MatrixRotate},
                        {"scale", MatrixScale}, {"translate", MatrixTranslate}, {"createBox", MatrixCreateBox},
                        {"createGradientBox", MatrixCreateGradientBox}, {"transformPoint", MatrixTransformPoint},
                        {"deltaTransformPoint", MatrixDeltaTransformPoint}});

    P = R.NewObject();
    if (DefineClass(R, Geom, "ColorTransform", ColorTransformConstruct, P)) {
        // Enumerable, newest first: toString, concat, rgb, the offsets, the multipliers.
        for (size_t I : {3, 0, 1, 2, 7, 4, 5, 6})
            Accessor(*P, ColorNames[I], &ColorProps[I], 0);
        // rgb comes after the eight fields and before the methods, keeping the enumeration order
        // described above.
        Accessor(*P, "rgb", &RgbProp, 0);
        Methods(R, *P, {{"concat", ColorTransformConcat}, {"toString", ColorTransformToString}}, 0);
    }

    // Filters are installed after flash.geom's classes, and PackagesMade is called last, once
    // every package has been filled.
    InstallFilters(R);
    R.PackagesMade();
}

}  // namespace swf::avm1

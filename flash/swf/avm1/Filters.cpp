// flash.filters: BitmapFilter and its nine kinds. Every filter keeps its values behind accessors
// of its class's prototype; a setter converts and clamps what it is given as the filter stores
// it (alphas as bytes, colours as 24 bits, angles as radians), so reading gives back the stored value.
#include "Filters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Geom.h"
#include "Operators.h"

namespace swf::avm1 {

namespace {

using K = FilterParams::Kind;

// Each filter object's native state: P holds every converted value the accessors read and write,
// and MapBitmap keeps the script's own map object beside it; Trace marks that object so the tracer
// sees the filter's reference to it.
struct FilterPart : NativePart {
    FilterParams P;
    Value MapBitmap;  // a displacement map's bitmap, as the script gave it
    void Trace(Tracer& T) override { T.Mark(MapBitmap); }
};

// Gives null for a non-object or for an object with no FilterPart, such as a bare BitmapFilter or
// a prototype; Clone, NewFilter and ReadFilter rely on this to tell filters from anything else.
FilterPart* PartOf(const Value& V)
{
    Object* O = V.ObjectOrNull();
    return O ? O->PartOf<FilterPart>() : nullptr;
}

// One entry per script-visible property; the order indexes FieldNames and FieldProps, so a new
// field must sit at the same place in both, before Count. Color and ShadowColor, and Alpha and
// ShadowAlpha, share one stored slot each.
enum class Field {
    Distance, Angle, Color, Alpha, HighlightColor, HighlightAlpha, ShadowColor, ShadowAlpha, BlurX, BlurY,
    Strength, Quality, Inner, Knockout, HideObject, Type, Colors, Alphas, Ratios, Matrix, MatrixX, MatrixY,
    Kernel, Divisor, Bias, PreserveAlpha, Clamp, MapBitmap, MapPoint, ComponentX, ComponentY, ScaleX, ScaleY,
    Mode, Count
};

// Indexed by Field. Kernel and Matrix are both exposed as "matrix": ConvolutionFilter lists Kernel
// and ColorMatrixFilter lists Matrix, so no class has both. The static_assert catches a wrong
// count but not a wrong order.
constexpr const char* FieldNames[] = {
    "distance", "angle", "color", "alpha", "highlightColor", "highlightAlpha", "shadowColor", "shadowAlpha",
    "blurX", "blurY", "strength", "quality", "inner", "knockout", "hideObject", "type", "colors", "alphas",
    "ratios", "matrix", "matrixX", "matrixY", "matrix", "divisor", "bias", "preserveAlpha", "clamp",
    "mapBitmap", "mapPoint", "componentX", "componentY", "scaleX", "scaleY", "mode"};
static_assert(std::size(FieldNames) == size_t(Field::Count));

// Indexed by the numeric value of FilterParams::Side and FilterParams::Edge; the Type and Mode
// getters index these tables directly, and the Mode setter maps a name back by its position, so
// the order must match the enums.
constexpr const char* SideNames[] = {"inner", "outer", "full"};
constexpr const char* ModeNames[] = {"wrap", "clamp", "ignore", "color"};

// A number held to [Lo, Hi]; NaN gives Lo.
double Clamped(double V, double Lo, double Hi) { return std::isnan(V) ? Lo : std::clamp(V, Lo, Hi); }

// Wraps through ToInt32 first and clamps after, so 20 gives 15 and -3 gives 0, but 4294967297
// wraps to 1 before the clamp.
int ClampedInt(Realm& R, const Value& V, int Lo, int Hi) { return std::clamp(ToInt32(R, V), Lo, Hi); }

// Keeps only the low 24 bits: 0xFF112233 gives 0x112233, and -1 becomes 0xFFFFFFFF and then
// 0xFFFFFF.
uint32_t Rgb(Realm& R, const Value& V) { return ToUint32(R, V) & 0xFFFFFF; }

// An alpha as its byte: a single alpha is truncated, a gradient's rounded; a gradient's missing
// (NaN) alpha is opaque.
uint8_t AlphaByte(double A) { return uint8_t(Clamped(A, 0, 1) * 255); }
// Rounding here against truncation in AlphaByte: 0.5 gives 128 as a gradient stop but 127 as a
// single alpha.
uint8_t StopAlphaByte(double A) { return std::isnan(A) ? 255 : uint8_t(std::lround(std::clamp(A, 0.0, 1.0) * 255)); }

// Reading returns the stored byte over 255, so an alpha set to 0.5 reads back as 127/255, about
// 0.498.
Value AlphaValue(uint8_t A) { return Value(A / 255.0); }

int32_t Truncated(double V)
{
    return V > -2147483649.0 && V < 2147483648.0 ? int32_t(V) : std::numeric_limits<int32_t>::min();
}

// Undefined and null both count as not given; the array setters then leave the stored arrays as
// they are.
bool Given(const Value& V) { return !V.IsUndefined() && !V.IsNull(); }

// V read as an array: its length (for anything with no numeric length, 0), bounded.
size_t LengthOf(Realm& R, Object& O)
{
    // Goes through ToNumber, so a length of 2.5 gives 2 and NaN gives 0; the 65536 cap bounds
    // every loop over a script array.
    const double L = ToNumber(R, R.Get(O, "length"));
    return L > 0 ? size_t(std::min(L, 65536.0)) : 0;
}

// Reads through Get, so a getter on the element runs.
Value Element(Realm& R, Object& O, size_t I) { return R.Get(O, std::to_string(I)); }

// Builds a fresh script array from the stored values on each read; changing the returned array
// leaves the filter as it is until the array is assigned back. Undefined when the array cannot be
// made.
template <class T, class F>
Value ArrayOf(Realm& R, const T* Items, size_t N, F Convert)
{
    ArrayObject* A = R.NewArray();
    if (!A)
        return Value();
    for (size_t I = 0; I < N; ++I)
        R.Put(*A, std::to_string(I), Convert(Items[I]));
    return Value(A);
}

// Converts stored values back to script form: the angle from radians to degrees (pi/4 reads as
// 45), alphas from bytes, and Type and Mode through the name tables.
Value Get(Realm& R, const FilterPart& Part, Field F)
{
    const FilterParams& P = Part.P;
    switch (F) {
    case Field::Distance: return Value(P.Distance);
    case Field::Angle: return Value(P.Angle * 180 / std::numbers::pi);
    case Field::Color:
    case Field::ShadowColor: return Value(double(P.Color));
    case Field::Alpha:
    case Field::ShadowAlpha: return AlphaValue(P.Alpha);
    case Field::HighlightColor: return Value(double(P.HighlightColor));
    case Field::HighlightAlpha: return AlphaValue(P.HighlightAlpha);
    case Field::BlurX: return Value(P.BlurX);
    case Field::BlurY: return Value(P.BlurY);
    case Field::Strength: return Value(P.Strength);
    case Field::Quality: return Value(P.Quality);
    case Field::Inner: return Value(P.Inner);
    case Field::Knockout: return Value(P.Knockout);
    case Field::HideObject: return Value(P.HideObject);
    case Field::Type: return Value(SideNames[size_t(P.BevelSide)]);
    // The gradient arrays have exactly P.Stops entries, however many the script gave.
    case Field::Colors: return ArrayOf(R, P.Colors.data(), P.Stops, [](uint32_t C) { return Value(double(C)); });
    case Field::Alphas: return ArrayOf(R, P.Alphas.data(), P.Stops, AlphaValue);
    case Field::Ratios: return ArrayOf(R, P.Ratios.data(), P.Stops, [](uint8_t V) { return Value(V); });
    case Field::Matrix: return ArrayOf(R, P.Matrix.data(), P.Matrix.size(), [](double V) { return Value(V); });
    case Field::MatrixX: return Value(P.MatrixX);
    case Field::MatrixY: return Value(P.MatrixY);
    case Field::Kernel: return ArrayOf(R, P.Kernel.data(), P.Kernel.size(), [](double V) { return Value(V); });
    case Field::Divisor: return Value(P.Divisor);
    case Field::Bias: return Value(P.Bias);
    case Field::PreserveAlpha: return Value(P.PreserveAlpha);
    case Field::Clamp: return Value(P.ClampEdges);
    case Field::MapBitmap: return Part.MapBitmap;
    // A new Point each read, built from the stored integer offsets.
    case Field::MapPoint: return NewPoint(R, Value(P.MapX), Value(P.MapY));
    case Field::ComponentX: return Value(P.ComponentX);
    case Field::ComponentY: return Value(P.ComponentY);
    case Field::ScaleX: return Value(P.ScaleX);
    case Field::ScaleY: return Value(P.ScaleY);
    case Field::Mode: return Value(ModeNames[size_t(P.Mode)]);
    case Field::Count: break;
    }
    return Value();
}

// The convolution matrix grows (with zeros) to hold matrixX * matrixY weights; it never shrinks.
void FitKernel(FilterParams& P)
{
    const size_t N = size_t(P.MatrixX) * size_t(P.MatrixY);
    if (P.Kernel.size() < N)
        P.Kernel.resize(N, 0.0);
}

// Converts V as the filter stores it, writing straight into Part; each case below keeps its stored
// value within the range the getter reports.
void Set(Realm& R, FilterPart& Part, Field F, const Value& V)
{
    FilterParams& P = Part.P;
    switch (F) {
    case Field::Distance: P.Distance = ToNumber(R, V); break;
    // fmod keeps the sign: 450 becomes 90 (pi/2), -90 stays -90 (-pi/2), and NaN stays NaN.
    case Field::Angle: P.Angle = std::fmod(ToNumber(R, V), 360.0) * std::numbers::pi / 180; break;
    case Field::Color:
    case Field::ShadowColor: P.Color = Rgb(R, V); break;
    case Field::Alpha:
    case Field::ShadowAlpha: P.Alpha = AlphaByte(ToNumber(R, V)); break;
    case Field::HighlightColor: P.HighlightColor = Rgb(R, V); break;
    case Field::HighlightAlpha: P.HighlightAlpha = AlphaByte(ToNumber(R, V)); break;
    // NaN gives 0, through Clamped.
    case Field::BlurX: P.BlurX = Clamped(ToNumber(R, V), 0, 255); break;
    case Field::BlurY: P.BlurY = Clamped(ToNumber(R, V), 0, 255); break;
    case Field::Strength: P.Strength = Clamped(ToNumber(R, V), 0, 255); break;
    case Field::Quality: P.Quality = ClampedInt(R, V, 0, 15); break;
    case Field::Inner: P.Inner = ToBoolean(R, V); break;
    case Field::Knockout: P.Knockout = ToBoolean(R, V); break;
    case Field::HideObject: P.HideObject = ToBoolean(R, V); break;
    case Field::Type: {
        const std::string S = ToString(R, V);
        // An exact, case-sensitive match: anything other than "inner" or "outer", "Inner"
        // included, becomes full.
        P.BevelSide = S == "inner" ? FilterParams::Side::Inner : S == "outer" ? FilterParams::Side::Outer : FilterParams::Side::Full;
        break;
    }
    // colors sets how many stops there are (at most 16); alphas fills that many; ratios may
    // shorten them. The stops keep their values when the count drops and comes back.
    case Field::Colors:
    case Field::Alphas:
    case Field::Ratios: {
        if (!Given(V))
            break;
        Object* O = ToObject(R, V);
        if (!O)
            break;
        const size_t L = LengthOf(R, *O);
        if (F == Field::Colors) {
            // The alphas and ratios loops use P.Stops, so colors must be set first, as the
            // constructors' argument order does. Colors [a,b,c] gives 3 stops, ratios [0,255] cuts
            // them to 2, and a later three-colour array brings back the third alpha and ratio.
            P.Stops = uint8_t(std::min(L, FilterParams::MaxStops));
            for (size_t I = 0; I < P.Stops; ++I)
                P.Colors[I] = Rgb(R, Element(R, *O, I));
        } else if (F == Field::Alphas) {
            for (size_t I = 0; I < P.Stops; ++I)
                P.Alphas[I] = StopAlphaByte(ToNumber(R, Element(R, *O, I)));
        } else {
            P.Stops = uint8_t(std::min<size_t>(P.Stops, L));
            for (size_t I = 0; I < P.Stops; ++I)
                P.Ratios[I] = uint8_t(Clamped(ToNumber(R, Element(R, *O, I)), 0, 255));
        }
        break;
    }
    // Twenty numbers, whatever the length of what is given.
    case Field::Matrix: {
        if (!Given(V))
            break;
        Object* O = ToObject(R, V);
        // Always 20 entries; elements past the given array's end are read and converted like any
        // other, and when ToObject gives nothing every entry becomes NaN.
        for (size_t I = 0; I < P.Matrix.size(); ++I)
            P.Matrix[I] = O ? ToNumber(R, Element(R, *O, I)) : std::nan("");
        break;
    }
    // Clamped to 0..15, then the kernel is grown so it always holds at least matrixX * matrixY
    // weights.
    case Field::MatrixX: P.MatrixX = ClampedInt(R, V, 0, 15); FitKernel(P); break;
    case Field::MatrixY: P.MatrixY = ClampedInt(R, V, 0, 15); FitKernel(P); break;
    case Field::Kernel: {
        if (!Given(V))
            break;
        Object* O = ToObject(R, V);
        if (!O)
            break;
        // The kernel is replaced as a whole at the given length (at most 65536) and then padded: a
        // 3x3 filter given [1,2] ends with nine weights, seven of them zero.
        std::vector<double> Kernel(LengthOf(R, *O));
        for (size_t I = 0; I < Kernel.size(); ++I)
            Kernel[I] = ToNumber(R, Element(R, *O, I));
        P.Kernel = std::move(Kernel);
        FitKernel(P);
        break;
    }
    case Field::Divisor: P.Divisor = ToNumber(R, V); break;
    case Field::Bias: P.Bias = ToNumber(R, V); break;
    case Field::PreserveAlpha: P.PreserveAlpha = ToBoolean(R, V); break;
    case Field::Clamp: P.ClampEdges = ToBoolean(R, V); break;
    // Any object is kept as given, unchecked; a non-object leaves the previous bitmap.
    case Field::MapBitmap:
        if (V.IsObject())
            Part.MapBitmap = V;
        break;
    // A point needs both x and y; anything else puts the map at (0, 0). A coordinate that is no
    // integer in range (NaN, as a conversion that threw gives) becomes the lowest integer.
    case Field::MapPoint: {
        Object* O = V.ObjectOrNull();
        const Value X = O ? R.Get(*O, "x") : Value(), Y = O ? R.Get(*O, "y") : Value();
        const int32_t Px = Truncated(ToNumber(R, X)), Py = Truncated(ToNumber(R, Y));
        const bool Both = !X.IsUndefined() && !Y.IsUndefined();
        // {x: 3.7, y: -2} gives (3, -2), while {x: 5} gives (0, 0).
        P.MapX = Both ? Px : 0;
        P.MapY = Both ? Py : 0;
        break;
    }
    case Field::ComponentX: P.ComponentX = ToInt32(R, V); break;
    case Field::ComponentY: P.ComponentY = ToInt32(R, V); break;
    // NaN gives -65535, the lower bound.
    case Field::ScaleX: P.ScaleX = Clamped(ToNumber(R, V), -65535, 65535); break;
    case Field::ScaleY: P.ScaleY = Clamped(ToNumber(R, V), -65535, 65535); break;
    case Field::Mode: {
        const std::string S = ToString(R, V);
        // Wrap unless the text matches one of the names exactly.
        P.Mode = FilterParams::Edge::Wrap;
        for (size_t I = 0; I < std::size(ModeNames); ++I)
            if (S == ModeNames[I])
                P.Mode = FilterParams::Edge(I);
        break;
    }
    case Field::Count: break;
    }
}

// One instantiation per Field, so each accessor is a plain function pair; on an object with no
// FilterPart the getter answers undefined and the setter does nothing.
template <Field F>
Value GetField(Realm& R, Object& O)
{
    const FilterPart* Part = O.PartOf<FilterPart>();
    return Part ? Get(R, *Part, F) : Value();
}

template <Field F>
void SetField(Realm& R, Object& O, const Value& V)
{
    if (FilterPart* Part = O.PartOf<FilterPart>())
        Set(R, *Part, F, V);
}

// Builds, at compile time, a getter and setter pair for every Field, indexed by Field;
// InstallFilters passes entries by address to DefineNative, which the static storage of FieldProps
// allows.
template <size_t... I>
constexpr std::array<NativeAccessor, sizeof...(I)> FieldAccessors(std::index_sequence<I...>)
{
    return {NativeAccessor{GetField<Field(I)>, SetField<Field(I)>}...};
}
constexpr auto FieldProps = FieldAccessors(std::make_index_sequence<size_t(Field::Count)>());

using F = Field;

// Props and Args list the same fields in different orders: DropShadowFilter's quality is its
// eighth constructor argument but its fifth property.
struct ClassDef {
    const char* Name;
    K Kind;
    std::vector<Field> Props;  // in the order they were defined on the prototype
    std::vector<Field> Args;   // the constructor's parameters
};

// Built once on first use; DefOf searches it linearly by kind, and ConstructorFor must cover the
// same kinds.
const std::vector<ClassDef>& Classes()
{
    static const std::vector<ClassDef> List = {
        {"DropShadowFilter", K::DropShadow,
         {F::Distance, F::Angle, F::Color, F::Alpha, F::Quality, F::Inner, F::Knockout, F::BlurX, F::BlurY,
          F::Strength, F::HideObject},
         {F::Distance, F::Angle, F::Color, F::Alpha, F::BlurX, F::BlurY, F::Strength, F::Quality, F::Inner,
          F::Knockout, F::HideObject}},
        {"BlurFilter", K::Blur, {F::BlurX, F::BlurY, F::Quality}, {F::BlurX, F::BlurY, F::Quality}},
        {"GlowFilter", K::Glow,
         {F::Color, F::Alpha, F::Quality, F::Inner, F::Knockout, F::BlurX, F::BlurY, F::Strength},
         {F::Color, F::Alpha, F::BlurX, F::BlurY, F::Strength, F::Quality, F::Inner, F::Knockout}},
        {"BevelFilter", K::Bevel,
         {F::Distance, F::Angle, F::HighlightColor, F::HighlightAlpha, F::ShadowColor, F::ShadowAlpha,
          F::Quality, F::Strength, F::Knockout, F::BlurX, F::BlurY, F::Type},
         {F::Distance, F::Angle, F::HighlightColor, F::HighlightAlpha, F::ShadowColor, F::ShadowAlpha, F::BlurX,
          F::BlurY, F::Strength, F::Quality, F::Type, F::Knockout}},
        {"GradientGlowFilter", K::GradientGlow,
         {F::Distance, F::Angle, F::Colors, F::Alphas, F::Ratios, F::BlurX, F::BlurY, F::Quality, F::Strength,
          F::Knockout, F::Type},
         {F::Distance, F::Angle, F::Colors, F::Alphas, F::Ratios, F::BlurX, F::BlurY, F::Strength, F::Quality,
          F::Type, F::Knockout}},
        {"ConvolutionFilter", K::Convolution,
         {F::MatrixX, F::MatrixY, F::Kernel, F::Divisor, F::Bias, F::PreserveAlpha, F::Clamp, F::Color, F::Alpha},
         {F::MatrixX, F::MatrixY, F::Kernel, F::Divisor, F::Bias, F::PreserveAlpha, F::Clamp, F::Color, F::Alpha}},
        {"ColorMatrixFilter", K::ColorMatrix, {F::Matrix}, {F::Matrix}},
        {"GradientBevelFilter", K::GradientBevel,
         {F::Distance, F::Angle, F::Colors, F::Alphas, F::Ratios, F::BlurX, F::BlurY, F::Quality, F::Strength,
          F::Knockout, F::Type},
         {F::Distance, F::Angle, F::Colors, F::Alphas, F::Ratios, F::BlurX, F::BlurY, F::Strength, F::Quality,
          F::Type, F::Knockout}},
        {"DisplacementMapFilter", K::DisplacementMap,
         {F::MapBitmap, F::MapPoint, F::ComponentX, F::ComponentY, F::ScaleX, F::ScaleY, F::Mode, F::Color,
          F::Alpha},
         {F::MapBitmap, F::MapPoint, F::ComponentX, F::ComponentY, F::ScaleX, F::ScaleY, F::Mode, F::Color,
          F::Alpha}},
    };
    return List;
}

const ClassDef* DefOf(K Kind)
{
    for (const ClassDef& D : Classes())
        if (D.Kind == Kind)
            return &D;
    return nullptr;
}

// new XFilter(...): the defaults, then each argument given through its property's setter. An
// object that is a filter already stays as it is: the arguments are converted all the same.
template <K Kind>
Value Construct(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    const ClassDef* D = DefOf(Kind);
    if (!This || !D)
        return Value();
    auto Part = std::make_unique<FilterPart>();
    Part->P = DefaultFilter(Kind);
    // Made stays valid through the loop because Part lives until the function returns; when This
    // already had a FilterPart, the new part and every value set into it are dropped there.
    FilterPart& Made = *Part;
    if (!This->PartOf<FilterPart>())
        This->SetPart(std::move(Part));
    // Arguments beyond the class's list are ignored and undefined ones keep the default, but null
    // still reaches its setter.
    for (size_t I = 0; I < D->Args.size() && I < A.Count(); ++I) {
        if (A[I].IsUndefined())
            continue;
        Set(A.R, Made, D->Args[I], A[I]);
        // A colour given without its alpha comes opaque (the filters whose default alpha is 0).
        if (D->Args[I] == Field::Color && I + 1 < D->Args.size() && D->Args[I + 1] == Field::Alpha)
            Made.P.Alpha = 255;
    }
    return Value();
}

// Attaches no FilterPart, so a bare BitmapFilter has no values and its clone answers undefined.
Value BitmapFilterConstruct(CallArgs&) { return Value(); }

// clone(): a new filter of the class the values are of; undefined for a bare BitmapFilter.
Value Clone(CallArgs& A)
{
    // NewFilter builds a filter of the class named for P.Type and overwrites its values; MapBitmap
    // lies outside P, so it is copied here, the copy pointing at the same bitmap object.
    const FilterPart* Part = PartOf(A.This);
    if (!Part)
        return Value();
    Value Copy = NewFilter(A.R, Part->P);
    if (FilterPart* P = PartOf(Copy))
        P->MapBitmap = Part->MapBitmap;
    return Copy;
}

// One constructor instantiation per kind; a kind with no case gives nullptr.
NativeFn ConstructorFor(K Kind)
{
    switch (Kind) {
    case K::DropShadow: return Construct<K::DropShadow>;
    case K::Blur: return Construct<K::Blur>;
    case K::Glow: return Construct<K::Glow>;
    case K::Bevel: return Construct<K::Bevel>;
    case K::GradientGlow: return Construct<K::GradientGlow>;
    case K::Convolution: return Construct<K::Convolution>;
    case K::ColorMatrix: return Construct<K::ColorMatrix>;
    case K::GradientBevel: return Construct<K::GradientBevel>;
    case K::DisplacementMap: return Construct<K::DisplacementMap>;
    }
    return nullptr;
}

}  // namespace

// The class is looked up in flash.filters when called and constructed with no arguments, so its
// defaults are then replaced by P as a whole; if the result has no FilterPart it is returned
// unchanged.
Value NewFilter(Realm& R, const FilterParams& P)
{
    const ClassDef* D = DefOf(P.Type);
    if (!D)
        return Value();
    Value V = R.Construct(R.Get(R.Package("flash.filters"), D->Name));
    if (FilterPart* Part = PartOf(V))
        Part->P = P;
    return V;
}

// A copy of the stored values, without the map bitmap; nullopt for anything that is not a filter.
std::optional<FilterParams> ReadFilter(const Value& V)
{
    const FilterPart* Part = PartOf(V);
    return Part ? std::optional(Part->P) : std::nullopt;
}

// Every class prototype inherits from the one BitmapFilter prototype, which gets its own clone;
// nothing is installed when BitmapFilter itself cannot be defined, and a class that fails is
// skipped.
void InstallFilters(Realm& R)
{
    Object& Package = R.Package("flash.filters");
    Object* Base = R.NewObject();
    if (!DefineClass(R, Package, "BitmapFilter", BitmapFilterConstruct, Base))
        return;
    R.DefineMethod(*Base, "clone", Clone, 0);
    for (const ClassDef& D : Classes()) {
        Object* Proto = R.NewObject();
        if (!Proto || !DefineClass(R, Package, D.Name, ConstructorFor(D.Kind), Proto))
            continue;
        Proto->SetProto(Base);
        // Each class gets only its own fields as DontDelete accessors, defined in the order of
        // Props.
        for (Field F : D.Props)
            Proto->DefineNative(FieldNames[size_t(F)], &FieldProps[size_t(F)], PropFlag::DontDelete);
        R.DefineMethod(*Proto, "clone", Clone, 0);
        if (D.Kind == K::Convolution)
            NumberNativeAccessors(R, *Proto, 1109, "matrixX,matrixY,matrix,divisor,bias,preserveAlpha,clamp,color,alpha", 1);
    }
}

}  // namespace swf::avm1

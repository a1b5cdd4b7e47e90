// flash.display.BitmapData: a bitmap scripts make and draw into (render/Bitmap.h does the pixel
// work), and MovieClip.attachBitmap, which shows one in a clip.
//
// The methods answer as Flash does when they cannot work: -1 for too few arguments or a disposed
// bitmap, -2, -3 and -4 for a bad argument, in the order they are checked. Rectangles and points
// are read through their x, y, width and height properties, so plain objects do as well.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Bitmap.h"
#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Realm;
using avm1::Value;
using render::PixelRect;

namespace {

// The pixels of one BitmapData and their charge on the movie's budget; shared with the clips that
// show it.
struct BitmapStore {
    render::Bitmap Pixels;
    avm1::MemoryCharge Charge;
    bool Disposed = false;
};

class BitmapState final : public avm1::NativePart {
public:
    std::shared_ptr<BitmapStore> Store;
};

Runtime* RuntimeOf(Realm& R)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    return I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
}

// The store of a BitmapData object (disposed or not), or null for anything else.
BitmapStore* StoreOf(const Value& V)
{
    Object* O = V.ObjectOrNull();
    auto* S = O ? O->PartOf<BitmapState>() : nullptr;
    return S ? S->Store.get() : nullptr;
}

// The bitmap of this, unless disposed.
render::Bitmap* Live(CallArgs& A)
{
    BitmapStore* S = StoreOf(A.This);
    return S && !S->Disposed ? &S->Pixels : nullptr;
}

const Value Failed(-1.0);

int32_t Int(Realm& R, const Value& V) { return avm1::ToInt32(R, V); }
// A coordinate or size of a point or rectangle argument, kept where sums of them cannot overflow:
// no bitmap comes near these bounds.
int32_t Coord(Realm& R, const Value& V) { return std::clamp(avm1::ToInt32(R, V), -(1 << 28), 1 << 28); }
uint32_t Color(Realm& R, const Value& V) { return avm1::ToUint32(R, V); }

// The object at a dotted path from _global, or nullptr.
Object* Package(Realm& R, std::initializer_list<const char*> Path)
{
    Object* At = R.Global();
    for (const char* Name : Path)
        if (!(At = R.Get(*At, Name).ObjectOrNull()))
            return nullptr;
    return At;
}

// Whether V is an instance of the class at Path (a function with a prototype).
bool InstanceOf(Realm& R, const Value& V, std::initializer_list<const char*> Path, const char* Name)
{
    Object* O = V.ObjectOrNull();
    Object* Pkg = Package(R, Path);
    Object* Ctor = Pkg ? R.Get(*Pkg, Name).ObjectOrNull() : nullptr;
    Object* Proto = Ctor ? R.Get(*Ctor, "prototype").ObjectOrNull() : nullptr;
    if (!O || !Proto)
        return false;
    int Depth = 0;
    for (Object* P = O->Proto(); P && Depth < 256; P = P->Proto(), ++Depth)
        if (P == Proto)
            return true;
    return false;
}

// A flash.geom.Rectangle, or a plain object with its fields while there is no such class.
Value MakeRectangle(Realm& R, const PixelRect& Rc)
{
    const Value Fields[] = {Value(double(Rc.X)), Value(double(Rc.Y)), Value(double(Rc.W)), Value(double(Rc.H))};
    Object* Geom = Package(R, {"flash", "geom"});
    const Value Ctor = Geom ? R.Get(*Geom, "Rectangle") : Value();
    if (dynamic_cast<avm1::FunctionObject*>(Ctor.ObjectOrNull()))
        return R.Construct(Ctor, Fields);
    Object* O = R.NewObject();
    if (!O)
        return Value();
    R.Put(*O, "x", Fields[0]);
    R.Put(*O, "y", Fields[1]);
    R.Put(*O, "width", Fields[2]);
    R.Put(*O, "height", Fields[3]);
    return Value(O);
}

// The fields Names of an object argument, all its own properties (its prototype's do not count).
template <size_t N>
bool OwnFields(Realm& R, const Value& V, const char* const (&Names)[N], Value (&Out)[N])
{
    Object* O = V.ObjectOrNull();
    if (!O)
        return false;
    for (size_t I = 0; I < N; ++I) {
        const avm1::Property* P = O->FindOwn(Names[I]);
        if (!P || O->Hidden(*P))
            return false;
        Out[I] = R.Get(*O, Names[I]);
    }
    return true;
}

// A rectangle argument: an object with its own x, y, width and height.
std::optional<PixelRect> ReadRect(Realm& R, const Value& V)
{
    static constexpr const char* Names[] = {"x", "y", "width", "height"};
    Value F[4];
    if (!OwnFields(R, V, Names, F))
        return std::nullopt;
    return PixelRect{Coord(R, F[0]), Coord(R, F[1]), Coord(R, F[2]), Coord(R, F[3])};
}

struct PixelPoint {
    int X = 0, Y = 0;
};

// A point argument that must be an object with its own x and y.
std::optional<PixelPoint> ReadPoint(Realm& R, const Value& V)
{
    static constexpr const char* Names[] = {"x", "y"};
    Value F[2];
    if (!OwnFields(R, V, Names, F))
        return std::nullopt;
    return PixelPoint{Coord(R, F[0]), Coord(R, F[1])};
}

// A destination point: whatever is missing counts as 0.
PixelPoint LaxPoint(Realm& R, const Value& V)
{
    Object* O = V.ObjectOrNull();
    if (!O)
        return {};
    return {Coord(R, R.Get(*O, "x")), Coord(R, R.Get(*O, "y"))};
}

// The largest bitmap: 2880 pixels a side, from SWF 10 8191 a side and 16777215 pixels in all.
bool SizeAllowed(int Version, double W, double H)
{
    if (!(W >= 1 && H >= 1))
        return false;
    if (Version >= 10)
        return W <= 8191 && H <= 8191 && W * H < 16777216;
    return W <= 2880 && H <= 2880;
}

// A store for a new bitmap, charged to the movie's budget; null when the budget does not admit it.
std::shared_ptr<BitmapStore> NewStore(Realm& R, int W, int H, bool Transparent, uint32_t Fill)
{
    const size_t Bytes = size_t(W) * size_t(H) * sizeof(render::Argb);
    const avm1::BudgetRef& B = R.GetHeap().Budget();
    if (B && !B->Admits(Bytes))
        return nullptr;
    auto S = std::make_shared<BitmapStore>();
    S->Pixels = render::Bitmap(W, H, Transparent, Fill);
    S->Charge = avm1::MemoryCharge(B, avm1::MemoryUse::Bitmaps, Bytes);
    return S;
}

void Attach(Object& O, std::shared_ptr<BitmapStore> S)
{
    auto State = std::make_unique<BitmapState>();
    State->Store = std::move(S);
    O.SetPart(std::move(State));
}

// new BitmapData(width, height [, transparent = true [, fillColor = 0xFFFFFFFF]]); new gives
// undefined for a size out of range or a bitmap the budget refuses.
Value Construct(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    const double W = A.Count() >= 2 ? std::trunc(avm1::ToNumber(A.R, A[0])) : 0;
    const double H = A.Count() >= 2 ? std::trunc(avm1::ToNumber(A.R, A[1])) : 0;
    const bool Transparent = A.Count() > 2 ? avm1::ToBoolean(A.R, A[2]) : true;
    const uint32_t Fill = A.Count() > 3 ? Color(A.R, A[3]) : 0xFFFFFFFFu;
    const bool Allowed = SizeAllowed(A.R.Version(), W, H);
    std::shared_ptr<BitmapStore> S = Self && Allowed ? NewStore(A.R, int(W), int(H), Transparent, Fill) : nullptr;
    if (!S) {
        if (Runtime* Rt = RuntimeOf(A.R); Rt && Allowed)
            Rt->Warn("BitmapData of " + std::to_string(int(W)) + " x " + std::to_string(int(H)) +
                     " refused: it would fill the movie's memory budget");
        A.Refused = true;
        return Value();
    }
    Attach(*Self, std::move(S));
    return Value();
}

// The read-only properties; -1 once disposed.
template <Value (*F)(Realm&, const render::Bitmap&)>
Value Property(Realm& R, Object& O)
{
    BitmapStore* S = StoreOf(Value(&O));
    if (!S)
        return Value();
    return S->Disposed ? Failed : F(R, S->Pixels);
}
Value WidthOf(Realm&, const render::Bitmap& B) { return Value(double(B.Width())); }
Value HeightOf(Realm&, const render::Bitmap& B) { return Value(double(B.Height())); }
Value TransparentOf(Realm&, const render::Bitmap& B) { return Value(B.Transparent()); }
Value RectangleOf(Realm& R, const render::Bitmap& B) { return MakeRectangle(R, B.Bounds()); }

const avm1::NativeAccessor WidthProp{Property<WidthOf>};
const avm1::NativeAccessor HeightProp{Property<HeightOf>};
const avm1::NativeAccessor TransparentProp{Property<TransparentOf>};
const avm1::NativeAccessor RectangleProp{Property<RectangleOf>};

Value GetPixel(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 2)
        return Failed;
    return Value(double(B->Get(Int(A.R, A[0]), Int(A.R, A[1])) & 0xFFFFFF));
}

Value GetPixel32(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 2)
        return Failed;
    return Value(double(int32_t(B->Get(Int(A.R, A[0]), Int(A.R, A[1])))));
}

Value SetPixel(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 3)
        return Failed;
    B->SetRgb(Int(A.R, A[0]), Int(A.R, A[1]), Color(A.R, A[2]));
    return Value(0.0);
}

Value SetPixel32(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 3)
        return Failed;
    B->Set(Int(A.R, A[0]), Int(A.R, A[1]), Color(A.R, A[2]));
    return Value(0.0);
}

// fillRect(rect, color)
Value FillRect(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 2)
        return Failed;
    const std::optional<PixelRect> Rc = ReadRect(A.R, A[0]);
    if (!Rc)
        return Failed;
    B->FillRect(*Rc, Color(A.R, A[1]));
    return Value(0.0);
}

// floodFill(x, y, color): 1 when something was filled, else 0.
Value FloodFill(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 3)
        return Failed;
    return Value(B->FloodFill(Int(A.R, A[0]), Int(A.R, A[1]), Color(A.R, A[2])) ? 1.0 : 0.0);
}

// scroll(x, y)
Value Scroll(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 2)
        return Failed;
    B->Scroll(Int(A.R, A[0]), Int(A.R, A[1]));
    return Value(0.0);
}

// getColorBoundsRect(mask, color [, findColor = true])
Value GetColorBoundsRect(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 2)
        return Failed;
    const bool Find = A.Count() > 2 ? avm1::ToBoolean(A.R, A[2]) : true;
    return MakeRectangle(A.R, B->ColorBounds(Color(A.R, A[0]), Color(A.R, A[1]), Find));
}

// A new BitmapData object holding Pixels, charged to the budget; undefined when it does not fit.
Value NewBitmapObject(Realm& R, render::Bitmap Pixels)
{
    Object* Pkg = Package(R, {"flash", "display"});
    Object* Ctor = Pkg ? R.Get(*Pkg, "BitmapData").ObjectOrNull() : nullptr;
    const size_t Bytes = Pixels.Pixels().size() * sizeof(render::Argb);
    const avm1::BudgetRef& Budget = R.GetHeap().Budget();
    if (Budget && !Budget->Admits(Bytes))
        return Value();
    Object* O = R.NewObject();
    if (!O)
        return Value();
    if (Ctor)
        O->SetProto(R.Get(*Ctor, "prototype").ObjectOrNull());
    auto S = std::make_shared<BitmapStore>();
    S->Pixels = std::move(Pixels);
    S->Charge = avm1::MemoryCharge(Budget, avm1::MemoryUse::Bitmaps, Bytes);
    Attach(*O, std::move(S));
    return Value(O);
}

// clone(): a new BitmapData of the same pixels.
Value Clone(CallArgs& A)
{
    BitmapStore* S = StoreOf(A.This);
    if (!S || S->Disposed)
        return Failed;
    return NewBitmapObject(A.R, S->Pixels);
}

// dispose(): the pixels go; the object answers -1 from then on, and clips showing it show nothing.
Value Dispose(CallArgs& A)
{
    BitmapStore* S = StoreOf(A.This);
    if (!S || S->Disposed)
        return Failed;
    S->Disposed = true;
    S->Pixels.Clear();
    S->Charge = avm1::MemoryCharge();
    return Value();
}

// The arguments the copying methods start with: this bitmap, then (source, rect, point).
struct CopyArgs {
    render::Bitmap* Into = nullptr;
    const render::Bitmap* Source = nullptr;
    PixelRect Rect;
    PixelPoint To;
};

// Reads them, or gives what the method returns instead: -1 for a disposed bitmap or fewer than
// Needed arguments, -2 when the source is no bitmap, -3 when it is disposed, -4 for a bad rect.
std::variant<CopyArgs, Value> ReadCopyArgs(CallArgs& A, size_t Needed)
{
    CopyArgs C;
    C.Into = Live(A);
    if (!C.Into || A.Count() < Needed)
        return Failed;
    BitmapStore* S = StoreOf(A[0]);
    if (!S)
        return Value(-2.0);
    if (S->Disposed)
        return Value(-3.0);
    C.Source = &S->Pixels;
    const std::optional<PixelRect> Rc = ReadRect(A.R, A[1]);
    if (!Rc)
        return Value(-4.0);
    C.Rect = *Rc;
    C.To = LaxPoint(A.R, A[2]);
    return C;
}

// copyPixels(source, rect, point [, alphaBitmap [, alphaPoint [, mergeAlpha = false]]])
Value CopyPixels(CallArgs& A)
{
    auto Read = ReadCopyArgs(A, 3);
    if (auto* Early = std::get_if<Value>(&Read))
        return *Early;
    auto [B, Src, Rc, To] = std::get<CopyArgs>(Read);
    BitmapStore* AlphaStore = A.Count() > 3 ? StoreOf(A[3]) : nullptr;
    const render::Bitmap* Alpha = AlphaStore && !AlphaStore->Disposed ? &AlphaStore->Pixels : nullptr;
    const PixelPoint AlphaAt = LaxPoint(A.R, A[4]);
    const bool Merge = A.Count() > 5 && avm1::ToBoolean(A.R, A[5]);
    B->CopyPixels(*Src, Rc, To.X, To.Y, Alpha, AlphaAt.X, AlphaAt.Y, Merge);
    return Failed;
}

bool IsChannel(uint32_t C)
{
    return C == render::Channel::Red || C == render::Channel::Green || C == render::Channel::Blue ||
           C == render::Channel::Alpha;
}

// copyChannel(source, rect, point, sourceChannel, destChannel)
Value CopyChannel(CallArgs& A)
{
    auto Read = ReadCopyArgs(A, 5);
    if (auto* Early = std::get_if<Value>(&Read))
        return *Early;
    auto [B, Src, Rc, To] = std::get<CopyArgs>(Read);
    const uint32_t From = Color(A.R, A[3]), Into = Color(A.R, A[4]);
    if (IsChannel(Into))
        B->CopyChannel(*Src, Rc, To.X, To.Y, From, Into);
    return Failed;
}

// merge(source, rect, point, redMult, greenMult, blueMult [, alphaMult = 256]): multipliers
// out of 0..256 are clamped.
Value MergeMethod(CallArgs& A)
{
    auto Read = ReadCopyArgs(A, 6);
    if (auto* Early = std::get_if<Value>(&Read))
        return *Early;
    auto [B, Src, Rc, To] = std::get<CopyArgs>(Read);
    uint32_t Mult[4] = {0, 0, 0, 256};
    for (size_t I = 0; I < 4 && 3 + I < A.Count(); ++I)
        Mult[I] = uint32_t(std::clamp(Int(A.R, A[3 + I]), 0, 256));
    B->Merge(*Src, Rc, To.X, To.Y, Mult);
    return Failed;
}

// threshold(source, rect, point, operation, threshold [, color = 0 [, mask = 0xFFFFFFFF
// [, copySource = false]]]): how many pixels passed.
Value ThresholdMethod(CallArgs& A)
{
    auto Read = ReadCopyArgs(A, 5);
    if (auto* Early = std::get_if<Value>(&Read))
        return *Early;
    auto [B, Src, Rc, To] = std::get<CopyArgs>(Read);
    const std::string Op = avm1::ToString(A.R, A[3]);
    static constexpr std::pair<std::string_view, render::Comparison> Ops[] = {
        {"<", render::Comparison::Less},     {"<=", render::Comparison::LessOrEqual},
        {">", render::Comparison::Greater},  {">=", render::Comparison::GreaterOrEqual},
        {"==", render::Comparison::Equal},   {"!=", render::Comparison::NotEqual},
    };
    // Any other operation compares as "<".
    const auto* It = std::find_if(std::begin(Ops), std::end(Ops), [&](const auto& P) { return P.first == Op; });
    if (It == std::end(Ops))
        It = std::begin(Ops);
    const uint32_t Mask = A.Count() > 6 ? Color(A.R, A[6]) : 0xFFFFFFFFu;
    const uint32_t N = B->Threshold(*Src, Rc, To.X, To.Y, It->second, Color(A.R, A[4]), Color(A.R, A[5]), Mask,
                                    avm1::ToBoolean(A.R, A[7]));
    return Value(double(N));
}

// colorTransform(rect, colorTransform): the transform must be a flash.geom.ColorTransform.
Value ColorTransformMethod(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 2)
        return Failed;
    const std::optional<PixelRect> Rc = ReadRect(A.R, A[0]);
    if (!Rc)
        return Value(-2.0);
    if (!InstanceOf(A.R, A[1], {"flash", "geom"}, "ColorTransform"))
        return Value(-3.0);
    Object& T = *A[1].AsObject();
    auto N = [&](const char* Name) { return avm1::ToNumber(A.R, A.R.Get(T, Name)); };
    render::ColorXform Cx;
    Cx.RMult = N("redMultiplier");
    Cx.GMult = N("greenMultiplier");
    Cx.BMult = N("blueMultiplier");
    Cx.AMult = N("alphaMultiplier");
    Cx.RAdd = N("redOffset");
    Cx.GAdd = N("greenOffset");
    Cx.BAdd = N("blueOffset");
    Cx.AAdd = N("alphaOffset");
    B->Transform(*Rc, Cx);
    return Failed;
}

// hitTest(firstPoint, firstAlphaThreshold, secondObject [, secondBitmapPoint [,
// secondAlphaThreshold = 1]]): secondObject a point, a rectangle or a BitmapData.
Value HitTest(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 3)
        return Failed;
    const std::optional<PixelPoint> First = ReadPoint(A.R, A[0]);
    if (!First)
        return Value(-2.0);
    // A pixel hits when its alpha reaches the threshold; a pixel of no alpha never does, but
    // against a rectangle.
    const int32_t Threshold1 = Int(A.R, A[1]);
    const uint32_t Alpha1 = uint32_t(std::clamp(Threshold1, 1, 256));
    // Where this bitmap's pixel (X, Y) lies, relative to its first point.
    const PixelRect Mine{First->X, First->Y, B->Width(), B->Height()};
    if (BitmapStore* S = StoreOf(A[2])) {
        if (S->Disposed)
            return Value(-3.0);
        PixelPoint Second;
        if (A.Count() > 3) {
            const std::optional<PixelPoint> P = ReadPoint(A.R, A[3]);
            if (!P)
                return Value(-4.0);
            Second = *P;
        }
        const uint32_t Alpha2 = A.Count() > 4 ? uint32_t(std::clamp(Int(A.R, A[4]), 1, 256)) : 1;
        const render::Bitmap& O = S->Pixels;
        const int X0 = std::max(Mine.X, Second.X), Y0 = std::max(Mine.Y, Second.Y);
        const int X1 = std::min(Mine.X + Mine.W, Second.X + O.Width()), Y1 = std::min(Mine.Y + Mine.H, Second.Y + O.Height());
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X)
                if (render::AlphaOf(B->StoredAt(X - Mine.X, Y - Mine.Y)) >= Alpha1 &&
                    render::AlphaOf(O.StoredAt(X - Second.X, Y - Second.Y)) >= Alpha2)
                    return Value(true);
        return Value(false);
    }
    if (Object* O = A[2].ObjectOrNull(); O && O->FindOwn("width")) {
        const std::optional<PixelRect> Rc = ReadRect(A.R, A[2]);
        if (!Rc)
            return Value(-3.0);
        // Here a pixel of no alpha does reach a threshold of 0.
        return Value(B->AnyAlpha({Rc->X - Mine.X, Rc->Y - Mine.Y, Rc->W, Rc->H}, uint32_t(std::clamp(Threshold1, 0, 256))));
    }
    const std::optional<PixelPoint> P = ReadPoint(A.R, A[2]);
    if (!P)
        return Value(-3.0);
    const int X = P->X - Mine.X, Y = P->Y - Mine.Y;
    if (X < 0 || Y < 0 || X >= B->Width() || Y >= B->Height())
        return Value(false);
    return Value(render::AlphaOf(B->StoredAt(X, Y)) >= Alpha1);
}

// A matrix argument (a, b, c, d, tx, ty; a flash.geom.Matrix or any object with them); identity
// when not an object.
render::Transform2D ReadMatrix(Realm& R, const Value& V)
{
    Object* O = V.ObjectOrNull();
    if (!O)
        return {};
    auto N = [&](const char* Name, double Default) {
        const Value F = R.Get(*O, Name);
        const double D = F.IsUndefined() ? Default : avm1::ToNumber(R, F);
        return std::isfinite(D) ? D : 0.0;
    };
    return {N("a", 1), N("b", 0), N("c", 0), N("d", 1), N("tx", 0), N("ty", 0)};
}

// A flash.geom.ColorTransform argument's fields; identity for anything else.
render::ColorXform ReadColorTransform(Realm& R, const Value& V)
{
    render::ColorXform Cx;
    if (!InstanceOf(R, V, {"flash", "geom"}, "ColorTransform"))
        return Cx;
    Object& T = *V.AsObject();
    auto N = [&](const char* Name) { return avm1::ToNumber(R, R.Get(T, Name)); };
    Cx.RMult = N("redMultiplier");
    Cx.GMult = N("greenMultiplier");
    Cx.BMult = N("blueMultiplier");
    Cx.AMult = N("alphaMultiplier");
    Cx.RAdd = N("redOffset");
    Cx.GAdd = N("greenOffset");
    Cx.BAdd = N("blueOffset");
    Cx.AAdd = N("alphaOffset");
    return Cx;
}

// draw(source [, matrix [, colorTransform [, blendMode [, clipRect [, smoothing]]]]]): a clip's
// content (its own placement left out) or another BitmapData painted over this bitmap by the
// player's renderer, inside clipRect when given.
Value Draw(CallArgs& A)
{
    BitmapStore* Me = StoreOf(A.This);
    Runtime* Rt = RuntimeOf(A.R);
    if (!Me || Me->Disposed || !Rt || A.Count() < 1)
        return Failed;
    render::Bitmap& B = Me->Pixels;
    BitmapStore* SourceBitmap = StoreOf(A[0]);
    auto* SourceClip = dynamic_cast<ClipObject*>(A[0].ObjectOrNull());
    if ((!SourceBitmap || SourceBitmap->Disposed) && (!SourceClip || !SourceClip->Alive()))
        return Failed;
    // Twips to this bitmap's pixels.
    constexpr double Twips = 20;
    const render::Transform2D M = ReadMatrix(A.R, A[1]) * render::Transform2D::Scale(1 / Twips, 1 / Twips);
    const render::ColorXform Cx = ReadColorTransform(A.R, A[2]);
    std::unique_ptr<render::Mask> Clip;
    if (A.Count() > 4 && A[4].IsObject()) {
        const std::optional<PixelRect> Rc = ReadRect(A.R, A[4]);
        Clip = std::make_unique<render::Mask>(B.Width(), B.Height());
        if (Rc) {
            const int X0 = std::clamp(Rc->X, 0, B.Width()), X1 = int(std::clamp<long>(long(Rc->X) + Rc->W, X0, B.Width()));
            for (int Y = std::max(Rc->Y, 0); Y < std::min<long>(long(Rc->Y) + Rc->H, B.Height()); ++Y)
                if (X1 > X0)
                    Clip->AddSpan(X0, Y, X1 - X0, 255);
        }
    }
    const bool Smooth = A.Count() > 5 && avm1::ToBoolean(A.R, A[5]);
    const size_t Bytes = B.Pixels().size() * 4;
    const avm1::BudgetRef& Budget = A.R.GetHeap().Budget();
    if (Budget && !Budget->Admits(Bytes))
        return Failed;
    avm1::MemoryCharge Held(Budget, avm1::MemoryUse::Bitmaps, Bytes);
    render::Canvas Target(B.Width(), B.Height());
    uint8_t* P = Target.Data();
    for (render::Argb Px : B.Pixels()) {
        *P++ = uint8_t(Px);
        *P++ = uint8_t(Px >> 8);
        *P++ = uint8_t(Px >> 16);
        *P++ = uint8_t(Px >> 24);
    }
    if (SourceClip)
        Rt->GetScene().Draw(*SourceClip->GetClip(), Target, M, Cx, Clip.get());
    else if (SourceBitmap != Me)
        Rt->GetScene().Draw(SourceBitmap->Pixels, Smooth, Target, M, Cx, Clip.get());
    else
        Rt->GetScene().Draw(render::Bitmap(B), Smooth, Target, M, Cx, Clip.get());
    for (int Y = 0; Y < B.Height(); ++Y)
        for (int X = 0; X < B.Width(); ++X)
            B.Put(X, Y, Target.Pixel(X, Y));
    return Value();
}

// compare(other): 0 when both hold the same pixels, a new BitmapData of their differences
// otherwise (render::Bitmap::Difference); -3 or -4 when the widths or the heights differ, -2 when
// other is no live BitmapData.
Value Compare(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 1)
        return Failed;
    BitmapStore* Other = StoreOf(A[0]);
    if (!Other || Other->Disposed)
        return Value(-2.0);
    if (Other->Pixels.Width() != B->Width())
        return Value(-3.0);
    if (Other->Pixels.Height() != B->Height())
        return Value(-4.0);
    std::optional<render::Bitmap> D = B->Difference(Other->Pixels);
    if (!D)
        return Value(0.0);
    return NewBitmapObject(A.R, std::move(*D));
}

// noise(randomSeed [, low = 0 [, high = 255 [, channelOptions = 7 [, grayScale = false]]]])
Value Noise(CallArgs& A)
{
    render::Bitmap* B = Live(A);
    if (!B || A.Count() < 1)
        return Failed;
    auto Arg = [&](size_t I, int32_t Default) { return A.Count() > I ? Int(A.R, A[I]) : Default; };
    B->Noise(Int(A.R, A[0]), Arg(1, 0), Arg(2, 255), uint32_t(Arg(3, 7)), A.Count() > 4 && avm1::ToBoolean(A.R, A[4]));
    return Value(0.0);
}

// The methods not done here (filters, palettes, Perlin noise, dissolves) answer as the others
// do for a disposed bitmap or too few arguments, and otherwise leave the bitmap alone.
template <size_t MinArgs>
Value NotDone(CallArgs& A)
{
    return !Live(A) || A.Count() < MinArgs ? Failed : Value();
}

// BitmapData.loadBitmap(linkageId): a new BitmapData of the bitmap the movie exports by that
// name, or undefined.
Value LoadBitmap(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A.R);
    if (!Rt || A.Count() < 1)
        return Value();
    const Library& Lib = Rt->Lib();
    const std::optional<uint16_t> Id = Lib.Exported(avm1::ToString(A.R, A[0]));
    const std::optional<render::BitmapView> V = Id ? Rt->GetScene().BitmapOf(Lib, *Id) : std::nullopt;
    if (!V || V->Width <= 0 || V->Height <= 0)
        return Value();
    const avm1::BudgetRef& Budget = A.R.GetHeap().Budget();
    if (Budget && !Budget->Admits(size_t(V->Width) * size_t(V->Height) * sizeof(render::Argb)))
        return Value();
    render::Bitmap Pixels(V->Width, V->Height, true, 0);
    for (int Y = 0; Y < V->Height; ++Y)
        for (int X = 0; X < V->Width; ++X)
            Pixels.Put(X, Y, V->Pixels[size_t(Y) * V->Width + X]);
    return NewBitmapObject(A.R, std::move(Pixels));
}

// attachBitmap(bitmap, depth [, pixelSnapping [, smoothing = false]]): the clip shows the bitmap
// at that depth, at its origin, as the bitmap's pixels stand when painted.
Value AttachBitmap(CallArgs& A)
{
    auto* C = dynamic_cast<ClipObject*>(A.This.ObjectOrNull());
    Object* BitmapObject = A[0].ObjectOrNull();
    auto* State = BitmapObject ? BitmapObject->PartOf<BitmapState>() : nullptr;
    if (!C || !C->Alive() || !State || State->Store->Disposed || A.Count() < 2)
        return Value();
    const double D = avm1::ToInt32(A.R, A[1]);
    if (D < -16384 || D > 2130690045)
        return Value();
    const bool Smooth = A.Count() > 3 && avm1::ToBoolean(A.R, A[3]);
    std::shared_ptr<const render::Bitmap> Pixels(State->Store, &State->Store->Pixels);
    C->GetClip()->CreateBitmap(int32_t(D) + Clip::ScriptDepths, std::move(Pixels), Smooth);
    return Value();
}

// flash.display.BitmapData, made with the flash package.
void InstallBitmapDataClass(Realm& R)
{
    Object& Pkg = R.Package("flash.display");
    Object* Proto = R.NewObject();
    avm1::FunctionObject* Ctor = R.NewNative(Construct);
    if (!Proto || !Ctor)
        return;
    static constexpr std::pair<const char*, avm1::NativeFn> Methods[] = {
        {"getPixel", GetPixel},
        {"getPixel32", GetPixel32},
        {"setPixel", SetPixel},
        {"setPixel32", SetPixel32},
        {"fillRect", FillRect},
        {"floodFill", FloodFill},
        {"scroll", Scroll},
        {"getColorBoundsRect", GetColorBoundsRect},
        {"clone", Clone},
        {"dispose", Dispose},
        {"copyPixels", CopyPixels},
        {"copyChannel", CopyChannel},
        {"merge", MergeMethod},
        {"threshold", ThresholdMethod},
        {"colorTransform", ColorTransformMethod},
        {"hitTest", HitTest},
        {"draw", Draw},
        {"applyFilter", NotDone<4>},
        {"generateFilterRect", NotDone<2>},
        {"noise", Noise},
        {"paletteMap", NotDone<3>},
        {"perlinNoise", NotDone<6>},
        {"pixelDissolve", NotDone<3>},
        {"compare", Compare},
    };
    for (const auto& [Name, F] : Methods)
        R.DefineMethod(*Proto, Name, F);
    Proto->DefineNative("width", &WidthProp, 0);
    Proto->DefineNative("height", &HeightProp, 0);
    Proto->DefineNative("transparent", &TransparentProp, 0);
    Proto->DefineNative("rectangle", &RectangleProp, 0);
    R.DefineMethod(*Ctor, "loadBitmap", LoadBitmap);
    Ctor->Define("RED_CHANNEL", Value(double(render::Channel::Red)));
    Ctor->Define("GREEN_CHANNEL", Value(double(render::Channel::Green)));
    Ctor->Define("BLUE_CHANNEL", Value(double(render::Channel::Blue)));
    Ctor->Define("ALPHA_CHANNEL", Value(double(render::Channel::Alpha)));
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    Pkg.Define("BitmapData", Value(Ctor), avm1::PropFlag::DontEnum);
}

}  // namespace

void InstallBitmapData(Runtime& Rt)
{
    if (Object* ClipProto = Rt.MovieClipPrototype())
        Rt.GetRealm().DefineMethod(*ClipProto, "attachBitmap", AttachBitmap);
    Rt.GetRealm().AddToPackages(InstallBitmapDataClass);
}

}  // namespace swf::player

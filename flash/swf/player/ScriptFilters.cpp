// The filters property of clips and text fields: the display object keeps its filters as values;
// reading makes new flash.filters objects of them (each read new ones) and assigning an array
// keeps copies of the filters in it. Clips also have blendMode (read as its name, set by name or
// number 1..14; anything else changes nothing), cacheAsBitmap and scrollRect (read as a new
// flash.geom.Rectangle; an object sets it from its x, y, width and height, anything else removes it).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Filters.h"
#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::NativeAccessor;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

DisplayObject* HolderOf(Object& O)
{
    auto* P = dynamic_cast<PlacedObject*>(&O);
    return P ? P->Holder() : nullptr;
}

Value GetFilters(Realm& R, Object& O)
{
    DisplayObject* H = HolderOf(O);
    if (!H)
        return Value();
    avm1::ArrayObject* A = R.NewArray();
    if (!A)
        return Value();
    for (size_t I = 0; I < H->Place.Filters.size(); ++I)
        R.Put(*A, std::to_string(I), avm1::NewFilter(R, H->Place.Filters[I]));
    return Value(A);
}

// An array: its filters, in order; what is not a filter is left out. Anything else changes nothing.
void SetFilters(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    auto* A = dynamic_cast<avm1::ArrayObject*>(V.ObjectOrNull());
    if (!H || !A)
        return;
    std::vector<FilterParams> List;
    for (uint32_t I = 0; I < A->Length(); ++I)
        if (auto F = avm1::ReadFilter(R.Get(*A, std::to_string(I))))
            List.push_back(std::move(*F));
    H->Place.Filters = std::move(List);
}

const NativeAccessor FiltersProp{GetFilters, SetFilters};

constexpr const char* BlendNames[] = {"normal",     "normal", "layer",  "multiply", "screen",  "lighten",
                                      "darken",     "difference", "add", "subtract", "invert", "alpha",
                                      "erase",      "overlay", "hardlight"};

Value GetBlendMode(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    if (!H)
        return Value();
    return Value(BlendNames[H->Place.BlendMode < std::size(BlendNames) ? H->Place.BlendMode : 0]);
}

void SetBlendMode(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    if (!H)
        return;
    if (V.IsString()) {
        for (size_t I = 1; I < std::size(BlendNames); ++I)
            if (V.AsString() == BlendNames[I]) {
                H->Place.BlendMode = uint8_t(I);
                return;
            }
        return;
    }
    // Nothing is normal; a number counts by its low byte; other values leave the mode as it is.
    if (V.IsUndefined() || V.IsNull()) {
        H->Place.BlendMode = 1;
        return;
    }
    if (!V.IsNumber())
        return;
    const uint32_t N = uint32_t(avm1::ToInt32(R, V)) & 0xFF;
    if (N < std::size(BlendNames))
        H->Place.BlendMode = uint8_t(N);
}

const NativeAccessor BlendModeProp{GetBlendMode, SetBlendMode};

Value GetCacheAsBitmap(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    return H ? Value(H->Place.CacheAsBitmap) : Value();
}

void SetCacheAsBitmap(Realm& R, Object& O, const Value& V)
{
    if (DisplayObject* H = HolderOf(O))
        H->Place.CacheAsBitmap = avm1::ToBoolean(R, V);
}

const NativeAccessor CacheAsBitmapProp{GetCacheAsBitmap, SetCacheAsBitmap};

Value GetScrollRect(Realm& R, Object& O)
{
    DisplayObject* H = HolderOf(O);
    if (!H || !H->Scroll)
        return Value();
    const Value Fields[] = {Value(H->Scroll->X), Value(H->Scroll->Y), Value(H->Scroll->W), Value(H->Scroll->H)};
    Object* Geom = R.Get(*R.Global(), "flash").ObjectOrNull();
    Geom = Geom ? R.Get(*Geom, "geom").ObjectOrNull() : nullptr;
    const Value Ctor = Geom ? R.Get(*Geom, "Rectangle") : Value();
    if (dynamic_cast<avm1::FunctionObject*>(Ctor.ObjectOrNull()))
        return R.Construct(Ctor, Fields);
    Object* Plain = R.NewObject();
    if (!Plain)
        return Value();
    const char* Names[] = {"x", "y", "width", "height"};
    for (size_t I = 0; I < std::size(Names); ++I)
        R.Put(*Plain, Names[I], Fields[I]);
    return Value(Plain);
}

void SetScrollRect(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    if (!H)
        return;
    Object* Rc = V.ObjectOrNull();
    if (!Rc) {
        H->Scroll.reset();
        return;
    }
    // What is not a number counts as 0; the rest is kept within the twips' range.
    auto Field = [&](const char* Name) {
        const double N = avm1::ToNumber(R, R.Get(*Rc, Name));
        return std::isfinite(N) ? std::clamp(N, -1e7, 1e7) : 0.0;
    };
    H->Scroll = ScrollArea{Field("x"), Field("y"), Field("width"), Field("height")};
}

const NativeAccessor ScrollRectProp{GetScrollRect, SetScrollRect};

}  // namespace

void InstallFilters(Runtime& Rt)
{
    constexpr uint16_t Flags = avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete | avm1::PropFlag::OnlySwf8Up;
    for (Object* Proto : {Rt.MovieClipPrototype(), Rt.TextFieldPrototype()})
        if (Proto)
            Proto->DefineNative("filters", &FiltersProp, Flags);
    if (Object* Proto = Rt.MovieClipPrototype()) {
        Proto->DefineNative("blendMode", &BlendModeProp, Flags);
        Proto->DefineNative("cacheAsBitmap", &CacheAsBitmapProp, Flags);
        Proto->DefineNative("scrollRect", &ScrollRectProp, Flags);
    }
}

}  // namespace swf::player

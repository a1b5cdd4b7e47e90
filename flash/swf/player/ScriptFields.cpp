// TextField as scripts see it: the field object, its variable binding and TextField.prototype's
// properties.
#include <algorithm>
#include <cmath>

#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::NativeAccessor;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

FieldObject* FieldOf(Object& O)
{
    auto* F = dynamic_cast<FieldObject*>(&O);
    return F && F->Holder() ? F : nullptr;
}

Value ColorValue(const Rgba& C)
{
    return Value(double((uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B));
}

Rgba ColorFrom(Realm& R, const Value& V, uint8_t Alpha)
{
    const uint32_t N = avm1::ToUint32(R, V);
    return Rgba{uint8_t(N >> 16), uint8_t(N >> 8), uint8_t(N), Alpha};
}

Value GetText(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->Text()) : Value();
}
void SetText(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->SetText(avm1::ToString(R, V));
}

Value GetHtml(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->Html()) : Value();
}
void SetHtml(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->SetHtml(avm1::ToBoolean(R, V));
}

Value GetHtmlText(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->HtmlText()) : Value();
}
void SetHtmlText(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->SetHtmlText(avm1::ToString(R, V));
}

Value GetHScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->State().HScroll) : Value();
}
void SetHScroll(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    double N = avm1::ToNumber(R, V);
    if (!std::isfinite(N))
        return;
    F->Stored().HScroll = int(std::clamp(std::trunc(N), 0.0, double(F->MaxHScroll())));
}
Value GetMaxHScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->MaxHScroll()) : Value();
}

// Vertical scrolling by lines: the first line shown (1-based) and the last first line that
// still fills the field.
int VisibleLines(const text::Layout& L, double FieldHeight)
{
    int N = 0;
    double Bottom = text::Gutter;
    for (const text::LaidLine& Line : L.Lines) {
        Bottom = Line.Baseline + Line.Descent;
        if (Bottom > FieldHeight - text::Gutter && N > 0)
            break;
        ++N;
    }
    return std::max(N, 1);
}
int MaxScroll(FieldObject& F)
{
    const text::Layout& L = F.Measure();
    const Rect& B = F.Definition().Bounds;
    const int Lines = std::max<int>(int(L.Lines.size()), 1);
    return std::max(1, Lines - VisibleLines(L, (B.YMax - B.YMin) / 20.0) + 1);
}
Value GetScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    return Value(std::clamp(F->Stored().Scroll, 1, MaxScroll(*F)));
}
void SetScroll(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    double N = avm1::ToNumber(R, V);
    if (F && std::isfinite(N))
        F->Stored().Scroll = int(std::clamp(std::trunc(N), 1.0, double(MaxScroll(*F))));
}
Value GetMaxScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(MaxScroll(*F)) : Value();
}

Value GetTextWidth(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(std::round(F->Measure().TextWidth)) : Value();
}
Value GetTextHeight(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(std::round(F->Measure().TextHeight)) : Value();
}

Value GetTextColor(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    return ColorValue(F->Stored().TextColor.value_or(F->Definition().TextColor.value_or(Rgba{0, 0, 0, 255})));
}
void SetTextColor(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->Stored().TextColor = ColorFrom(R, V, F->Definition().TextColor ? F->Definition().TextColor->A : 255);
}

template <bool FieldState::*Flag>
Value GetFlag(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->Stored().*Flag) : Value();
}
template <bool FieldState::*Flag>
void SetFlag(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->Stored().*Flag = avm1::ToBoolean(R, V);
}

template <Rgba FieldState::*Color>
Value GetColor(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? ColorValue(F->Stored().*Color) : Value();
}
template <Rgba FieldState::*Color>
void SetColor(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->Stored().*Color = ColorFrom(R, V, 255);
}

Value GetVariableName(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    return F->Variable().empty() ? Value(avm1::Null{}) : Value(F->Variable());
}
void SetVariableName(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->SetVariable(V.IsNull() || V.IsUndefined() ? std::string() : avm1::ToString(R, V));
}

Value GetLength(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(double(text::DecodeUtf8(F->Text()).size())) : Value();
}

const NativeAccessor TextProp{GetText, SetText}, HtmlProp{GetHtml, SetHtml}, HtmlTextProp{GetHtmlText, SetHtmlText},
    HScrollProp{GetHScroll, SetHScroll},
    MaxHScrollProp{GetMaxHScroll, nullptr}, ScrollProp{GetScroll, SetScroll}, MaxScrollProp{GetMaxScroll, nullptr},
    TextWidthProp{GetTextWidth, nullptr}, TextHeightProp{GetTextHeight, nullptr},
    TextColorProp{GetTextColor, SetTextColor},
    BackgroundProp{GetFlag<&FieldState::Background>, SetFlag<&FieldState::Background>},
    BorderProp{GetFlag<&FieldState::Border>, SetFlag<&FieldState::Border>},
    BackgroundColorProp{GetColor<&FieldState::BackgroundColor>, SetColor<&FieldState::BackgroundColor>},
    BorderColorProp{GetColor<&FieldState::BorderColor>, SetColor<&FieldState::BorderColor>},
    VariableProp{GetVariableName, SetVariableName}, LengthProp{GetLength, nullptr};

}  // namespace

void InstallTextField(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    Object* Proto = R.NewObject();
    DefinePlacementProperties(*Proto);
    Proto->DefineNative("text", &TextProp);
    Proto->DefineNative("html", &HtmlProp);
    Proto->DefineNative("htmlText", &HtmlTextProp);
    Proto->DefineNative("hscroll", &HScrollProp);
    Proto->DefineNative("maxhscroll", &MaxHScrollProp);
    Proto->DefineNative("scroll", &ScrollProp);
    Proto->DefineNative("maxscroll", &MaxScrollProp);
    Proto->DefineNative("textWidth", &TextWidthProp);
    Proto->DefineNative("textHeight", &TextHeightProp);
    Proto->DefineNative("textColor", &TextColorProp);
    Proto->DefineNative("background", &BackgroundProp);
    Proto->DefineNative("backgroundColor", &BackgroundColorProp);
    Proto->DefineNative("border", &BorderProp);
    Proto->DefineNative("borderColor", &BorderColorProp);
    Proto->DefineNative("variable", &VariableProp);
    Proto->DefineNative("length", &LengthProp);
    avm1::FunctionObject* Ctor = R.NewNative([](avm1::CallArgs&) { return Value(); });
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    R.Global()->Define("TextField", Value(Ctor), avm1::PropFlag::DontEnum);
    Rt.SetTextFieldPrototype(Proto);
}

// ---- FieldObject

FieldObject::FieldObject(avm1::Heap& H, Runtime& R, Clip& Parent, DisplayObject& Holder, const DefineEditText& Def)
    : Object(H), FRuntime(R), FParent(&Parent), FHolder(&Holder), FDef(&Def), FVariable(Def.VariableName),
      FHtml(Def.Has(EditFlag::Html))
{
    FState.Text = Def.InitialText.value_or("");
    FState.Background = FState.Border = Def.Has(EditFlag::Border);
}

void FieldObject::Detach()
{
    FParent = nullptr;
    FHolder = nullptr;
}

std::string FieldObject::Content()
{
    if (!FVariable.empty() && FParent) {
        Value V = FRuntime.Machine().GetPath(*FRuntime.ObjectFor(*FParent), FVariable);
        if (!V.IsUndefined())
            return avm1::ToString(FRuntime.GetRealm(), V);
    }
    return FState.Text;
}

void FieldObject::SetContent(const std::string& Content)
{
    FState.Text = Content;
    if (!FVariable.empty() && FParent)
        FRuntime.Machine().SetPath(*FRuntime.ObjectFor(*FParent), FVariable, Value(Content));
}

const text::HtmlText& FieldObject::Parsed(const std::string& Html)
{
    if (!FParsed || FParsedSource != Html) {
        FParsed = text::ParseHtml(Html);
        FParsedSource = Html;
    }
    return *FParsed;
}

std::string FieldObject::Text()
{
    std::string C = Content();
    return FHtml ? Parsed(C).Text : C;
}

text::HtmlFormat FieldObject::Format()
{
    return FHtml ? Parsed(Content()).First : FKeptFormat;
}

void FieldObject::SetText(const std::string& Text)
{
    SetContent(FHtml ? AsHtml(Text, Format()) : Text);
}

std::string FieldObject::AsHtml(const std::string& Text, text::HtmlFormat F)
{
    // The formatting given, filled in from the field's own where it has none.
    const text::TextStyle S = FRuntime.GetScene().StyleOf(*FDef, F, FParent ? &FParent->Lib() : nullptr);
    F.Face = S.Family;
    F.Size = S.Size;
    F.Align = S.Align;
    // The colour shown: a script's textColor, else the HTML's, else the field's.
    if (FState.TextColor || !F.Color) {
        const Rgba C = FState.TextColor.value_or(FDef->TextColor.value_or(Rgba{0, 0, 0, 255}));
        F.Color = (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B;
    }
    return text::FormatHtml(Text, F);
}

void FieldObject::SetHtml(bool Html)
{
    if (Html == FHtml)
        return;
    if (Html) {
        const std::string Source = AsHtml(Content(), FKeptFormat);
        FHtml = true;
        SetContent(Source);
    } else {
        FKeptFormat = Format();
        const std::string Plain = Text();
        FHtml = false;
        SetContent(Plain);
    }
}

const text::Layout& FieldObject::Measure()
{
    std::string T = Text();
    text::HtmlFormat F = Format();
    if (!FMeasured || T != FMeasuredText || F != FMeasuredFormat) {
        FMeasuredCharge = {};
        FMeasured = FRuntime.GetScene().Measure(*FDef, T, F, FParent ? &FParent->Lib() : nullptr);
        FMeasuredText = std::move(T);
        FMeasuredFormat = std::move(F);
        FMeasuredCharge = avm1::MemoryCharge(FRuntime.Budget(), avm1::MemoryUse::TextLayouts,
                                             text::LayoutBytes(*FMeasured) + FMeasuredText.size());
    }
    return *FMeasured;
}

int FieldObject::MaxHScroll()
{
    if (FDef->Has(EditFlag::Multiline))
        return 0;
    return Measure().MaxHScroll;
}

FieldState FieldObject::State()
{
    FieldState S = FState;
    std::string C = Content();
    if (FHtml) {
        const text::HtmlText& H = Parsed(C);
        S.Text = H.Text;
        S.Format = H.First;
    } else {
        S.Text = std::move(C);
        S.Format = FKeptFormat;
    }
    if (S.HScroll > 0)
        S.HScroll = std::min(S.HScroll, MaxHScroll());
    return S;
}

}  // namespace swf::player

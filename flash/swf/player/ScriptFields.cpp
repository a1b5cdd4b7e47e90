// TextField as scripts see it: the field object, its variable binding and TextField.prototype's
// properties.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "Operators.h"
#include "Utf8Append.h"
#include "Work.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::NativeAccessor;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

// Twenty twips make a pixel. Bounds, line positions and the placement matrix are in twips, and
// script values are in pixels.
constexpr double Twips = 20;

namespace {

// Only a field object still attached to a display object counts. After Detach, every accessor and
// method here reads undefined or does nothing.
FieldObject* FieldOf(Object& O)
{
    auto* F = dynamic_cast<FieldObject*>(&O);
    return F && F->Holder() ? F : nullptr;
}
FieldObject* FieldOf(const Value& V)
{
    Object* O = V.ObjectOrNull();
    return O ? FieldOf(*O) : nullptr;
}

// Packs red, green and blue into 0xRRGGBB and drops alpha, so {255, 128, 0} reads as 16744448.
Value ColorValue(const Rgba& C)
{
    return Value(double((uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B));
}

// The number's low 24 bits give red, green and blue; the caller supplies the alpha.
Rgba ColorFrom(Realm& R, const Value& V, uint8_t Alpha)
{
    const uint32_t N = avm1::ToUint32(R, V);
    return Rgba{uint8_t(N >> 16), uint8_t(N >> 8), uint8_t(N), Alpha};
}

// text reads the displayed text: the plain text parsed out of an HTML field, or the content of any
// other field.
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
    return F ? Value(F->HtmlFlag()) : Value();
}

// Any object but a display object is taken as a style sheet; other values remove it.
Value GetStyleSheet(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? F->StyleSheet() : Value();
}
void SetStyleSheet(Realm&, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    Object* Sheet = V.ObjectOrNull();
    // A display object given as a sheet is taken as no sheet.
    F->SetStyleSheet(Sheet && !dynamic_cast<PlacedObject*>(Sheet) ? V : Value());
}
void SetHtml(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->SetHtml(avm1::ToBoolean(R, V));
}

// An HTML field gives its text and formats as HTML of its own making; another field its text.
Value GetHtmlText(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    if (!F->Html() || F->Styled())
        return Value(F->HtmlText());
    // An empty field gives no HTML at all.
    if (F->Text().empty())
        return Value("");
    // The HTML is built from the current runs, with the new-text format covering whatever they
    // leave open. Its size is charged as work.
    const std::string Made = text::FormatHtmlRuns(F->Text(), F->Runs(), F->NewFormat());
    avm1::Work::Charge(Made.size());
    return Value(Made);
}
void SetHtmlText(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->SetHtmlText(avm1::ToString(R, V));
}

// A change of a scroll position is broadcast to the field's listeners as onScroller(field).
void Scrolled(Realm& R, FieldObject& F)
{
    // The message goes out through the field's own broadcastMessage, so its listeners get
    // onScroller with the field as the argument.
    const Value Args[] = {Value("onScroller"), Value(static_cast<Object*>(&F))};
    R.CallMethod(F, "broadcastMessage", Args);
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
    // Was is clamped to the current maximum, as the getter sees it, so a value that lands on the
    // position already shown broadcasts nothing. With Max 40 and a stored 100, setting 50 stores
    // 40 and stays quiet.
    const int Max = F->MaxHScroll(), Was = std::min(F->Stored().HScroll, Max);
    // Fractions truncate, so 12.9 becomes 12. Non-finite values were already ignored above.
    F->Stored().HScroll = int(std::clamp(std::trunc(N), 0.0, double(Max)));
    if (F->Stored().HScroll != Was)
        Scrolled(R, *F);
}
Value GetMaxHScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->MaxHScroll()) : Value();
}

// Vertical scrolling by lines: the first line shown (1-based) and the last first line that
// still fills the field.
// Positions compare in whole twips, so that a line that ends exactly at the field's edge fits
// whatever precision the arithmetic carried.
long InTwips(double Pixels)
{
    // Rounds to the nearest twip: 10.26 pixels is 205 twips.
    return std::lround(Pixels * Twips);
}
int VisibleLines(const text::Layout& L, double FieldHeight)
{
    int N = 0;
    for (const text::LaidLine& Line : L.Lines) {
        // A line fits when its bottom lies within the field's height less one gutter. The first
        // line always counts, so a field shorter than its first line still shows one.
        if (InTwips(Line.Baseline + Line.Descent) > InTwips(FieldHeight - text::Gutter) && N > 0)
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
    // With 10 lines of which 4 fit from the top, the last first line is 10 - 4 + 1 = 7. Bounds are
    // in twips, hence the division by 20.
    return std::max(1, Lines - VisibleLines(L, (B.YMax - B.YMin) / 20.0) + 1);
}
Value GetScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    // The stored position keeps the value that was set but reads clamped to 1..maxscroll, so after
    // the text shrinks the value follows without being rewritten.
    return Value(std::clamp(F->Stored().Scroll, 1, MaxScroll(*F)));
}
void SetScroll(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    double N = avm1::ToNumber(R, V);
    if (!F || !std::isfinite(N))
        return;
    // The shown position is compared before and after the change, as hscroll does. Setting 3.9
    // gives 3, and values below 1 give 1.
    const int Was = std::clamp(F->Stored().Scroll, 1, MaxScroll(*F));
    F->Stored().Scroll = int(std::clamp(std::trunc(N), 1.0, double(MaxScroll(*F))));
    if (F->Stored().Scroll != Was)
        Scrolled(R, *F);
}
// bottomScroll: the last line shown whole (1-based), as maxscroll counts them; at least the first.
Value GetBottomScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    const text::Layout& L = F->Measure();
    const int First = std::clamp(F->Stored().Scroll, 1, MaxScroll(*F));
    const Rect& B = F->Definition().Bounds;
    // The room for lines is the field's height less one gutter above and one below.
    const double Room = (B.YMax - B.YMin) / Twips - 2 * text::Gutter;
    int Last = First;
    // A layout with fewer lines than First, such as an empty text, gives First itself.
    if (size_t(First) <= L.Lines.size()) {
        const text::LaidLine& Top = L.Lines[size_t(First) - 1];
        const double From = Top.Baseline - Top.Ascent;
        while (size_t(Last) < L.Lines.size() &&
               InTwips(L.Lines[size_t(Last)].Baseline + L.Lines[size_t(Last)].Descent - From) <= InTwips(Room))
            ++Last;
    }
    return Value(double(Last));
}
Value GetMaxScroll(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(MaxScroll(*F)) : Value();
}

Value GetTextWidth(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    // The small addition keeps a width computed as 99.9999999 from flooring to 99.
    return F ? Value(std::floor(F->Measure().TextWidth + 1e-9)) : Value();
}
Value GetTextHeight(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(std::floor(F->Measure().TextHeight + 1e-9)) : Value();
}

Value GetTextColor(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    // Once scripts have set formats, textColor is the colour of the first run. When the text is
    // empty it is the new-text format's colour, and 0 when that has none.
    if (F->Formatted()) {
        const text::FormattedText& Runs = F->Runs();
        const text::TextFormat First = Runs.Runs().empty() ? F->NewFormat() : Runs.Runs().front().Format;
        return Value(double(First.Color.value_or(0)));
    }
    // Otherwise a script's colour wins over the definition's, and black stands in when neither has
    // one.
    return ColorValue(F->Stored().TextColor.value_or(F->Definition().TextColor.value_or(Rgba{0, 0, 0, 255})));
}
// The colour of all the text and of new text.
void SetTextColor(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    // The alpha of the definition's colour is kept; a definition with no colour gives 255.
    const Rgba C = ColorFrom(R, V, F->Definition().TextColor ? F->Definition().TextColor->A : 255);
    F->Stored().TextColor = C;
    // In a formatted field the colour also goes through the formats, to every character and to
    // text added later.
    if (F->Formatted()) {
        text::TextFormat Only;
        Only.Color = (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B;
        F->ApplyFormat(0, F->Runs().Length(), Only);
        F->SetNewFormat(Only);
    }
}

// Getter and setter for a boolean of the field's stored state, used for background and border.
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

// Stored colours read without alpha and are set fully opaque.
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
    // An unbound field reads null, not an empty string.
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
    // Counts code points of the decoded UTF-8: "é" is two bytes but has length 1.
    return F ? Value(double(text::DecodeUtf8(F->Text()).size())) : Value();
}

// Flags of the definition: multiline, wordWrap, password, embedFonts, and (inverted) selectable.
template <uint16_t Flag, bool Inverted = false>
Value GetDefFlag(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    // Inverted turns a set flag into false: selectable reads false when NoSelect is set.
    return F ? Value(F->Definition().Has(Flag) != Inverted) : Value();
}
template <uint16_t Flag, bool Inverted = false>
void SetDefFlag(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    const bool On = avm1::ToBoolean(R, V) != Inverted;
    // An unchanged value returns early. Otherwise EditDefinition would give the field its own copy
    // of the definition and drop its cached layout and parsed HTML.
    if (F->Definition().Has(Flag) == On)
        return;
    DefineEditText& D = F->EditDefinition();
    D.Flags = On ? uint16_t(D.Flags | Flag) : uint16_t(D.Flags & ~Flag);
    // Changing a flag can change the size of the text, so an autosized field is refitted.
    F->Fit();
}

// type: "input" for a field users can edit, else "dynamic"; other values are ignored.
Value GetType(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    return Value(F->Definition().Has(EditFlag::ReadOnly) ? "dynamic" : "input");
}
void SetType(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    // The value is lowercased, so "Input" works. "input" clears ReadOnly through the inverted
    // flag, and "dynamic" sets it.
    const std::string T = LowerAscii(avm1::ToString(R, V));
    if (T == "input")
        SetDefFlag<EditFlag::ReadOnly, true>(R, O, Value(true));
    else if (T == "dynamic")
        SetDefFlag<EditFlag::ReadOnly>(R, O, Value(true));
}

// maxChars: null for no limit; 0 and values that are not numbers clear the limit.
Value GetMaxChars(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    const auto& Max = F->Definition().MaxLength;
    // A limit of 0 reads as null, the same as no limit.
    return Max && *Max > 0 ? Value(double(*Max)) : Value(avm1::Null{});
}
void SetMaxChars(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    const int32_t N = avm1::ToInt32(R, V);
    std::optional<uint16_t> Max;
    // After ToInt32, NaN, 0 and negative values mean no limit. Limits above 65535 are cut, so
    // 70000 becomes 65535.
    if (N > 0)
        Max = uint16_t(std::min(N, 0xFFFF));
    if (F->Definition().MaxLength != Max)
        F->EditDefinition().MaxLength = Max;
}

// autoSize: "none", "left", "center" or "right"; true is "left", other values "none".
Value GetAutoSize(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    // Indexed by the AutoSize value, so the names must stay in that enumeration's order.
    static const char* const Names[] = {"none", "left", "center", "right"};
    return Value(Names[size_t(F->AutoSizing())]);
}
void SetAutoSize(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    using A = FieldObject::AutoSize;
    A Mode = A::None;
    // Only a real boolean true means "left". The string "true" is no known name, so it means
    // "none".
    if (V.IsBoolean()) {
        Mode = avm1::ToBoolean(R, V) ? A::Left : A::None;
    } else {
        const std::string N = LowerAscii(avm1::ToString(R, V));
        Mode = N == "left" ? A::Left : N == "center" ? A::Center : N == "right" ? A::Right : A::None;
    }
    // Setting the mode refits the field at once.
    F->SetAutoSize(Mode);
}

template <bool FieldObject::Settings::*Flag>
Value GetSetFlag(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->Set.*Flag) : Value();
}
template <bool FieldObject::Settings::*Flag>
void SetSetFlag(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->Set.*Flag = avm1::ToBoolean(R, V);
}

template <double FieldObject::Settings::*Number>
Value GetSetNumber(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->Set.*Number) : Value();
}
template <double FieldObject::Settings::*Number>
void SetSetNumber(Realm& R, Object& O, const Value& V)
{
    if (FieldObject* F = FieldOf(O))
        F->Set.*Number = avm1::ToNumber(R, V);
}

// antiAliasType ("normal", "advanced") and gridFitType ("none", "pixel", "subpixel"): other
// values are ignored.
template <std::string FieldObject::Settings::*Name, const char* const* Allowed, size_t Count>
Value GetSetName(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F ? Value(F->Set.*Name) : Value();
}
template <std::string FieldObject::Settings::*Name, const char* const* Allowed, size_t Count>
void SetSetName(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    // The name must match exactly, so "Advanced" leaves the setting as it was.
    const std::string N = avm1::ToString(R, V);
    for (size_t I = 0; I < Count; ++I)
        if (N == Allowed[I])
            F->Set.*Name = N;
}
// The lengths of these lists must equal the counts given in the property table below, 2 and 3.
constexpr const char* AntiAliasTypes[] = {"normal", "advanced"};
constexpr const char* GridFitTypes[] = {"none", "pixel", "subpixel"};

// tabIndex: undefined until set; set, a 32-bit unsigned integer (undefined unsets it).
Value GetTabIndex(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    return F && F->Set.TabIndex ? Value(double(*F->Set.TabIndex)) : Value();
}
void SetTabIndex(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    if (V.IsUndefined())
        F->Set.TabIndex.reset();
    else
        F->Set.TabIndex = avm1::ToUint32(R, V);
}

// restrict: null for any character.
Value GetRestrict(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return Value();
    return F->Set.Restrict ? Value(*F->Set.Restrict) : Value(avm1::Null{});
}
void SetRestrict(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F)
        return;
    // null and undefined remove the restriction; any other value is kept as its string.
    if (V.IsNull() || V.IsUndefined())
        F->Set.Restrict.reset();
    else
        F->Set.Restrict = avm1::ToString(R, V);
}

// _width and _height of a field read its bounds in its parent like a clip's; setting one sets the
// size of the field's own bounds (its scale stays).
template <bool Width>
Value GetFieldExtent(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F || !F->ParentOf())
        return Value();
    // The size is the field's bounds as its parent sees them, scale and rotation included. A field
    // with no bounds reads 0.
    auto B = F->Owner().BoundsInParent(*F->Holder(), F->ParentOf()->Lib());
    return Value(B ? (Width ? B->XMax - B->XMin : B->YMax - B->YMin) / Twips : 0.0);
}
template <bool Width>
void SetFieldExtent(Realm& R, Object& O, const Value& V)
{
    FieldObject* F = FieldOf(O);
    if (!F || V.IsUndefined() || V.IsNull())
        return;
    const double N = avm1::ToNumber(R, V);
    // Negative, NaN and infinite sizes are ignored; null and undefined were already ignored above.
    if (!std::isfinite(N) || N < 0)
        return;
    Rect B = F->Definition().Bounds;
    // 10.04 pixels is 200.8 twips, cut to 200. Sizes beyond 1e7 pixels are capped there.
    const int32_t Size = int32_t(std::min(N, 1e7) * Twips);  // cut to the twip
    (Width ? B.XMax : B.YMax) = (Width ? B.XMin : B.YMin) + Size;
    // The left or top edge stays put and only the far edge moved. Setting the size the field
    // already has changes nothing, so the definition is not copied.
    if (B == F->Definition().Bounds)
        return;
    F->EditDefinition().Bounds = B;
    F->Fit();
}

// _xmouse and _ymouse: the last mouse point in the field's own pixels, to the twip.
template <bool X>
Value GetFieldMouse(Realm&, Object& O)
{
    FieldObject* F = FieldOf(O);
    if (!F || !F->ParentOf())
        return Value();
    const render::Point InParent = F->Owner().MouseIn(*F->ParentOf());
    // The parent's mouse point goes back through the inverse of the field's placement matrix. A
    // matrix with no inverse, such as one scaled to zero, leaves the parent's point as it is.
    const auto Back = render::Transform2D::FromMatrix(F->Holder()->Place.Transform).Inverse();
    const render::Point P = Back ? Back->Apply(InParent) : InParent;
    // Rounded in twips, then divided: 101.3 twips reads as 5.05 pixels.
    return Value(std::round(std::clamp(X ? P.X : P.Y, -1e12, 1e12)) / Twips);
}

// A character index argument: ToInt32, negative ones as 0.
size_t IndexArg(Realm& R, const Value& V)
{
    // -5 becomes 0, and fractions truncate, so 3.7 is 3.
    return size_t(std::max(avm1::ToInt32(R, V), 0));
}

// The range the leading arguments of get/setTextFormat name, of Count given: none the whole
// text, one its character, two [begin, end).
std::pair<size_t, size_t> RangeArgs(CallArgs& A, size_t Count, size_t Length)
{
    // One argument of 4 names [4, 5). The end of a two-argument range is taken as given.
    if (Count == 0)
        return {0, Length};
    const size_t Begin = IndexArg(A.R, A[0]);
    if (Count == 1)
        return {Begin, Begin + 1};
    return {Begin, IndexArg(A.R, A[1])};
}

Value GetTextFormat(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    if (!F)
        return Value();
    const text::FormattedText& Runs = F->Runs();
    // Arguments beyond two do not count. The format read is the one common to every character of
    // the range.
    const auto [Begin, End] = RangeArgs(A, std::min<size_t>(A.Count(), 2), Runs.Length());
    return MakeTextFormat(F->Owner(), Runs.Common(Begin, End));
}

// setTextFormat([begin, [end,]] format)
Value SetTextFormat(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    if (!F || A.Count() == 0)
        return Value();
    // The format is the last of at most three arguments: setTextFormat(f), (i, f) or (b, e, f). A
    // fourth argument is ignored.
    Object* Format = A[std::min<size_t>(A.Count(), 3) - 1].ObjectOrNull();
    if (!Format)
        return Value();
    const text::TextFormat Given = ReadTextFormat(A.R, *Format);
    const auto [Begin, End] = RangeArgs(A, std::min<size_t>(A.Count(), 3) - 1, F->Runs().Length());
    F->ApplyFormat(Begin, End, Given);
    return Value();
}

Value GetNewTextFormat(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    return F ? MakeTextFormat(F->Owner(), F->NewFormat()) : Value();
}

Value SetNewTextFormat(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    Object* Format = A[0].ObjectOrNull();
    if (F && Format)
        F->SetNewFormat(ReadTextFormat(A.R, *Format));
    return Value();
}

// replaceText(begin, end, text): the new text takes the format of the first character replaced
// (the new-text format when there is none).
Value ReplaceTextMethod(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    if (!F || A.Count() < 3)
        return Value();
    const size_t Begin = IndexArg(A.R, A[0]), End = IndexArg(A.R, A[1]);
    const text::FormattedText& Runs = F->Runs();
    // A reversed range, or one past the end of the text, changes nothing.
    if (Begin > End || End > Runs.Length())
        return Value();
    // Replacing at the very end, where there is no character, uses the new-text format.
    std::optional<text::TextFormat> At = Begin < Runs.Length() ? Runs.At(Begin) : std::nullopt;
    F->ReplaceText(Begin, End, avm1::ToString(A.R, A[2]), At ? *At : F->NewFormat());
    return Value();
}

// replaceSel(text): the selection replaced by text in the new-text format; the caret after it.
Value ReplaceSel(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    if (!F || A.Count() == 0)
        return Value();
    const size_t Length = F->Runs().Length();
    // The selection is clamped to the text and put in order before use.
    const size_t End = std::min(F->SelectionEnd, Length), Begin = std::min(F->SelectionBegin, End);
    const std::string With = avm1::ToString(A.R, A[0]);
    F->ReplaceText(Begin, End, With, F->NewFormat());
    // The caret moves past the inserted code points: replacing the selection 2..5 with "ab" leaves
    // the caret and selection at 4.
    F->SelectionBegin = F->SelectionEnd = F->Caret = Begin + text::DecodeUtf8(With).size();
    return Value();
}

Value GetDepthMethod(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    // Depths count from the first depth scripts place at, so a field there reads 0.
    return F ? Value(double(F->Holder()->Depth) - Clip::ScriptDepths) : Value();
}

// removeTextField(): only a field at a script's depth goes.
Value RemoveTextField(CallArgs& A)
{
    FieldObject* F = FieldOf(A.This);
    // Fields the timeline placed, below the script depths, stay.
    if (!F || !F->ParentOf() || F->Holder()->Depth < Clip::ScriptDepths)
        return Value();
    // Focus is given up first; the holder and parent are then checked again before the child is
    // removed.
    FocusRemoved(F->Owner(), *F);
    if (F->Holder() && F->ParentOf())
        F->ParentOf()->RemoveChild(F->Holder()->Depth);
    return Value();
}

// Accessor pairs for the prototype; a null setter makes a property read-only.
const NativeAccessor StyleSheetProp{GetStyleSheet, SetStyleSheet};
const NativeAccessor TextProp{GetText, SetText}, HtmlProp{GetHtml, SetHtml}, HtmlTextProp{GetHtmlText, SetHtmlText},
    HScrollProp{GetHScroll, SetHScroll},
    MaxHScrollProp{GetMaxHScroll, nullptr}, ScrollProp{GetScroll, SetScroll}, MaxScrollProp{GetMaxScroll, nullptr},
    BottomScrollProp{GetBottomScroll, nullptr},
    TextWidthProp{GetTextWidth, nullptr}, TextHeightProp{GetTextHeight, nullptr},
    TextColorProp{GetTextColor, SetTextColor},
    BackgroundProp{GetFlag<&FieldState::Background>, SetFlag<&FieldState::Background>},
    BorderProp{GetFlag<&FieldState::Border>, SetFlag<&FieldState::Border>},
    BackgroundColorProp{GetColor<&FieldState::BackgroundColor>, SetColor<&FieldState::BackgroundColor>},
    BorderColorProp{GetColor<&FieldState::BorderColor>, SetColor<&FieldState::BorderColor>},
    VariableProp{GetVariableName, SetVariableName}, LengthProp{GetLength, nullptr},
    MultilineProp{GetDefFlag<EditFlag::Multiline>, SetDefFlag<EditFlag::Multiline>},
    WordWrapProp{GetDefFlag<EditFlag::WordWrap>, SetDefFlag<EditFlag::WordWrap>},
    PasswordProp{GetDefFlag<EditFlag::Password>, SetDefFlag<EditFlag::Password>},
    EmbedFontsProp{GetDefFlag<EditFlag::UseOutlines>, SetDefFlag<EditFlag::UseOutlines>},
    SelectableProp{GetDefFlag<EditFlag::NoSelect, true>, SetDefFlag<EditFlag::NoSelect, true>},
    TypeProp{GetType, SetType}, MaxCharsProp{GetMaxChars, SetMaxChars}, AutoSizeProp{GetAutoSize, SetAutoSize},
    CondenseWhiteProp{GetSetFlag<&FieldObject::Settings::CondenseWhite>, SetSetFlag<&FieldObject::Settings::CondenseWhite>},
    MouseWheelProp{GetSetFlag<&FieldObject::Settings::MouseWheelEnabled>,
                   SetSetFlag<&FieldObject::Settings::MouseWheelEnabled>},
    ThicknessProp{GetSetNumber<&FieldObject::Settings::Thickness>, SetSetNumber<&FieldObject::Settings::Thickness>},
    SharpnessProp{GetSetNumber<&FieldObject::Settings::Sharpness>, SetSetNumber<&FieldObject::Settings::Sharpness>},
    AntiAliasProp{GetSetName<&FieldObject::Settings::AntiAliasType, AntiAliasTypes, 2>,
                  SetSetName<&FieldObject::Settings::AntiAliasType, AntiAliasTypes, 2>},
    GridFitProp{GetSetName<&FieldObject::Settings::GridFitType, GridFitTypes, 3>,
                SetSetName<&FieldObject::Settings::GridFitType, GridFitTypes, 3>},
    RestrictProp{GetRestrict, SetRestrict}, TabIndexProp{GetTabIndex, SetTabIndex}, WidthProp{GetFieldExtent<true>, SetFieldExtent<true>},
    HeightProp{GetFieldExtent<false>, SetFieldExtent<false>}, XMouseProp{GetFieldMouse<true>, nullptr},
    YMouseProp{GetFieldMouse<false>, nullptr};

}  // namespace

void InstallTextField(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    Object* Proto = R.NewObject();
    IntrinsicProperties& P = Rt.FieldIntrinsics;
    // The shared placement properties go into the field's intrinsic table, followed by field
    // versions of _width, _height, _xmouse and _ymouse.
    DefinePlacementProperties(P);
    P.Define("_width", &WidthProp);
    P.Define("_height", &HeightProp);
    P.Define("_xmouse", &XMouseProp);
    P.Define("_ymouse", &YMouseProp);
    Proto->DefineNative("text", &TextProp);
    Proto->DefineNative("html", &HtmlProp);
    Proto->DefineNative("htmlText", &HtmlTextProp);
    Proto->DefineNative("styleSheet", &StyleSheetProp);
    Proto->DefineNative("hscroll", &HScrollProp);
    Proto->DefineNative("maxhscroll", &MaxHScrollProp);
    Proto->DefineNative("scroll", &ScrollProp);
    Proto->DefineNative("maxscroll", &MaxScrollProp);
    Proto->DefineNative("bottomScroll", &BottomScrollProp);
    Proto->DefineNative("textWidth", &TextWidthProp);
    Proto->DefineNative("textHeight", &TextHeightProp);
    Proto->DefineNative("textColor", &TextColorProp);
    Proto->DefineNative("background", &BackgroundProp);
    Proto->DefineNative("backgroundColor", &BackgroundColorProp);
    Proto->DefineNative("border", &BorderProp);
    Proto->DefineNative("borderColor", &BorderColorProp);
    Proto->DefineNative("variable", &VariableProp);
    Proto->DefineNative("length", &LengthProp);
    Proto->DefineNative("multiline", &MultilineProp);
    Proto->DefineNative("wordWrap", &WordWrapProp);
    Proto->DefineNative("password", &PasswordProp);
    Proto->DefineNative("embedFonts", &EmbedFontsProp);
    Proto->DefineNative("selectable", &SelectableProp);
    Proto->DefineNative("type", &TypeProp);
    Proto->DefineNative("maxChars", &MaxCharsProp);
    Proto->DefineNative("autoSize", &AutoSizeProp);
    Proto->DefineNative("condenseWhite", &CondenseWhiteProp);
    Proto->DefineNative("mouseWheelEnabled", &MouseWheelProp);
    Proto->DefineNative("thickness", &ThicknessProp);
    Proto->DefineNative("sharpness", &SharpnessProp);
    Proto->DefineNative("antiAliasType", &AntiAliasProp);
    Proto->DefineNative("gridFitType", &GridFitProp);
    Proto->DefineNative("restrict", &RestrictProp);
    // tabIndex is defined only as DontDelete, so unlike the other properties it stays enumerable.
    Proto->DefineNative("tabIndex", &TabIndexProp, avm1::PropFlag::DontDelete);  // enumerable
    R.DefineMethod(*Proto, "getTextFormat", GetTextFormat);
    R.DefineMethod(*Proto, "setTextFormat", SetTextFormat);
    R.DefineMethod(*Proto, "getNewTextFormat", GetNewTextFormat);
    R.DefineMethod(*Proto, "setNewTextFormat", SetNewTextFormat);
    R.DefineMethod(*Proto, "replaceText", ReplaceTextMethod);
    R.DefineMethod(*Proto, "replaceSel", ReplaceSel);
    R.DefineMethod(*Proto, "getDepth", GetDepthMethod);
    R.DefineMethod(*Proto, "removeTextField", RemoveTextField);
    // The constructor returns undefined and sets nothing; the global TextField serves scripts for
    // its prototype.
    avm1::FunctionObject* Ctor = R.NewNative([](avm1::CallArgs&) { return Value(); });
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    // TextField is a global only for SWF 6 and later.
    R.Global()->Define("TextField", Value(Ctor), avm1::PropFlag::DontEnum | avm1::PropFlag::OnlySwf6Up);
    Rt.SetTextFieldPrototype(Proto);
}

// ---- FieldObject

const avm1::Property* FieldObject::Intrinsic(std::string_view Name)
{
    // Looked up in the field intrinsics table, passing whether the realm's version is 7 or later.
    return FRuntime.FieldIntrinsics.Find(Name, FRuntime.GetRealm().Version() >= 7);
}

FieldObject::FieldObject(avm1::Heap& H, Runtime& R, Clip& Parent, DisplayObject& Holder, const DefineEditText& Def)
    : Object(H), FRuntime(R), FParent(&Parent), FHolder(&Holder), FDef(&Def), FVariable(Def.VariableName),
      FHtml(Def.Has(EditFlag::Html))
{
    // A definition with no initial text starts empty.
    FState.Text = Def.InitialText.value_or("");
    // The definition's border flag turns on both background and border.
    FState.Background = FState.Border = Def.Has(EditFlag::Border);
    if (Def.Has(EditFlag::AutoSize))
        FAutoSize = AutoSize::Left;
    // Text settings apply only to a field with a non-zero id. The flag bits from 6 up give the
    // anti-alias type, with 1 meaning "advanced". Bits 3 to 5 give the grid fit, and values above
    // 2 read as "subpixel".
    if (const CsmTextSettings* T = Parent.Lib().TextSettings(Def.Id); T && Def.Id) {
        static const char* const GridFits[] = {"none", "pixel", "subpixel"};
        Set.AntiAliasType = (T->Flags >> 6) == 1 ? "advanced" : "normal";
        Set.GridFitType = GridFits[std::min((T->Flags >> 3) & 7, 2)];
        Set.Thickness = T->Thickness;
        Set.Sharpness = T->Sharpness;
    }
}

DefineEditText& FieldObject::EditDefinition()
{
    // The first edit gives the holder a definition of its own, so other fields placed from the
    // same definition keep theirs. Later edits go to that copy, and the scene is told to forget
    // the layouts it cached for it.
    if (!FHolder->Field)
        FDef = &FParent->OwnField(*FHolder, *FDef);
    else
        FRuntime.GetScene().ForgetField(FDef);  // its layouts and pictures are of the old values
    // The field's own cached layout and parsed HTML are dropped too, since the caller is about to
    // change the definition.
    FMeasured.reset();
    FParsed.reset();
    return *FHolder->Field;
}

void FieldObject::SetAutoSize(AutoSize A)
{
    FAutoSize = A;
    Fit();
}

void FieldObject::Fit()
{
    // Fit does nothing for a field that does not autosize or is detached.
    if (FAutoSize == AutoSize::None || !FHolder || !FParent)
        return;
    const text::Layout& L = Measure();
    const Rect Old = FDef->Bounds;
    Rect New = Old;
    auto Twip = [](double Px) { return int32_t(std::lround(std::clamp(Px, 0.0, 1e7) * Twips)); };
    // A wrapped field keeps its width and grows downwards.
    if (!FDef->Has(EditFlag::WordWrap))
        New.XMax = New.XMin + Twip(L.TextWidth + 2 * text::Gutter);
    // The height always follows the text: its height plus a gutter above and below.
    New.YMax = New.YMin + Twip(L.TextHeight + 2 * text::Gutter);
    if (New == Old)
        return;
    // Only growth in width moves the field. A centred field moves back by half of it and a
    // right-aligned one by all of it, so the text grows around its centre or leftwards. Width
    // grown by 200 twips on a centred field shifts it by -100.
    const double Grown = double(New.XMax - New.XMin) - (Old.XMax - Old.XMin);
    const double Shift = FAutoSize == AutoSize::Center ? -Grown / 2 : FAutoSize == AutoSize::Right ? -Grown : 0;
    if (Shift != 0) {
        Matrix& M = FHolder->Place.Transform;
        // The shift runs along the field's own x axis, through the matrix's first column in 16.16
        // fixed point. With ScaleX 65536 and no rotation, -100 twips moves TranslateX by -100.
        M.TranslateX += int32_t(std::lround(Shift * M.ScaleX / 65536.0));
        M.TranslateY += int32_t(std::lround(Shift * M.RotateSkew0 / 65536.0));
        FHolder->ScriptControlled = true;
    }
    // The bounds are written last, through EditDefinition, which also drops the layout just
    // measured.
    EditDefinition().Bounds = New;
}

void FieldObject::Detach()
{
    // After this, FieldOf rejects the object and OwnText reports nothing.
    FParent = nullptr;
    FHolder = nullptr;
}

std::optional<std::string> FieldObject::OwnText()
{
    if (!FParent || !FHolder)
        return std::nullopt;
    // The field's path: its parent's dot path, a dot, then its instance name.
    return FRuntime.ObjectFor(*FParent)->DotPath() + "." + FHolder->Place.Name;
}

std::optional<std::string> FieldObject::BoundText()
{
    if (FVariable.empty() || !FParent)
        return std::nullopt;
    // The variable is looked up in the parent's variable scope. If it is undefined, the field
    // keeps showing its own text.
    Value V = FRuntime.Machine().GetPath(*FRuntime.VariableScope(*FParent), FVariable);
    if (V.IsUndefined())
        return std::nullopt;
    // An object bound is converted when it comes: the same object keeps the text it gave.
    if (V.IsObject() && FBoundObject.IsObject() && V.AsObject() == FBoundObject.AsObject())
        return FBoundText;
    // A primitive value clears the remembered object, so the next object is converted afresh.
    std::string T = avm1::ToString(FRuntime.GetRealm(), V);
    FBoundObject = V.IsObject() ? V : Value();
    FBoundText = V.IsObject() ? T : std::string();
    return T;
}

std::string FieldObject::Content()
{
    std::optional<std::string> T = BoundText();
    if (!T)
        return FState.Text;
    // Text the variable refused to take stays until the variable changes.
    if (FRefused && *FRefused == *T)
        return FRefusedText;
    // Once the variable reads something else, the refused text is forgotten.
    FRefused.reset();
    return *T;
}

void FieldObject::Trace(avm1::Tracer& T)
{
    // Marks the bound object and the style sheet, so the collector keeps them while the field
    // holds them.
    T.Mark(FBoundObject);
    T.Mark(FStyleSheet);
    Object::Trace(T);
}

void FieldObject::SetContent(const std::string& Content)
{
    // A bound field's text goes to its variable; its own stays for another variable to take.
    if (!FVariable.empty() && FParent) {
        FRuntime.Machine().SetPath(*FRuntime.VariableScope(*FParent), FVariable, Value(Content));
        // The variable is read back. If it did not take the text, what it reads now is remembered
        // as refused along with the text, and Content shows that text until the variable changes.
        FRefused = BoundText();
        if (FRefused == Content)
            FRefused.reset();
        else
            FRefusedText = Content;
    } else {
        FState.Text = Content;
    }
    // Either way the field is refitted to its new text.
    Fit();
}

void FieldObject::SetVariable(std::string Name)
{
    // A new binding forgets any refused text.
    FVariable = std::move(Name);
    FRefused.reset();
    // A variable not yet defined takes the field's own text.
    if (!FVariable.empty() && FParent && !BoundText())
        FRuntime.Machine().SetPath(*FRuntime.VariableScope(*FParent), FVariable, Value(FState.Text));
}

const text::HtmlText& FieldObject::Parsed(const std::string& Html)
{
    // Before SWF 7 paragraphs break lines in every field; before SWF 8 white space alone between
    // tags is dropped, <font kerning> ignored and paragraphs are left-aligned unless they say
    // otherwise.
    const int Version = FParent ? FParent->Lib().Source().Header.Version : 8;
    const bool Paragraphs = FDef->Has(EditFlag::Multiline) || Version < 7;
    const bool Condense = Set.CondenseWhite;
    // The parse is cached and redone only when the source, the paragraph rule or the white-space
    // setting changes. A new style sheet drops the cache itself.
    if (!FParsed || FParsedSource != Html || FParsedParagraphs != Paragraphs || FParsedCondensed != Condense) {
        // A relative size counts from the field's (12 pixels without a font of its own).
        const double Size = FDef->FontId || FDef->FontClass
                                ? FRuntime.GetScene().StyleOf(*FDef, {}, FParent ? &FParent->Lib() : nullptr).Size
                                : 12.0;
        text::HtmlOptions O;
        O.Paragraphs = Paragraphs;
        O.WhiteRuns = O.Kerning = Version >= 8;
        O.BaseSize = Size;
        O.CondenseWhite = Condense;
        if (FStyled)
            O.Styles = &FStyles;
        FParsed = text::ParseHtml(Html, O);
        // HTML with no text has no paragraph to take the field's alignment: left-aligned.
        if (FParsed->Text.empty() && !FParsed->First.Align)
            FParsed->First.Align = 0;
        // Before SWF 8, every run without an alignment of its own is left-aligned.
        if (Version < 8) {
            if (!FParsed->First.Align)
                FParsed->First.Align = 0;
            for (auto& Run : FParsed->Runs)
                if (!Run.second.Align)
                    Run.second.Align = 0;
        }
        FParsedSource = Html;
        FParsedParagraphs = Paragraphs;
        FParsedCondensed = Condense;
    }
    return *FParsed;
}

std::string FieldObject::Text()
{
    std::string C = Content();
    // For an HTML field this is the plain text parsed out of its HTML.
    return FHtml ? Parsed(C).Text : C;
}

namespace {

// The part of a format the field's one style shows.
text::HtmlFormat ShownPart(const text::TextFormat& F)
{
    // Letter spacing, block indent, URL, bullet and tab stops are left unset when zero, empty or
    // false; the other values are copied as they are.
    text::HtmlFormat H;
    H.Face = F.Font;
    H.Size = F.Size;
    H.Color = F.Color;
    H.Bold = F.Bold;
    H.Italic = F.Italic;
    H.Underline = F.Underline;
    H.Align = F.Align;
    H.LeftMargin = F.LeftMargin;
    H.RightMargin = F.RightMargin;
    H.Indent = F.Indent;
    H.Leading = F.Leading;
    if (F.LetterSpacing && *F.LetterSpacing != 0)
        H.LetterSpacing = F.LetterSpacing;
    if (F.BlockIndent && *F.BlockIndent != 0)
        H.BlockIndent = F.BlockIndent;
    if (F.Url && !F.Url->empty())
        H.Url = F.Url;
    if (F.Bullet && *F.Bullet)
        H.Bullet = F.Bullet;
    if (F.TabStops && !F.TabStops->empty())
        H.TabStops = F.TabStops;
    return H;
}

// The values F sets, as HTML formatting.
text::HtmlFormat HtmlOf(const text::TextFormat& F)
{
    // Copies every value, kerning and target included; style sheet entries are read through it.
    text::HtmlFormat H;
    H.Face = F.Font;
    H.Size = F.Size;
    H.Color = F.Color;
    H.Bold = F.Bold;
    H.Italic = F.Italic;
    H.Underline = F.Underline;
    H.Align = F.Align;
    H.LeftMargin = F.LeftMargin;
    H.RightMargin = F.RightMargin;
    H.Indent = F.Indent;
    H.Leading = F.Leading;
    H.LetterSpacing = F.LetterSpacing;
    H.BlockIndent = F.BlockIndent;
    H.Kerning = F.Kerning;
    H.Bullet = F.Bullet;
    H.TabStops = F.TabStops;
    H.Url = F.Url;
    H.Target = F.Target;
    return H;
}

// What an HTML text sets, over Base.
text::TextFormat Over(text::TextFormat Base, const text::HtmlFormat& H)
{
    // Only H's values go into F, which is then applied over Base, so whatever the HTML leaves open
    // keeps Base's value.
    text::TextFormat F;
    F.Font = H.Face;
    F.Size = H.Size;
    F.Color = H.Color;
    F.Bold = H.Bold;
    F.Italic = H.Italic;
    F.Underline = H.Underline;
    F.Url = H.Url;
    F.Target = H.Target;
    F.Align = H.Align;
    F.LeftMargin = H.LeftMargin;
    F.RightMargin = H.RightMargin;
    F.Indent = H.Indent;
    F.Leading = H.Leading;
    F.LetterSpacing = H.LetterSpacing;
    F.Kerning = H.Kerning;
    F.Bullet = H.Bullet;
    F.BlockIndent = H.BlockIndent;
    F.TabStops = H.TabStops;
    Base.Apply(F);
    return Base;
}

uint32_t Packed(const Rgba& C)
{
    return (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B;
}

}  // namespace

text::HtmlFormat FieldObject::Format()
{
    // In a formatted field the first run's format stands for the field, or the new-text format
    // when there is no text.
    if (FFormatted) {
        const text::FormattedText& R = Runs();
        return ShownPart(R.Runs().empty() ? NewFormat() : R.Runs().front().Format);
    }
    // Otherwise it is an HTML field's first parsed format, or the formatting kept since the field
    // was last HTML.
    return FHtml ? Parsed(Content()).First : FKeptFormat;
}

text::TextFormat FieldObject::OwnFormat()
{
    return DefinedFormat(FHtml ? Parsed(Content()).First : FKeptFormat);
}

text::TextFormat FieldObject::DefinedFormat(const text::HtmlFormat& H)
{
    // The scene's style for the definition, with H over it, gives the family, size, weight, slant,
    // alignment and margins.
    const text::TextStyle S = FRuntime.GetScene().StyleOf(*FDef, H, FParent ? &FParent->Lib() : nullptr);
    // A field without a font of its own shows Times New Roman, 12 pixels.
    const bool HasFont = FDef->FontId || FDef->FontClass;
    text::TextFormat F;
    F.Font = HasFont || H.Face ? S.Family : std::string("Times New Roman");
    F.Size = HasFont || H.Size ? S.Size : 12.0;
    // Colour: a script's textColor first, then the HTML's, then the definition's, then black.
    F.Color = FState.TextColor ? Packed(*FState.TextColor)
                               : H.Color.value_or(Packed(FDef->TextColor.value_or(Rgba{0, 0, 0, 255})));
    F.Bold = S.Bold;
    F.Italic = S.Italic;
    F.Underline = H.Underline.value_or(false);
    F.Url = H.Url.value_or("");
    // Values a definition cannot set get their defaults, so the format is complete.
    F.Target = "";
    F.Align = S.Align;
    F.LeftMargin = S.LeftMargin;
    F.RightMargin = S.RightMargin;
    F.Indent = S.Indent;
    F.Leading = S.Leading;
    F.BlockIndent = 0;
    F.Bullet = false;
    F.Kerning = H.Kerning.value_or(false);
    F.LetterSpacing = H.LetterSpacing.value_or(0);
    F.TabStops = std::vector<double>();
    return F;
}

text::TextFormat FieldObject::NewFormat()
{
    // Once it has been set or captured, the new-text format stays as it is.
    if (FNewFormat)
        return *FNewFormat;
    if (!FHtml)
        return OwnFormat();
    // An HTML field's new text takes the paragraph formatting its HTML sets, the character
    // formatting of its definition.
    const text::HtmlFormat& First = Parsed(Content()).First;
    text::HtmlFormat Paragraph;
    Paragraph.Align = First.Align;
    Paragraph.LeftMargin = First.LeftMargin;
    Paragraph.RightMargin = First.RightMargin;
    Paragraph.Indent = First.Indent;
    Paragraph.Leading = First.Leading;
    Paragraph.BlockIndent = First.BlockIndent;
    Paragraph.Bullet = First.Bullet;
    Paragraph.TabStops = First.TabStops;
    return DefinedFormat(Paragraph);
}

void FieldObject::SetNewFormat(const text::TextFormat& F)
{
    // Formatting starts first, so the current new-text format is captured before F's values are
    // laid over it.
    StartFormatting();
    text::TextFormat N = NewFormat();
    N.Apply(F);
    FNewFormat = std::move(N);
    ChargeRuns();
}

void FieldObject::StartFormatting()
{
    if (FFormatted)
        return;
    // Order matters. The runs are built while FFormatted is still false, from the HTML and the
    // definition, and only then is the flag set. After that, Runs rebuilds only when the content
    // changes, with the new-text format as its base.
    Runs();
    if (!FNewFormat)
        FNewFormat = NewFormat();
    FFormatted = true;
}

const text::FormattedText& FieldObject::Runs()
{
    std::string T = Content();
    // When the content changed outside the runs, for example through a bound variable, the runs
    // are rebuilt from scratch.
    if (!FFormatted || T != FRunsText) {
        // An HTML text's formatting over the field's (the new-text format once scripts set formats).
        const text::TextFormat Base = FFormatted ? NewFormat() : DefinedFormat(FHtml ? text::HtmlFormat() : FKeptFormat);
        FRuns.Reset(0, Base);
        if (FHtml) {
            // HTML text is bold or italic by its tags alone, whatever the field's font.
            text::TextFormat Plain = Base;
            // Before formatting starts, a bold or italic field font does not make the HTML runs
            // bold or italic.
            if (!FFormatted)
                Plain.Bold = Plain.Italic = false;
            for (const auto& [Length, H] : Parsed(Content()).Runs)
                FRuns.Append(Length, Over(Plain, H));
        } else {
            // Plain text is one run over all its code points.
            FRuns.Reset(text::DecodeUtf8(Text()).size(), Base);
        }
        FRunsText = std::move(T);
        if (FFormatted)
            ChargeRuns();
    }
    return FRuns;
}

void FieldObject::ChargeRuns()
{
    // The old charge is dropped before the new one is made.
    FRunsCharge = {};
    FRunsCharge = avm1::MemoryCharge(FRuntime.Budget(), avm1::MemoryUse::TextLayouts,
                                     FRuns.Bytes() + FRunsText.capacity() + (FNewFormat ? FNewFormat->Bytes() : 0));
}

void FieldObject::ApplyFormat(size_t Begin, size_t End, const text::TextFormat& F)
{
    StartFormatting();
    Runs();
    avm1::Work::Charge(FRuns.Runs().size() * avm1::Work::PropertyCost);
    FRuns.Apply(Begin, End, F.CharacterPart());
    // Paragraph values go to every paragraph the range touches, up to its line break.
    const text::TextFormat Paragraph = F.ParagraphPart();
    // Paragraph values apply only when F has any and the range is not empty.
    if (!(Paragraph == text::TextFormat()) && Begin < End) {
        const std::u32string Chars = text::DecodeUtf8(Text());
        avm1::Work::Charge(Chars.size());
        auto Break = [](char32_t C) { return C == U'\r' || C == U'\n'; };
        // On "ab\ncd\nef", a range over "d", [4, 5), widens back to 3 and forward to the break at
        // 5, so [3, 6) takes the paragraph values, break included. A range [0, 3) that ends on its
        // own break stays [0, 3).
        size_t First = std::min(Begin, Chars.size()), Last = std::min(End, Chars.size());
        while (First > 0 && !Break(Chars[First - 1]))
            --First;
        if (Last > First && Break(Chars[Last - 1]))
            --Last;  // a range ending on a break stays in its paragraph
        while (Last < Chars.size() && !Break(Chars[Last]))
            ++Last;
        FRuns.Apply(First, std::min(Last + 1, Chars.size()), Paragraph);
    }
    ChargeRuns();
}

void FieldObject::ReplaceText(size_t Begin, size_t End, const std::string& With, const text::TextFormat& F)
{
    StartFormatting();
    Runs();
    const std::u32string Old = text::DecodeUtf8(Text());
    // The range is clamped to the text and put in order.
    End = std::min(End, Old.size());
    Begin = std::min(Begin, End);
    const std::u32string Added = text::DecodeUtf8(With);
    std::u32string New = Old.substr(0, Begin) + Added + Old.substr(End);
    avm1::Work::Charge(New.size() + FRuns.Runs().size() * avm1::Work::PropertyCost);
    // The runs are edited in step with the text: Added.size() code points in format F replace
    // [Begin, End).
    FRuns.Replace(Begin, End, Added.size(), F);
    std::string Utf8;
    for (char32_t C : New)
        AppendUtf8(Utf8, C);
    // The text goes through SetText, so it reaches a bound variable or becomes HTML as the field
    // requires.
    SetText(Utf8);
    // Recording the content as the runs' text keeps Runs from rebuilding and losing the edit just
    // made.
    FRunsText = Content();
    ChargeRuns();
}

void FieldObject::SetText(const std::string& Text)
{
    if (FStyled) {
        // A styled field takes the text as its content unchanged.
        SetContent(Text);
    } else if (FHtml) {
        // An HTML field wraps the text as HTML in its current format.
        SetOwnHtml(Text, Format());
    } else {
        // Text set while the field is not HTML keeps the paragraph formatting kept from its HTML
        // and drops the character formatting.
        text::HtmlFormat Paragraph;
        Paragraph.Align = FKeptFormat.Align;
        Paragraph.LeftMargin = FKeptFormat.LeftMargin;
        Paragraph.RightMargin = FKeptFormat.RightMargin;
        Paragraph.Indent = FKeptFormat.Indent;
        Paragraph.Leading = FKeptFormat.Leading;
        Paragraph.BlockIndent = FKeptFormat.BlockIndent;
        Paragraph.Bullet = FKeptFormat.Bullet;
        Paragraph.TabStops = FKeptFormat.TabStops;
        FKeptFormat = std::move(Paragraph);
        SetContent(Text);
    }
}

void FieldObject::SetOwnHtml(const std::string& Text, const text::HtmlFormat& F)
{
    // The HTML made for a text stands for that text, line breaks as they are, while it stays.
    const std::string Html = AsHtml(Text, F);
    // The parse supplies the first format. Its text and runs are then replaced by the exact text
    // as one run and kept as the cache for this HTML, so reading the text back gives what was set.
    text::HtmlText H = Parsed(Html);
    H.Text = Text;
    H.Runs.clear();
    if (const size_t N = text::DecodeUtf8(Text).size())
        H.Runs.emplace_back(N, H.First);
    FParsed = std::move(H);
    SetContent(Html);
}

std::string FieldObject::AsHtml(const std::string& Text, text::HtmlFormat F)
{
    // The formatting given, filled in from the field's own where it has none.
    const text::TextStyle S = FRuntime.GetScene().StyleOf(*FDef, F, FParent ? &FParent->Lib() : nullptr);
    // A field without a font of its own shows Times New Roman, 12 pixels.
    const bool HasFont = FDef->FontId || FDef->FontClass;
    F.Face = HasFont || F.Face ? S.Family : std::string("Times New Roman");
    F.Size = HasFont || F.Size ? S.Size : 12.0;
    // The alignment is always the resolved one.
    F.Align = S.Align;
    // The colour shown: a script's textColor, else the HTML's, else the field's.
    if (FState.TextColor || !F.Color) {
        const Rgba C = FState.TextColor.value_or(FDef->TextColor.value_or(Rgba{0, 0, 0, 255}));
        F.Color = (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B;
    }
    return text::FormatHtml(Text, F);
}

void FieldObject::SetStyleSheet(const avm1::Value& Sheet)
{
    // Only undefined removes the sheet; the setter has already turned values that are not objects
    // into undefined.
    const bool Styled = !Sheet.IsUndefined();
    FStyleSheet = Sheet;
    // The sheet's formats (its transformed styles) as they are now, for the HTML parsed from here.
    FStyles.clear();
    FParsed.reset();
    if (Object* S = Sheet.ObjectOrNull()) {
        Realm& R = FRuntime.GetRealm();
        // The styles are read from the sheet's "_styles" object, one format per enumerable name.
        // They are keyed in lowercase, so lookups ignore case.
        if (Object* Made = R.Get(*S, "_styles").ObjectOrNull()) {
            const std::vector<std::string> Names = R.ForInNames(*Made);
            avm1::Work::Charge(Names.size() * avm1::Work::PropertyCost);
            for (const std::string& Name : Names)
                if (Object* Tf = R.Get(*Made, Name).ObjectOrNull()) {
                    std::string Key = Name;
                    for (char& C : Key)
                        C = char(std::tolower(static_cast<unsigned char>(C)));
                    FStyles[Key] = HtmlOf(ReadTextFormat(R, *Tf));
                }
        }
    }
    if (Styled == FStyled)
        return;
    // Adding a sheet remembers the html setting and forces HTML on; removing it restores that
    // setting.
    if (Styled) {
        FUnstyledHtml = FHtml;
        SetHtml(true);
        FStyled = true;
    } else {
        FStyled = false;
        SetHtml(FUnstyledHtml);
    }
}

void FieldObject::SetHtml(bool Html)
{
    if (FStyled) {
        // While a sheet is set, html only records the value to restore when the sheet goes.
        FUnstyledHtml = Html;
        return;
    }
    if (Html == FHtml)
        return;
    if (Html) {
        // Turning HTML on takes the current content as plain text and wraps it in the current
        // formatting.
        const std::string Plain = Content();
        FHtml = true;
        SetOwnHtml(Plain, FFormatted ? Format() : FKeptFormat);
    } else {
        // Turning it off keeps the formatting and leaves only the plain text.
        FKeptFormat = Format();
        const std::string Plain = Text();
        FHtml = false;
        SetContent(Plain);
    }
}

const text::Layout& FieldObject::Measure()
{
    FieldState S = Shown();
    // The layout is cached, keyed by the shown text, format and runs, and its memory charge is
    // replaced along with it.
    if (!FMeasured || S.Text != FMeasuredText || S.Format != FMeasuredFormat || S.Runs != FMeasuredRuns) {
        FMeasuredCharge = {};
        FMeasured = FRuntime.GetScene().Measure(*FDef, S.Text, S.Format, FParent ? &FParent->Lib() : nullptr, S.Runs);
        FMeasuredText = std::move(S.Text);
        FMeasuredFormat = std::move(S.Format);
        FMeasuredRuns = std::move(S.Runs);
        FMeasuredCharge = avm1::MemoryCharge(FRuntime.Budget(), avm1::MemoryUse::TextLayouts,
                                             text::LayoutBytes(*FMeasured) + FMeasuredText.size());
    }
    return *FMeasured;
}

int FieldObject::MaxHScroll()
{
    // A multiline field never scrolls sideways.
    if (FDef->Has(EditFlag::Multiline))
        return 0;
    return Measure().MaxHScroll;
}

FieldState FieldObject::State()
{
    FieldState S = Shown();
    // The stored position is clamped to what the current layout allows.
    if (S.HScroll > 0)
        S.HScroll = std::min(S.HScroll, MaxHScroll());
    return S;
}

FieldState FieldObject::Shown()
{
    FieldState S = FState;
    std::string C = Content();
    if (FHtml) {
        const text::HtmlText& H = Parsed(C);
        S.Text = H.Text;
        S.Format = H.First;
        // Runs are kept only when there are two or more, since a single run is the same as the
        // first format.
        if (H.Runs.size() > 1)
            S.Runs = H.Runs;
    } else {
        S.Text = std::move(C);
        S.Format = FKeptFormat;
    }
    if (FFormatted) {
        // The colour is the formats' from now on.
        S.Format = Format();
        S.TextColor.reset();
        S.Runs.clear();
        // Again, formatted runs are passed on only when there are two or more.
        if (const text::FormattedText& R = Runs(); R.Runs().size() > 1)
            for (const text::FormatRun& Run : R.Runs())
                S.Runs.emplace_back(Run.Length, ShownPart(Run.Format));
    }
    return S;
}

}  // namespace swf::player

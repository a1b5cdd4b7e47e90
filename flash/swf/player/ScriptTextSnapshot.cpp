// TextSnapshot: the static text (DefineText) a clip shows directly, read when the snapshot is made:
// its characters in depth order, each text object's after the one below it. Indices count
// characters; a range (start, end) is clamped so that it always holds at least one character. A
// method called with more or fewer arguments than it takes gives undefined.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "Operators.h"
#include "Runtime.h"
#include "Utf8Append.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

struct Glyph {
    char32_t Code = 0;
    size_t Run = 0;          // which text object
    bool Selected = false;
    std::string Font;
    uint32_t Color = 0;      // 0xRRGGBB
    double Height = 0;       // twips
    double X = 0, Y = 0;     // the glyph's origin on the baseline, in the clip's twips
    double Advance = 0;      // in the clip's twips along x
    double A = 1, B = 0, C = 0, D = 1;  // the text object's matrix (placement times text)
};

class SnapshotState final : public avm1::NativePart {
public:
    std::vector<Glyph> Glyphs;
    uint32_t SelectColor = 0xFFFF00;
};

const std::vector<uint16_t>* FontCodes(const Library& Lib, uint16_t FontId, std::string* Name)
{
    const TagValue* F = Lib.Character(FontId);
    if (auto* F2 = F ? std::get_if<DefineFont2>(F) : nullptr) {
        *Name = F2->Name;
        return &F2->Codes;
    }
    auto [Home, Id] = Lib.Home(FontId);
    for (const TypedTag& T : Home->Source().Tags)
        if (auto* I = std::get_if<DefineFontInfo>(&T.Value); I && I->FontId == Id) {
            *Name = I->Name;
            return &I->Codes;
        }
    return nullptr;
}

void Collect(const Clip& Owner, std::vector<Glyph>& Out)
{
    const Library& Lib = Owner.Lib();
    size_t Run = 0;
    for (const auto& [Depth, O] : Owner.Children()) {
        if (O.Sprite || O.Field || O.Bitmap)
            continue;
        const TagValue* V = Lib.Character(O.Place.CharacterId);
        auto* T = V ? std::get_if<DefineText>(V) : nullptr;
        if (!T)
            continue;
        const render::Transform2D M = render::Transform2D::FromMatrix(O.Place.Transform) * render::Transform2D::FromMatrix(T->Transform);
        const std::vector<uint16_t>* Codes = nullptr;
        std::string Font;
        uint32_t Color = 0;
        double X = 0, Y = 0, Height = 0;
        bool Any = false;
        for (const TextRecord& R : T->Records) {
            if (R.FontId) {
                Codes = FontCodes(Lib, *R.FontId, &Font);
                Height = R.Height;
            }
            if (R.Color)
                Color = (uint32_t(R.Color->R) << 16) | (uint32_t(R.Color->G) << 8) | R.Color->B;
            if (R.XOffset)
                X = *R.XOffset;
            if (R.YOffset)
                Y = *R.YOffset;
            for (const GlyphEntry& G : R.Glyphs) {
                Glyph Out1;
                Out1.Code = Codes && G.Index < Codes->size() ? char32_t((*Codes)[G.Index]) : char32_t(0);
                Out1.Run = Run;
                Out1.Font = Font;
                Out1.Color = Color;
                Out1.Height = Height;
                const render::Point P = M.Apply({X, Y});
                Out1.X = P.X;
                Out1.Y = P.Y;
                Out1.Advance = G.Advance * M.A;
                Out1.A = M.A, Out1.B = M.B, Out1.C = M.C, Out1.D = M.D;
                Out.push_back(std::move(Out1));
                X += G.Advance;
                Any = true;
            }
        }
        if (Any)
            ++Run;
    }
}

SnapshotState* StateOf(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    return O ? O->PartOf<SnapshotState>() : nullptr;
}

struct Range {
    size_t Begin = 0, End = 0;
};

// (start, end) as the range methods take it: start within the characters, end past start and at most
// their count. Nothing when there are no characters.
std::optional<Range> RangeOf(Realm& R, const std::vector<Glyph>& G, const Value& Start, const Value& End)
{
    if (G.empty())
        return std::nullopt;
    const double N = double(G.size());
    const double S = std::clamp(avm1::ToInteger(R, Start), 0.0, N - 1);
    const double E = std::clamp(avm1::ToInteger(R, End), S + 1, N);
    return Range{size_t(S), size_t(E)};
}

// The characters of [B, E) that Pick admits; with LineEndings a newline where a text object begins
// after the first character taken.
template <class F>
std::string TextOf(const std::vector<Glyph>& G, size_t B, size_t E, bool LineEndings, F Pick)
{
    std::string S;
    bool First = true;
    size_t Run = 0;
    for (size_t I = B; I < E; ++I) {
        if (!Pick(G[I]))
            continue;
        if (LineEndings && !First && G[I].Run != Run)
            S += '\n';
        AppendUtf8(S, G[I].Code);
        Run = G[I].Run;
        First = false;
    }
    return S;
}

// new TextSnapshot(clip): the text clip shows now; without a clip, a snapshot whose methods give
// undefined.
Value Construct(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    auto* C = dynamic_cast<ClipObject*>(A[0].ObjectOrNull());
    if (!Self || !C || !C->Alive())
        return Value();
    auto State = std::make_unique<SnapshotState>();
    Collect(*C->GetClip(), State->Glyphs);
    Self->SetPart(std::move(State));
    return Value();
}

Value GetCount(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    return S && A.Count() == 0 ? Value(double(S->Glyphs.size())) : Value();
}

// getText(start, end [, includeLineEndings])
Value GetText(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() < 2 || A.Count() > 3)
        return Value();
    const auto Rg = RangeOf(A.R, S->Glyphs, A[0], A[1]);
    if (!Rg)
        return Value();
    const bool Lines = A.Count() > 2 && avm1::ToBoolean(A.R, A[2]);
    return Value(TextOf(S->Glyphs, Rg->Begin, Rg->End, Lines, [](const Glyph&) { return true; }));
}

char32_t Folded(char32_t C) { return C < 0x80 ? char32_t(std::tolower(int(C))) : C; }

// findText(start, text, caseSensitive): the first index from start where text begins, or -1.
Value FindText(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() != 3)
        return Value();
    const double Start = avm1::ToInteger(A.R, A[0]);
    const std::u32string Text = text::DecodeUtf8(avm1::ToString(A.R, A[1]));
    const bool Exact = avm1::ToBoolean(A.R, A[2]);
    const std::vector<Glyph>& G = S->Glyphs;
    if (Text.empty() || !(Start >= 0) || Start >= double(G.size()))
        return Value(-1.0);
    for (size_t I = size_t(Start); I + Text.size() <= G.size(); ++I) {
        size_t K = 0;
        while (K < Text.size() && (Exact ? G[I + K].Code == Text[K] : Folded(G[I + K].Code) == Folded(Text[K])))
            ++K;
        if (K == Text.size())
            return Value(double(I));
    }
    return Value(-1.0);
}

// getSelected(start, end): whether a character of the range is selected.
Value GetSelected(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() != 2)
        return Value();
    const auto Rg = RangeOf(A.R, S->Glyphs, A[0], A[1]);
    if (!Rg)
        return Value(false);
    for (size_t I = Rg->Begin; I < Rg->End; ++I)
        if (S->Glyphs[I].Selected)
            return Value(true);
    return Value(false);
}

// setSelected(start, end, select)
Value SetSelected(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() != 3)
        return Value();
    const bool On = avm1::ToBoolean(A.R, A[2]);
    if (const auto Rg = RangeOf(A.R, S->Glyphs, A[0], A[1]))
        for (size_t I = Rg->Begin; I < Rg->End; ++I)
            S->Glyphs[I].Selected = On;
    return Value();
}

// getSelectedText([includeLineEndings])
Value GetSelectedText(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() > 1)
        return Value();
    const bool Lines = A.Count() > 0 && avm1::ToBoolean(A.R, A[0]);
    return Value(TextOf(S->Glyphs, 0, S->Glyphs.size(), Lines, [](const Glyph& G) { return G.Selected; }));
}

// hitTestTextNearPos(x, y [, closeDist]): the character whose box (its advance wide, from the
// baseline up its height) holds the point of the clip, in pixels; else the nearest within closeDist
// pixels; else -1.
Value HitTestTextNearPos(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() < 2 || A.Count() > 3)
        return Value();
    const double X = avm1::ToNumber(A.R, A[0]) * 20, Y = avm1::ToNumber(A.R, A[1]) * 20;
    const double Close = A.Count() > 2 ? avm1::ToNumber(A.R, A[2]) * 20 : 0;
    double Best = INFINITY;
    double Found = -1;
    for (size_t I = 0; I < S->Glyphs.size(); ++I) {
        const Glyph& G = S->Glyphs[I];
        const double L = std::min(G.X, G.X + G.Advance), R = std::max(G.X, G.X + G.Advance);
        const double Dx = X < L ? L - X : X > R ? X - R : 0;
        const double Dy = Y < G.Y - G.Height ? G.Y - G.Height - Y : Y > G.Y ? Y - G.Y : 0;
        const double Dist = std::hypot(Dx, Dy);
        if (Dist < Best && Dist <= Close) {
            Best = Dist;
            Found = double(I);
        }
    }
    return Value(Found);
}

// setSelectColor(0xRRGGBB): the colour selected characters are highlighted in.
Value SetSelectColor(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() != 1)
        return Value();
    S->SelectColor = avm1::ToUint32(A.R, A[0]) & 0xFFFFFF;
    return Value();
}

// getTextRunInfo(start, end): an array of an object per character of the range: its index, whether
// it is selected, its font, colour and height, the matrix of its text object (pixels for the
// translation) and the corners of its box in the clip, in pixels.
Value GetTextRunInfo(CallArgs& A)
{
    SnapshotState* S = StateOf(A);
    if (!S || A.Count() != 2)
        return Value();
    avm1::ArrayObject* Out = A.R.NewArray();
    if (!Out)
        return Value();
    const auto Rg = RangeOf(A.R, S->Glyphs, A[0], A[1]);
    if (!Rg)
        return Value(Out);
    uint32_t N = 0;
    for (size_t I = Rg->Begin; I < Rg->End; ++I) {
        const Glyph& G = S->Glyphs[I];
        Object* O = A.R.NewObject();
        if (!O)
            break;
        const double Px = 1.0 / 20;
        A.R.Put(*O, "indexInRun", Value(double(I)));
        A.R.Put(*O, "selected", Value(G.Selected));
        A.R.Put(*O, "font", Value(G.Font));
        A.R.Put(*O, "color", Value(double(G.Color)));
        A.R.Put(*O, "height", Value(G.Height * Px));
        A.R.Put(*O, "matrix_a", Value(G.A));
        A.R.Put(*O, "matrix_b", Value(G.B));
        A.R.Put(*O, "matrix_c", Value(G.C));
        A.R.Put(*O, "matrix_d", Value(G.D));
        A.R.Put(*O, "matrix_tx", Value(G.X * Px));
        A.R.Put(*O, "matrix_ty", Value(G.Y * Px));
        const double Xs[] = {G.X, G.X + G.Advance, G.X + G.Advance, G.X};
        const double Ys[] = {G.Y, G.Y, G.Y - G.Height, G.Y - G.Height};
        for (int K = 0; K < 4; ++K) {
            A.R.Put(*O, "corner" + std::to_string(K) + "x", Value(Xs[K] * Px));
            A.R.Put(*O, "corner" + std::to_string(K) + "y", Value(Ys[K] * Px));
        }
        A.R.Put(*Out, std::to_string(N++), Value(O));
    }
    return Value(Out);
}

}  // namespace

// MovieClip.getTextSnapshot(): new _global.TextSnapshot(this), whatever TextSnapshot is then.
Value GetTextSnapshotMethod(CallArgs& A)
{
    Object* G = A.R.Global();
    const Value Ctor = G ? A.R.Get(*G, "TextSnapshot") : Value();
    const Value Args[] = {A.This};
    return A.R.Construct(Ctor, Args);
}

void InstallTextSnapshot(Realm& R)
{
    Object* Proto = R.NewObject();
    avm1::FunctionObject* Ctor = R.NewNative(Construct);
    if (!Proto || !Ctor)
        return;
    // Enumerable, and from SWF 6 on only; a script enumerates them newest first.
    const uint16_t Flags = avm1::PropFlag::OnlySwf6Up;
    R.DefineMethod(*Proto, "getCount", GetCount, Flags);
    R.DefineMethod(*Proto, "setSelected", SetSelected, Flags);
    R.DefineMethod(*Proto, "getSelected", GetSelected, Flags);
    R.DefineMethod(*Proto, "getText", GetText, Flags);
    R.DefineMethod(*Proto, "getSelectedText", GetSelectedText, Flags);
    R.DefineMethod(*Proto, "hitTestTextNearPos", HitTestTextNearPos, Flags);
    R.DefineMethod(*Proto, "findText", FindText, Flags);
    R.DefineMethod(*Proto, "setSelectColor", SetSelectColor, Flags);
    R.DefineMethod(*Proto, "getTextRunInfo", GetTextRunInfo, Flags);
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    R.Global()->Define("TextSnapshot", Value(Ctor), avm1::PropFlag::DontEnum);
}

}  // namespace swf::player

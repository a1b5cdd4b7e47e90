/*
 * Turns a parsed SWF movie into an indented text report. DumpMovie prints the header and the
 * warnings, then hands the tag list to Dumper::Tags. Tags groups tags into frames at each
 * ShowFrame and passes each one to Tag, which prints a one-line summary and lets std::visit pick
 * the Details overload for the tag's type. Sprites recurse through Tags one level deeper, and
 * action blocks go to Disassemble. All text builds up in the single string FOut, and the free
 * helpers format twips as pixels, colours as hex and flag words by name.
 */
#include "SwfDump.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <utility>

#include "Disassembler.h"
#include "Encoder.h"

using namespace swf;

namespace {

// The format attribute lets the compiler check the arguments against the printf format; argument 1
// is the format and the variadic arguments start at 2.
std::string Fmt(const char* Format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* Format, ...)
{
    char Buf[256];
    va_list Args;
    va_start(Args, Format);
    // vsnprintf returns the full length needed without the terminator, even when the result was
    // cut short to fit Buf.
    const int N = std::vsnprintf(Buf, sizeof Buf, Format, Args);
    va_end(Args);
    // A negative length is an encoding error and gives an empty string.
    if (N < 0)
        return {};
    if (static_cast<size_t>(N) < sizeof Buf)
        return std::string(Buf, static_cast<size_t>(N));
    // Too long for Buf: for example, N = 300 allocates 301 chars, formats again with a fresh
    // va_list because the first one was used up, and then drops the terminator with resize.
    std::string Out(static_cast<size_t>(N) + 1, '\0');
    va_start(Args, Format);
    std::vsnprintf(Out.data(), Out.size(), Format, Args);
    va_end(Args);
    Out.resize(static_cast<size_t>(N));
    return Out;
}

// "1 frame", "2 frames".
std::string Count(size_t N, const char* Noun) { return Fmt("%zu %s%s", N, Noun, N == 1 ? "" : "s"); }

// Twips are twentieths of a pixel, so 30 twips gives "1.50".
std::string Px(int64_t Twips) { return Fmt("%.2f", Twips / 20.0); }

// For example, 300 gives "300 twips (15.00 px)".
std::string TwipsPx(int64_t Twips) { return Fmt("%lld twips (%s px)", static_cast<long long>(Twips), Px(Twips).c_str()); }

std::string RectText(const Rect& R)
{
    // The coordinates are widened to int64_t before subtracting, so the width and height are taken
    // in 64 bits.
    return Fmt("x %d..%d, y %d..%d twips = x %s..%s, y %s..%s px, %s x %s px", R.XMin, R.XMax, R.YMin, R.YMax,
               Px(R.XMin).c_str(), Px(R.XMax).c_str(), Px(R.YMin).c_str(), Px(R.YMax).c_str(),
               Px(int64_t(R.XMax) - R.XMin).c_str(), Px(int64_t(R.YMax) - R.YMin).c_str());
}

std::string ColorText(const Rgb& C) { return Fmt("#%02X%02X%02X", C.R, C.G, C.B); }
std::string ColorText(const Rgba& C) { return Fmt("#%02X%02X%02X%02X", C.R, C.G, C.B, C.A); }

using FlagNames = std::initializer_list<std::pair<uint32_t, const char*>>;

// Every named flag, "!Name" when clear, then any other set bits in hex.
std::string AllFlags(uint32_t Flags, FlagNames Names)
{
    // Rest keeps the bits that no name covers. With Flags 0x5 and names {1 A, 2 B}, the result is
    // "A !B 0x4".
    std::string Out;
    uint32_t Rest = Flags;
    for (const auto& [Bit, Name] : Names) {
        Out += (Out.empty() ? "" : " ") + std::string(Flags & Bit ? "" : "!") + Name;
        Rest &= ~Bit;
    }
    if (Rest)
        Out += Fmt(" 0x%X", Rest);
    return Out;
}

// The set flags only; "none" when there are none.
std::string SetFlags(uint32_t Flags, FlagNames Names)
{
    // Flags is a copy here, and each named bit is cleared from it, so what remains are the unnamed
    // set bits. Flags 0x3 with {1 A} gives "A 0x2", and Flags 0 gives "none".
    std::string Out;
    for (const auto& [Bit, Name] : Names)
        if (Flags & Bit) {
            Out += (Out.empty() ? "" : " ") + std::string(Name);
            Flags &= ~Bit;
        }
    if (Flags)
        Out += (Out.empty() ? "" : " ") + Fmt("0x%X", Flags);
    return Out.empty() ? "none" : Out;
}

// Names the nine low bits of a button condition word; the DefineButton Details masks the
// conditions with 0x01FF before naming them and reports the key code on its own.
const FlagNames ButtonConditionNames = {
    {0x01, "IdleToOverUp"},     {0x02, "OverUpToIdle"},      {0x04, "OverUpToOverDown"},
    {0x08, "OverDownToOverUp"}, {0x10, "OverDownToOutDown"}, {0x20, "OutDownToOverDown"},
    {0x40, "OutDownToIdle"},    {0x80, "IdleToOverDown"},    {0x0100, "OverDownToIdle"}};

std::string MatrixText(const Matrix& M)
{
    std::string S = Fmt("translate %d, %d twips (%s, %s px)", M.TranslateX, M.TranslateY, Px(M.TranslateX).c_str(),
                        Px(M.TranslateY).c_str());
    S += M.HasScale ? Fmt(", scale %.4f x %.4f", FixedToDouble(M.ScaleX), FixedToDouble(M.ScaleY)) : ", no scale";
    S += M.HasRotate ? Fmt(", rotate/skew %.4f, %.4f", FixedToDouble(M.RotateSkew0), FixedToDouble(M.RotateSkew1))
                     : ", no rotate/skew";
    return S;
}

// WithAlpha is false for the RGB-only transforms of PlaceObject and DefineButtonCxform, and true
// for PlaceObject2 and version 2 button records. The multiply and add parts each print only when
// their presence flag is set.
std::string CxFormText(const CxForm& C, bool WithAlpha)
{
    std::string S;
    if (C.HasMult) {
        S = Fmt("mult r %.3f g %.3f b %.3f", Fixed8ToDouble(C.RedMult), Fixed8ToDouble(C.GreenMult),
                Fixed8ToDouble(C.BlueMult));
        if (WithAlpha)
            S += Fmt(" a %.3f", Fixed8ToDouble(C.AlphaMult));
    } else {
        S = "no mult";
    }
    if (C.HasAdd) {
        S += Fmt(", add r %+d g %+d b %+d", C.RedAdd, C.GreenAdd, C.BlueAdd);
        if (WithAlpha)
            S += Fmt(" a %+d", C.AlphaAdd);
    } else {
        S += ", no add";
    }
    return S;
}

const FlagNames ClipEventNames = {
    {ClipEvent::Load, "Load"}, {ClipEvent::EnterFrame, "EnterFrame"}, {ClipEvent::Unload, "Unload"},
    {ClipEvent::MouseMove, "MouseMove"}, {ClipEvent::MouseDown, "MouseDown"}, {ClipEvent::MouseUp, "MouseUp"},
    {ClipEvent::KeyDown, "KeyDown"}, {ClipEvent::KeyUp, "KeyUp"}, {ClipEvent::Data, "Data"},
    {ClipEvent::Initialize, "Initialize"}, {ClipEvent::Press, "Press"}, {ClipEvent::Release, "Release"},
    {ClipEvent::ReleaseOutside, "ReleaseOutside"}, {ClipEvent::RollOver, "RollOver"}, {ClipEvent::RollOut, "RollOut"},
    {ClipEvent::DragOver, "DragOver"}, {ClipEvent::DragOut, "DragOut"}, {ClipEvent::KeyPress, "KeyPress"},
    {ClipEvent::Construct, "Construct"},
};

const FlagNames EditFlagNames = {
    {EditFlag::HasText, "HasText"}, {EditFlag::WordWrap, "WordWrap"}, {EditFlag::Multiline, "Multiline"},
    {EditFlag::Password, "Password"}, {EditFlag::ReadOnly, "ReadOnly"}, {EditFlag::HasTextColor, "HasTextColor"},
    {EditFlag::HasMaxLength, "HasMaxLength"}, {EditFlag::HasFont, "HasFont"}, {EditFlag::HasFontClass, "HasFontClass"},
    {EditFlag::AutoSize, "AutoSize"}, {EditFlag::HasLayout, "HasLayout"}, {EditFlag::NoSelect, "NoSelect"},
    {EditFlag::Border, "Border"}, {EditFlag::WasStatic, "WasStatic"}, {EditFlag::Html, "HTML"},
    {EditFlag::UseOutlines, "UseOutlines"},
};

// The switch has no default, so any code not listed falls through to "unknown fill".
const char* FillTypeName(uint8_t Type)
{
    switch (Type) {
    case FillType::Solid: return "solid";
    case FillType::LinearGradient: return "linear gradient";
    case FillType::RadialGradient: return "radial gradient";
    case FillType::FocalGradient: return "focal gradient";
    case FillType::RepeatingBitmap: return "repeating bitmap";
    case FillType::ClippedBitmap: return "clipped bitmap";
    case FillType::NonSmoothedRepeatingBitmap: return "repeating bitmap (not smoothed)";
    case FillType::NonSmoothedClippedBitmap: return "clipped bitmap (not smoothed)";
    }
    return "unknown fill";
}

// An index past the list gives "?" instead of reading beyond it. For example, spread mode 3 with
// three names gives "?".
const char* Pick(unsigned Index, std::initializer_list<const char*> Names)
{
    return Index < Names.size() ? Names.begin()[Index] : "?";
}

// Collects the whole report in FOut. Each Line is indented by two spaces per level and ends with a
// newline, so a Level of 2 gives four spaces.
class Dumper {
public:
    // Moves the text out rather than copying it; DumpMovie calls it last.
    std::string Take() { return std::move(FOut); }

    void Line(int Level, const std::string& Text)
    {
        FOut.append(2 * static_cast<size_t>(Level), ' ');
        FOut += Text;
        FOut += '\n';
    }

    // Returns the frames the list shows.
    int Tags(const std::vector<TypedTag>& List, int Level)
    {
        // Frame counts the ShowFrame tags seen, and the caller compares that count with the
        // declared frame count.
        int Frame = 0;
        bool FrameStart = true;
        for (size_t I = 0; I < List.size(); ++I) {
            const TagValue& V = List[I].Value;
            // A frame heading goes before the first tag of each frame. An End tag does not open
            // one, so the End after the last ShowFrame adds no empty frame.
            if (FrameStart && !std::holds_alternative<EndTag>(V)) {
                bool Shown = false;
                // Looks ahead for a ShowFrame that closes this frame. For the list [PlaceObject2,
                // ShowFrame, DoAction, End] this prints "frame 1", then "frame 2 (no ShowFrame
                // follows)" before DoAction, and returns 1.
                for (size_t J = I; J < List.size() && !Shown; ++J)
                    Shown = std::holds_alternative<ShowFrame>(List[J].Value);
                Line(Level, Fmt("frame %d", Frame + 1) + (Shown ? "" : " (no ShowFrame follows)"));
                FrameStart = false;
            }
            Tag(List[I], Level);
            if (std::holds_alternative<ShowFrame>(V)) {
                ++Frame;
                FrameStart = true;
            }
        }
        return Frame;
    }

private:
    // The first line reads "@offset Name (code), N bytes", with ", long header" added when the
    // header was long. std::visit then calls the Details overload for the held type one level
    // deeper, so every TagValue alternative needs an overload for this to compile.
    void Tag(const TypedTag& T, int Level)
    {
        const uint16_t Code = CodeOf(T.Value);
        Line(Level, Fmt("@%zu %s (%u), ", T.Offset, TagName(Code).c_str(), Code) + Count(T.BodyLength, "byte") +
                        (T.LongHeader ? ", long header" : ""));
        std::visit([&](const auto& V) { Details(V, Level + 1); }, T.Value);
    }

    // Disassemble is given the level, and its lines are appended as returned rather than through
    // Line. Any bytes after the End action are only counted.
    void Actions(const ActionBlock& B, int Level)
    {
        if (B.Actions.empty())
            Line(Level, "no actions");
        for (const std::string& L : Disassemble(B.Actions, Level))
            FOut += L + '\n';
        if (!B.Trailing.empty())
            Line(Level, Count(B.Trailing.size(), "byte") + " after the End action");
    }

    void Fill(const FillStyle& F, int Level, const std::string& Lead, int ShapeVersion)
    {
        std::string S = Lead + FillTypeName(F.Type);
        if (F.Type == FillType::Solid) {
            // Colours carry alpha from shape version 3 on; below that, only the RGB part is
            // printed.
            S += " " + (ShapeVersion >= 3 ? ColorText(F.Color) : ColorText(Rgb{F.Color.R, F.Color.G, F.Color.B}));
        } else if (IsBitmapFill(F.Type)) {
            S += Fmt(", bitmap %u", F.BitmapId);
        } else if (IsGradientFill(F.Type)) {
            S += ", " + Count(F.Grad.Records.size(), "stop") + ":";
            for (const GradRecord& G : F.Grad.Records)
                S += " " + (ShapeVersion >= 3 ? ColorText(G.Color) : ColorText(Rgb{G.Color.R, G.Color.G, G.Color.B})) +
                     Fmt("@%u", G.Ratio);
            // A spread mode of 0 (pad) and interpolation mode 0 print nothing; any nonzero
            // interpolation mode is shown as linear RGB.
            if (F.Grad.SpreadMode)
                S += Fmt(", spread %s", Pick(F.Grad.SpreadMode, {"pad", "reflect", "repeat"}));
            if (F.Grad.InterpolationMode)
                S += ", linear RGB";
            if (F.Type == FillType::FocalGradient)
                S += Fmt(", focal point %.3f", Fixed8ToDouble(F.Grad.FocalPoint));
        }
        Line(Level, S);
        // Every fill that is not solid, unknown types included, gets its matrix on the next line.
        if (F.Type != FillType::Solid)
            Line(Level + 1, "matrix " + MatrixText(F.Transform));
    }

    void Styles(const StyleArrays& A, int Level, int ShapeVersion)
    {
        Line(Level, Fmt("fill styles %zu", A.Fills.size()));
        // Styles are numbered from 1, the way shape records refer to them.
        for (size_t I = 0; I < A.Fills.size(); ++I)
            Fill(A.Fills[I], Level + 1, Fmt("%zu: ", I + 1), ShapeVersion);
        Line(Level, Fmt("line styles %zu", A.Lines.size()));
        for (size_t I = 0; I < A.Lines.size(); ++I) {
            const LineStyle& L = A.Lines[I];
            std::string S = Fmt("%zu: width %s", I + 1, TwipsPx(L.Width).c_str());
            // A line with a fill of its own shows that fill below instead of a colour.
            if (!L.HasFill)
                S += " " + (ShapeVersion >= 3 ? ColorText(L.Color) : ColorText(Rgb{L.Color.R, L.Color.G, L.Color.B}));
            if (ShapeVersion == 4) {
                static const std::initializer_list<const char*> Caps = {"round", "none", "square"};
                S += Fmt(", caps %s/%s, join %s", Pick(L.StartCap, Caps), Pick(L.EndCap, Caps),
                         Pick(L.Join, {"round", "bevel", "miter"}));
                // Join 2 is miter, and the limit is 8.8 fixed point: 768 prints as 3.00.
                if (L.Join == 2)
                    S += Fmt(" (limit %.2f)", L.MiterLimit / 256.0);
                // The four booleans are packed into bits 1, 2, 4 and 8 only so that AllFlags can
                // print the clear ones with "!".
                S += ", " + AllFlags((L.NoHScale ? 1u : 0u) | (L.NoVScale ? 2u : 0u) | (L.PixelHinting ? 4u : 0u) |
                                         (L.NoClose ? 8u : 0u),
                                     {{1, "NoHScale"}, {2, "NoVScale"}, {4, "PixelHinting"}, {8, "NoClose"}});
            }
            Line(Level + 1, S);
            if (L.HasFill)
                Fill(L.Fill, Level + 2, "fill ", ShapeVersion);
        }
    }

    void Records(const std::vector<ShapeRecord>& Records, int Level, int ShapeVersion)
    {
        // Every record that is not an edge counts as a style change, including one that only
        // moves. Moves are counted among those by HasMove, and NewStyles counts the style arrays
        // rather than the records.
        size_t Changes = 0, Moves = 0, Lines = 0, Curves = 0, NewStyles = 0;
        for (const ShapeRecord& R : Records) {
            if (R.Type == ShapeRecord::StraightEdge)
                ++Lines;
            else if (R.Type == ShapeRecord::CurvedEdge)
                ++Curves;
            else {
                ++Changes;
                Moves += R.HasMove;
                NewStyles += R.NewStyles.size();
            }
        }
        Line(Level, Fmt("records %zu: ", Records.size()) + Count(Moves, "move") + ", " + Count(Lines, "line") + ", " +
                        Count(Curves, "curve") + ", " + Count(Changes, "style change") +
                        Fmt(" (%zu with new styles)", NewStyles));
        // Each new style array is printed under the 1-based index of the record that carries it.
        for (size_t I = 0; I < Records.size(); ++I)
            for (const StyleArrays& A : Records[I].NewStyles) {
                Line(Level, Fmt("new styles at record %zu:", I + 1));
                Styles(A, Level + 1, ShapeVersion);
            }
    }

    // Only the parts that are present print; filter ids 0 to 7 are named, and higher ids show as
    // "?".
    void FiltersAndBlend(const std::optional<std::vector<Filter>>& Filters, const std::optional<uint8_t>& BlendMode, int L)
    {
        if (Filters) {
            std::string S = Fmt("filters %zu:", Filters->size());
            for (const Filter& F : *Filters)
                S += Fmt(" %s (", Pick(F.Id, {"drop shadow", "blur", "glow", "bevel", "gradient glow", "convolution",
                                              "colour matrix", "gradient bevel"})) +
                     Count(F.Data.size(), "byte") + ")";
            Line(L, S);
        }
        if (BlendMode)
            Line(L, Fmt("blend mode %u (%s)", *BlendMode,
                        Pick(*BlendMode, {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
                                          "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
                                          "hardlight"})));
    }

    // End and ShowFrame have no body, so their tag line is all they show.
    void Details(const EndTag&, int) {}
    void Details(const ShowFrame&, int) {}
    void Details(const SetBackgroundColor& T, int L) { Line(L, "colour " + ColorText(T.Color)); }
    void Details(const FileAttributes& T, int L)
    {
        Line(L, Fmt("flags 0x%08X: ", T.Flags) +
                    AllFlags(T.Flags, {{FileAttributes::UseDirectBlit, "UseDirectBlit"}, {FileAttributes::UseGpu, "UseGPU"},
                                       {FileAttributes::HasMetadata, "HasMetadata"},
                                       {FileAttributes::ActionScript3, "ActionScript3"},
                                       {FileAttributes::UseNetwork, "UseNetwork"}}));
    }
    void Details(const Metadata& T, int L) { Line(L, "xml " + Quote(T.Xml)); }
    void Details(const Protect& T, int L)
    {
        if (T.Password.empty()) {
            Line(L, "no password");
            return;
        }
        // Empty was handled above, so back() has a byte to read; one trailing NUL is dropped
        // before quoting.
        std::string P(T.Password.begin(), T.Password.end());
        if (P.back() == '\0')
            P.pop_back();
        Line(L, "password " + Quote(P));
    }
    void Details(const ScriptLimits& T, int L)
    {
        Line(L, Fmt("max recursion depth %u, script timeout %u s", T.MaxRecursionDepth, T.ScriptTimeoutSeconds));
    }
    void Details(const FrameLabel& T, int L)
    {
        Line(L, "name " + Quote(T.Name) + (T.NamedAnchor ? Fmt(", anchor flag %u", *T.NamedAnchor) : ""));
    }
    void Details(const DoAction& T, int L) { Actions(T.Actions, L); }
    void Details(const DoInitAction& T, int L)
    {
        Line(L, Fmt("sprite %u", T.SpriteId));
        Actions(T.Actions, L);
    }
    void Details(const ExportAssets& T, int L)
    {
        for (const auto& A : T.Assets)
            Line(L, Fmt("id %u as ", A.Id) + Quote(A.Name));
    }
    void Details(const RemoveObject& T, int L)
    {
        // Only version 1 carries a character id.
        Line(L, T.Version == 1 ? Fmt("depth %u, character %u", T.Depth, T.CharacterId) : Fmt("depth %u", T.Depth));
    }
    void Details(const PlaceObject& T, int L)
    {
        Line(L, Fmt("depth %u, character %u", T.Depth, T.CharacterId));
        Line(L, "matrix " + MatrixText(T.Transform));
        if (T.ColorTransform)
            Line(L, "colour transform " + CxFormText(*T.ColorTransform, false));
    }
    void Details(const PlaceObject2& T, int L)
    {
        std::string What;
        // A character id with the move flag replaces the object at the depth, an id without it
        // places a new one, and the move flag alone moves what is already there.
        if (T.CharacterId)
            What = Fmt(T.Move ? "replace by character %u" : "place character %u", *T.CharacterId);
        else
            What = T.Move ? "move" : "no character and no move flag";
        Line(L, Fmt("depth %u, ", T.Depth) + What);
        if (T.Name)
            Line(L, "name " + Quote(*T.Name));
        if (T.ClassName)
            Line(L, "class name " + Quote(*T.ClassName));
        if (T.Ratio)
            Line(L, Fmt("ratio %u", *T.Ratio));
        if (T.ClipDepth)
            Line(L, Fmt("clip depth %u", *T.ClipDepth));
        if (T.Transform)
            Line(L, "matrix " + MatrixText(*T.Transform));
        if (T.ColorTransform)
            Line(L, "colour transform " + CxFormText(*T.ColorTransform, true));
        FiltersAndBlend(T.Filters, T.BlendMode, L);
        if (T.BitmapCache)
            Line(L, Fmt("bitmap cache %u", *T.BitmapCache));
        if (T.HasImage)
            Line(L, "has image");
        if (T.Actions) {
            // AllEvents is the union of the events; each record then lists its own, with the key
            // code only when KeyPress is among them.
            Line(L, "clip actions for " + SetFlags(T.Actions->AllEvents, ClipEventNames));
            for (const ClipActionRecord& R : T.Actions->Records) {
                Line(L + 1, "on " + SetFlags(R.Events, ClipEventNames) +
                                (R.Events & ClipEvent::KeyPress ? Fmt(" (key %u)", R.KeyCode) : "") + ":");
                Actions(R.Actions, L + 2);
            }
        }
    }
    void Details(const DefineShape& T, int L)
    {
        Line(L, Fmt("id %u, bounds ", T.Id) + RectText(T.Bounds));
        // Only version 4 has edge bounds and these flags.
        if (T.Version == 4) {
            Line(L, "edge bounds " + RectText(T.EdgeBounds));
            Line(L, Fmt("flags 0x%02X: ", T.Flags4) +
                        AllFlags(T.Flags4, {{0x04, "UsesFillWindingRule"}, {0x02, "UsesNonScalingStrokes"},
                                            {0x01, "UsesScalingStrokes"}}));
        }
        Styles(T.Geometry.Styles, L, T.Version);
        Records(T.Geometry.Records, L, T.Version);
    }
    void Details(const DefineMorphShape& T, int L)
    {
        Line(L, Fmt("id %u, bounds ", T.Id) + RectText(T.StartBounds) + " to " + RectText(T.EndBounds));
        if (T.Version == 2) {
            Line(L, "edge bounds " + RectText(T.StartEdgeBounds) + " to " + RectText(T.EndEdgeBounds));
            Line(L, Fmt("flags 0x%02X: ", T.Flags2) +
                        AllFlags(T.Flags2, {{0x02, "UsesNonScalingStrokes"}, {0x01, "UsesScalingStrokes"}}));
        }
        // Splits each morph style into its start and end halves so Styles can print them as plain
        // arrays. Morph version 2 styles are printed as shape version 4 to show caps and joins,
        // and others as version 3 for RGBA.
        for (int End = 0; End < 2; ++End) {
            StyleArrays A;
            for (const MorphFillStyle& F : T.Styles.Fills)
                A.Fills.push_back(End ? F.End : F.Start);
            for (const MorphLineStyle& Ln : T.Styles.Lines)
                A.Lines.push_back(End ? Ln.End : Ln.Start);
            Line(L, End ? "end:" : "start:");
            Styles(A, L + 1, T.Version == 2 ? 4 : 3);
            Records(End ? T.EndEdges.Records : T.StartEdges.Records, L + 1, 3);
        }
    }
    // The kind of embedded image, with its size when the data shows it: "JPEG 32 x 16 px".
    static std::string ImageText(const std::vector<uint8_t>& D)
    {
        // Big-endian readers: Be32 combines two Be16 reads.
        const auto Be16 = [&D](size_t At) { return unsigned(D[At]) << 8 | D[At + 1]; };
        const auto Be32 = [&Be16](size_t At) { return Be16(At) << 16 | Be16(At + 2); };
        if (D.size() >= 4 && D[0] == 0x89 && D[1] == 'P' && D[2] == 'N' && D[3] == 'G')
            return D.size() >= 24 ? Fmt("PNG %u x %u px", Be32(16), Be32(20)) : "PNG";
        if (D.size() >= 3 && D[0] == 'G' && D[1] == 'I' && D[2] == 'F')
            return D.size() >= 10 ? Fmt("GIF %u x %u px", D[6] | unsigned(D[7]) << 8, D[8] | unsigned(D[9]) << 8) : "GIF";
        // Anything else must start with 0xFF to be walked as JPEG markers.
        if (D.size() < 2 || D[0] != 0xFF)
            return "unrecognised";
        // JPEG markers up to the first start of frame; stand-alone markers (such as the end and
        // start markers that SWF files often put first) have no length.
        for (size_t At = 0; At + 4 <= D.size() && D[At] == 0xFF;) {
            const uint8_t Marker = D[At + 1];
            if (Marker == 0xFF) {  // fill byte
                ++At;
                continue;
            }
            // SOI, EOI, TEM and the RST markers stand alone, so only their two marker bytes are
            // skipped.
            if (Marker == 0xD8 || Marker == 0xD9 || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7)) {
                At += 2;
                continue;
            }
            // C4, C8 and CC are not frame headers in the JPEG standard. The other C0 to CF markers
            // hold the height at At + 5 and the width at At + 7, so for FF C0 00 11 08 00 10 00 20
            // at At = 2 the result is "JPEG 32 x 16 px".
            if (Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC)
                return At + 9 <= D.size() ? Fmt("JPEG %u x %u px", Be16(At + 7), Be16(At + 5)) : "JPEG";
            // A segment length counts its own two bytes but not the marker, hence the extra 2.
            At += 2 + Be16(At + 2);
        }
        return "JPEG";
    }
    void Details(const DefineBits& T, int L)
    {
        Line(L, Fmt("id %u, ", T.Id) + Count(T.JpegData.size(), "byte") + " of " + ImageText(T.JpegData) +
                    " data (tables from JPEGTables)");
    }
    void Details(const JpegTables& T, int L) { Line(L, Count(T.Data.size(), "byte")); }
    void Details(const DefineBitsJpeg& T, int L)
    {
        std::string S = Fmt("id %u, ", T.Id) + Count(T.ImageData.size(), "byte") + " of " + ImageText(T.ImageData) + " data";
        if (T.Version == 3)
            S += ", " + Count(T.AlphaData.size(), "byte") + " of zlib alpha";
        Line(L, S);
    }
    void Details(const DefineBitsLossless& T, int L)
    {
        std::string Format;
        switch (T.Format) {
        // The table size is stored as one less than the count, so 255 means 256 colours.
        case 3: Format = "colour-mapped, " + Count(T.ColorTableSize + 1u, "colour"); break;
        case 4: Format = "15-bit RGB"; break;
        case 5: Format = T.Version == 2 ? "32-bit ARGB" : "32-bit RGB"; break;
        default: Format = "unknown"; break;
        }
        Line(L, Fmt("id %u, format %u (%s), %u x %u px, ", T.Id, T.Format, Format.c_str(), T.Width, T.Height) +
                    Count(T.ZlibData.size(), "byte") + " of zlib data");
        // Decoding the pixels checks the zlib data. A SwfError or a failed allocation is reported
        // in the text, and any other exception propagates.
        try {
            DecodeLosslessPixels(T);
            Line(L, "pixels ok");
        } catch (const SwfError& E) {
            Line(L, "pixels damaged: " + E.Reason());
        } catch (const std::bad_alloc&) {
            Line(L, "pixels too large to check");
        }
    }
    void Details(const DefineFont& T, int L) { Line(L, Fmt("id %u, ", T.Id) + Count(T.Glyphs.size(), "glyph")); }
    static std::string Codes(const std::vector<uint16_t>& Codes)
    {
        std::string S = "codes (hex)";
        for (const uint16_t C : Codes)
            S += Fmt(" %X", C);
        return S;
    }
    void Details(const DefineFont2& T, int L)
    {
        Line(L, Fmt("id %u, name ", T.Id) + Quote(T.Name) + ", " + Count(T.Glyphs.size(), "glyph") +
                    Fmt(", language %u", T.Language));
        Line(L, Fmt("flags 0x%02X: ", T.Flags) +
                    AllFlags(T.Flags, {{FontFlag::HasLayout, "HasLayout"}, {FontFlag::ShiftJis, "ShiftJIS"},
                                       {FontFlag::SmallText, "SmallText"}, {FontFlag::Ansi, "ANSI"},
                                       {FontFlag::WideOffsets, "WideOffsets"}, {FontFlag::WideCodes, "WideCodes"},
                                       {FontFlag::Italic, "Italic"}, {FontFlag::Bold, "Bold"}}));
        if (!T.Codes.empty())
            Line(L, Codes(T.Codes));
        if (T.Layout)
            Line(L, Fmt("layout ascent %u, descent %u, leading %d, ", T.Layout->Ascent, T.Layout->Descent,
                        T.Layout->Leading) +
                        Count(T.Layout->Kerning.size(), "kerning pair"));
    }
    void Details(const DefineFontInfo& T, int L)
    {
        Line(L, Fmt("font %u, name ", T.FontId) + Quote(T.Name) + ", " + Count(T.Codes.size(), "code") +
                    (T.Version == 2 ? Fmt(", language %u", T.Language) : ""));
        Line(L, Fmt("flags 0x%02X: ", T.Flags) +
                    AllFlags(T.Flags, {{0x20, "SmallText"}, {0x10, "ShiftJIS"}, {0x08, "ANSI"}, {0x04, "Italic"},
                                       {0x02, "Bold"}, {0x01, "WideCodes"}}));
        if (!T.Codes.empty())
            Line(L, Codes(T.Codes));
    }
    void Details(const DefineFontName& T, int L)
    {
        Line(L, Fmt("font %u, name ", T.FontId) + Quote(T.Name) + ", copyright " + Quote(T.Copyright));
    }
    void Details(const DefineFontAlignZones& T, int L)
    {
        // The hint is the top two bits, and the value 3 prints as "?".
        Line(L, Fmt("font %u, hint %s, ", T.FontId, Pick(T.Hints >> 6, {"thin", "medium", "thick"})) +
                    Count(T.Zones.size(), "zone record"));
    }
    void Details(const CsmTextSettings& T, int L)
    {
        // The renderer is the top two bits and grid fit is bits 3 to 5.
        Line(L, Fmt("text %u, renderer %s, grid fit %s, thickness %.3f, sharpness %.3f", T.TextId,
                    Pick(T.Flags >> 6, {"normal", "advanced"}), Pick(T.Flags >> 3 & 7, {"none", "pixel", "subpixel"}),
                    T.Thickness, T.Sharpness));
    }
    void Details(const DefineText& T, int L)
    {
        Line(L, Fmt("id %u, bounds ", T.Id) + RectText(T.Bounds));
        Line(L, "matrix " + MatrixText(T.Transform));
        for (size_t I = 0; I < T.Records.size(); ++I) {
            const TextRecord& R = T.Records[I];
            std::string S = Fmt("record %zu:", I + 1);
            if (R.FontId)
                S += Fmt(" font %u, height %s,", *R.FontId, TwipsPx(R.Height).c_str());
            // Text colours carry alpha only in version 2.
            if (R.Color)
                S += " " + (T.Version == 2 ? ColorText(*R.Color) : ColorText(Rgb{R.Color->R, R.Color->G, R.Color->B})) + ",";
            if (R.XOffset)
                S += " x " + TwipsPx(*R.XOffset) + ",";
            if (R.YOffset)
                S += " y " + TwipsPx(*R.YOffset) + ",";
            S += " " + Count(R.Glyphs.size(), "glyph") + " (index:advance)";
            for (const GlyphEntry& G : R.Glyphs)
                S += Fmt(" %u:%d", G.Index, G.Advance);
            Line(L, S);
        }
    }
    void Details(const DefineEditText& T, int L)
    {
        Line(L, Fmt("id %u, bounds ", T.Id) + RectText(T.Bounds));
        Line(L, Fmt("flags 0x%04X: ", T.Flags) + AllFlags(T.Flags, EditFlagNames));
        // A font id takes precedence over a font class when both are present.
        if (T.FontId)
            Line(L, Fmt("font %u, height ", *T.FontId) + TwipsPx(T.FontHeight));
        else if (T.FontClass)
            Line(L, "font class " + Quote(*T.FontClass) + ", height " + TwipsPx(T.FontHeight));
        else
            Line(L, "no font");
        Line(L, T.TextColor ? "colour " + ColorText(*T.TextColor) : "no colour");
        Line(L, T.MaxLength ? Fmt("max length %u", *T.MaxLength) : "no max length");
        if (T.TextLayout) {
            const auto& Y = *T.TextLayout;
            Line(L, Fmt("layout align %s, left margin %u, right margin %u, indent %u, leading %d twips",
                        Pick(Y.Align, {"left", "right", "centre", "justify"}), Y.LeftMargin, Y.RightMargin, Y.Indent,
                        Y.Leading));
        } else {
            Line(L, "no layout");
        }
        Line(L, "variable " + Quote(T.VariableName));
        Line(L, T.InitialText ? "initial text " + Quote(*T.InitialText) : "no initial text");
    }
    void Details(const DefineSprite& T, int L)
    {
        Line(L, Fmt("id %u, ", T.Id) + Count(T.FrameCount, "frame"));
        // The sprite's own tag list is dumped through Tags at this level, and the frames it shows
        // are checked against FrameCount.
        const int Shown = Tags(T.Tags, L);
        if (Shown != T.FrameCount)
            Line(L, Fmt("sprite %u shows ", T.Id) + Count(Shown, "frame") + Fmt(" but declares %u", T.FrameCount));
    }
    void Details(const DefineButton& T, int L)
    {
        // Version 1 buttons have no flags; bit 1 is TrackAsMenu.
        Line(L, Fmt("id %u", T.Id) + (T.Version == 2 && T.Flags ? Fmt(", flags 0x%02X", T.Flags) + (T.Flags & 1 ? " (TrackAsMenu)" : "") : ""));
        Line(L, Fmt("records %zu", T.Records.size()));
        for (const ButtonRecord& R : T.Records) {
            // The mask 0xCF leaves out bits 0x10 and 0x20, which are not among the named states.
            Line(L + 1, Fmt("depth %u, character %u, states ", R.Depth, R.CharacterId) +
                            SetFlags(R.Flags & 0xCF, {{ButtonState::Up, "up"}, {ButtonState::Over, "over"},
                                                      {ButtonState::Down, "down"}, {ButtonState::HitTest, "hit test"}}));
            Line(L + 2, "matrix " + MatrixText(R.Transform));
            if (T.Version == 2) {
                Line(L + 2, "colour transform " + CxFormText(R.ColorTransform, true));
                FiltersAndBlend(R.Filters, R.BlendMode, L + 2);
            }
        }
        // Version 1 has a single action block, run on release; version 2 has a list of condition
        // and action pairs.
        if (T.Version == 1) {
            Line(L, "on release:");
            Actions(T.Actions, L + 1);
            return;
        }
        for (const ButtonCondAction& A : T.CondActions) {
            // Only the nine named condition bits are looked at here, and the key code comes from
            // KeyCode. A pair with neither shows as "no transition".
            std::string On = A.Conditions & 0x01FF ? SetFlags(A.Conditions & 0x01FF, ButtonConditionNames) : "";
            if (A.KeyCode())
                On += (On.empty() ? "" : ", ") + Fmt("key %u", A.KeyCode());
            Line(L, "on " + (On.empty() ? std::string("no transition") : On) + ":");
            Actions(A.Actions, L + 1);
        }
    }
    void Details(const DefineButtonCxform& T, int L)
    {
        Line(L, Fmt("button %u, colour transform ", T.ButtonId) + CxFormText(T.ColorTransform, false));
    }
    void Details(const UnknownTag&, int L) { Line(L, "not decoded"); }

    std::string FOut;
};

}  // namespace

// Entry point: the header block, the warnings from parsing, the tag tree, and then the shown frame
// count against the one declared in the header.
std::string DumpMovie(const Movie& M)
{
    const SwfHeader& H = M.Header;
    Dumper D;
    D.Line(0, "header");
    D.Line(1, H.Compressed ? "signature CWS (zlib compressed)" : "signature FWS (uncompressed)");
    D.Line(1, Fmt("version %u, strings ", H.Version) + (StringsAreUtf8(H.Version) ? "UTF-8" : "in the system code page"));
    // For a compressed file, DataLength is the size after inflating; otherwise it is the size in
    // the file.
    D.Line(1, Fmt("file length %u declared, %zu %s", H.FileLength, H.DataLength,
                  H.Compressed ? "uncompressed" : "in the file"));
    D.Line(1, "stage " + RectText(H.FrameSize));
    // The frame rate is 8.8 fixed point: 0x1800 prints as 24.00 fps.
    D.Line(1, Fmt("frame rate %.2f fps (0x%04X)", H.FrameRate / 256.0, H.FrameRate));
    D.Line(1, Fmt("frame count %u", H.FrameCount));
    if (M.Warnings.empty()) {
        D.Line(0, "warnings: none");
    } else {
        D.Line(0, Fmt("warnings: %zu", M.Warnings.size()));
        for (const std::string& W : M.Warnings)
            D.Line(1, W);
    }
    D.Line(0, "tags");
    const int Shown = D.Tags(M.Tags, 1);
    D.Line(0, Count(Shown, "frame") + " shown" + (Shown != H.FrameCount ? Fmt(", header declares %u", H.FrameCount) : ""));
    return D.Take();
}

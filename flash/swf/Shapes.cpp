/*
 * Reads and writes the shape structures: fill and line styles, style arrays, shape records, and
 * the paired start and end styles of morph shapes. ShapeVersion selects the layout. Version 3 and
 * up store RGBA instead of RGB, 2 and up allow the extended fill count, and 4 and up use the
 * flag-bearing line style. Style indices in the records are bit fields whose widths come from the
 * latest style arrays, so readers and writers carry FillBits and LineBits through the records and
 * change them at each record with new styles. Decoded widths are kept in StyleArrays, and the
 * writers reuse them through ChooseBits when they still fit; otherwise they write the smallest
 * width that does.
 */
#include "Shapes.h"

#include <algorithm>

namespace swf {

namespace {

Rgba ReadColor(Reader& R, int ShapeVersion)
{
    // Versions below 3 store RGB, which is given full alpha.
    if (ShapeVersion >= 3)
        return ReadRgba(R);
    const Rgb C = ReadRgb(R);
    return Rgba{C.R, C.G, C.B, 255};
}

void WriteColor(Writer& W, const Rgba& C, int ShapeVersion)
{
    if (ShapeVersion >= 3)
        WriteRgba(W, C);
    else
        WriteRgb(W, Rgb{C.R, C.G, C.B});
}

// The flags of LINESTYLE2 and MORPHLINESTYLE2 (caps, join, fill flag, scaling, hinting, closing)
// and the miter limit of a miter join.
void ReadLineFlags(Reader& R, LineStyle& L)
{
    // The flags make sixteen bits in all, so a UI16 miter limit that follows starts on a byte
    // boundary.
    L.StartCap = static_cast<uint8_t>(R.UB(2));
    L.Join = static_cast<uint8_t>(R.UB(2));
    L.HasFill = R.UB(1);
    L.NoHScale = R.UB(1);
    L.NoVScale = R.UB(1);
    L.PixelHinting = R.UB(1);
    L.Reserved = static_cast<uint8_t>(R.UB(5));
    L.NoClose = R.UB(1);
    L.EndCap = static_cast<uint8_t>(R.UB(2));
    // Only a miter join (2) carries the limit.
    if (L.Join == 2)
        L.MiterLimit = R.UI16();
}

void WriteLineFlags(Writer& W, const LineStyle& L, const char* What)
{
    // Checked up front so that the error names the style rather than a bit field.
    if (L.StartCap > 3 || L.Join > 3 || L.EndCap > 3 || L.Reserved > 31)
        throw SwfError(W.Size(), std::string(What) + " cap, join or reserved value out of range");
    W.UB(2, L.StartCap);
    W.UB(2, L.Join);
    W.UB(1, L.HasFill);
    W.UB(1, L.NoHScale);
    W.UB(1, L.NoVScale);
    W.UB(1, L.PixelHinting);
    W.UB(5, L.Reserved);
    W.UB(1, L.NoClose);
    W.UB(2, L.EndCap);
    if (L.Join == 2)
        W.UI16(L.MiterLimit);
}

LineStyle ReadLineStyle(Reader& R, int ShapeVersion)
{
    LineStyle L;
    L.Width = R.UI16();
    // Before version 4 a line is just a width and a colour.
    if (ShapeVersion < 4) {
        L.Color = ReadColor(R, ShapeVersion);
        return L;
    }
    ReadLineFlags(R, L);
    // A version 4 line has either a fill style or an RGBA colour, chosen by its fill flag.
    if (L.HasFill)
        L.Fill = ReadFillStyle(R, ShapeVersion);
    else
        L.Color = ReadRgba(R);
    return L;
}

void WriteLineStyle(Writer& W, const LineStyle& L, int ShapeVersion)
{
    W.UI16(L.Width);
    if (ShapeVersion < 4) {
        WriteColor(W, L.Color, ShapeVersion);
        return;
    }
    WriteLineFlags(W, L, "line style");
    if (L.HasFill)
        WriteFillStyle(W, L.Fill, ShapeVersion);
    else
        WriteRgba(W, L.Color);
}

// Style count: UI8, or 0xFF then UI16 where the version has the escape.
size_t ReadCount(Reader& R, bool CanExtend, bool& Extended)
{
    size_t N = R.UI8();
    // The escape exists only where CanExtend holds; elsewhere 0xFF is a plain count of 255.
    // Extended records which form was read.
    Extended = CanExtend && N == 0xFF;
    if (Extended)
        N = R.UI16();
    return N;
}

void WriteCount(Writer& W, size_t N, bool CanExtend, bool Extended, const char* What)
{
    // The escape is written when the count was read with it, or when N cannot be written plainly,
    // since a plain 0xFF would read back as the escape. Example: 300 fills write FF 2C 01.
    if (CanExtend && (Extended || N >= 0xFF)) {
        if (N > 0xFFFF)
            throw SwfError(W.Size(), std::string("too many ") + What + " (" + std::to_string(N) + ")");
        W.UI8(0xFF);
        W.UI16(static_cast<uint16_t>(N));
    } else {
        if (N > 0xFF)
            throw SwfError(W.Size(), std::string("too many ") + What + " for this shape version (" + std::to_string(N) + ")");
        W.UI8(static_cast<uint8_t>(N));
    }
}

void ReadStyleArrays(Reader& R, StyleArrays& S, int ShapeVersion)
{
    // Style arrays start byte-aligned, after any bit fields before them.
    R.Align();
    size_t N = ReadCount(R, ShapeVersion >= 2, S.FillCountExtended);
    for (size_t I = 0; I < N; ++I)
        S.Fills.push_back(ReadFillStyle(R, ShapeVersion));
    // Line counts take the escape in every version.
    N = ReadCount(R, true, S.LineCountExtended);
    for (size_t I = 0; I < N; ++I)
        S.Lines.push_back(ReadLineStyle(R, ShapeVersion));
}

void WriteStyleArrays(Writer& W, const StyleArrays& S, int ShapeVersion)
{
    W.Flush();
    WriteCount(W, S.Fills.size(), ShapeVersion >= 2, S.FillCountExtended, "fill styles");
    for (const FillStyle& F : S.Fills)
        WriteFillStyle(W, F, ShapeVersion);
    WriteCount(W, S.Lines.size(), true, S.LineCountExtended, "line styles");
    for (const LineStyle& L : S.Lines)
        WriteLineStyle(W, L, ShapeVersion);
}

// Records up to and including the end record; FillBits and LineBits are the current index widths.
void ReadRecords(Reader& R, Shape& S, unsigned FillBits, unsigned LineBits, int ShapeVersion)
{
    for (;;) {
        ShapeRecord E;
        // A first bit of 0 is a style change, or the end record when the five flag bits are all
        // zero.
        if (R.UB(1) == 0) {
            // From high to low, the flags are new styles, line, fill 1, fill 0 and move.
            const uint32_t Flags = R.UB(5);
            if (Flags == 0)
                break;
            E.Type = ShapeRecord::StyleChange;
            E.HasMove = Flags & 0x01;
            E.HasFill0 = Flags & 0x02;
            E.HasFill1 = Flags & 0x04;
            E.HasLine = Flags & 0x08;
            if (E.HasMove) {
                // Move deltas have their own 5-bit width, which Bits keeps for rewriting.
                const unsigned N = R.UB(5);
                E.Bits = static_cast<int8_t>(N);
                E.X = R.SB(N);
                E.Y = R.SB(N);
            }
            if (E.HasFill0)
                E.Fill0 = R.UB(FillBits);
            if (E.HasFill1)
                E.Fill1 = R.UB(FillBits);
            if (E.HasLine)
                E.Line = R.UB(LineBits);
            // New styles replace the index widths for every later record. This record's own
            // indices were already read with the old widths above.
            if (Flags & 0x10) {
                StyleArrays& A = E.NewStyles.emplace_back();
                ReadStyleArrays(R, A, ShapeVersion);
                FillBits = R.UB(4);
                LineBits = R.UB(4);
                A.FillBits = static_cast<int>(FillBits);
                A.LineBits = static_cast<int>(LineBits);
            }
        } else if (R.UB(1) == 1) {
            E.Type = ShapeRecord::StraightEdge;
            // The 4-bit field stores the width less 2, so widths run from 2 to 17.
            const unsigned N = R.UB(4) + 2;
            E.Bits = static_cast<int8_t>(N);
            // General lines carry both deltas; otherwise one more bit picks vertical (Y only) or
            // horizontal (X only).
            if (R.UB(1)) {
                E.LineForm = ShapeRecord::General;
                E.X = R.SB(N);
                E.Y = R.SB(N);
            } else if (R.UB(1)) {
                E.LineForm = ShapeRecord::Vertical;
                E.Y = R.SB(N);
            } else {
                E.LineForm = ShapeRecord::Horizontal;
                E.X = R.SB(N);
            }
        } else {
            E.Type = ShapeRecord::CurvedEdge;
            const unsigned N = R.UB(4) + 2;
            E.Bits = static_cast<int8_t>(N);
            E.X = R.SB(N);
            E.Y = R.SB(N);
            E.AnchorX = R.SB(N);
            E.AnchorY = R.SB(N);
        }
        S.Records.push_back(std::move(E));
    }
    // The end record may stop mid-byte, so whatever follows starts at the next byte.
    R.Align();
}

// Largest style index read with the widths in force from record From on: up to and including the
// next record with new styles (its own indices come before its new arrays).
void MaxIndices(const std::vector<ShapeRecord>& Records, size_t From, uint32_t& MaxFill, uint32_t& MaxLine)
{
    // Stops after the first record with new styles, because the records after it use widths chosen
    // for those styles.
    for (size_t I = From; I < Records.size(); ++I) {
        const ShapeRecord& E = Records[I];
        if (E.Type != ShapeRecord::StyleChange)
            continue;
        if (E.HasFill0)
            MaxFill = std::max(MaxFill, E.Fill0);
        if (E.HasFill1)
            MaxFill = std::max(MaxFill, E.Fill1);
        if (E.HasLine)
            MaxLine = std::max(MaxLine, E.Line);
        if (!E.NewStyles.empty())
            return;
    }
}

// Chooses and writes the index widths that follow a set of style arrays; the widths must fit the
// array sizes and every index used up to the next set.
void WriteIndexBits(Writer& W, const StyleArrays& A, const std::vector<ShapeRecord>& Records, size_t From,
                    unsigned& FillBits, unsigned& LineBits)
{
    // Starting from the array sizes makes the width cover an index equal to the array size even if
    // no record uses it; 3 fills need UnsignedBits(3) = 2 bits.
    uint32_t MaxFill = static_cast<uint32_t>(A.Fills.size()), MaxLine = static_cast<uint32_t>(A.Lines.size());
    MaxIndices(Records, From, MaxFill, MaxLine);
    // Each width has a 4-bit field, so 15 is the widest.
    FillBits = ChooseBits(W, A.FillBits, UnsignedBits(MaxFill), 15, "fill style index");
    LineBits = ChooseBits(W, A.LineBits, UnsignedBits(MaxLine), 15, "line style index");
    W.UB(4, FillBits);
    W.UB(4, LineBits);
}

void WriteRecords(Writer& W, const Shape& S, unsigned FillBits, unsigned LineBits, int ShapeVersion)
{
    for (size_t I = 0; I < S.Records.size(); ++I) {
        const ShapeRecord& E = S.Records[I];
        switch (E.Type) {
        case ShapeRecord::StyleChange: {
            if (E.NewStyles.size() > 1)
                throw SwfError(W.Size(), "style change record with more than one set of new styles");
            const bool New = !E.NewStyles.empty();
            // A style change with no flags would write five zero bits, which ReadRecords takes as
            // the end record.
            if (!New && !E.HasMove && !E.HasFill0 && !E.HasFill1 && !E.HasLine)
                throw SwfError(W.Size(), "empty style change record (it would read as the end of the shape)");
            // The flag bits follow the order ReadRecords decodes: type bit, then new styles, line,
            // fill 1, fill 0 and move.
            W.UB(1, 0);
            W.UB(1, New);
            W.UB(1, E.HasLine);
            W.UB(1, E.HasFill1);
            W.UB(1, E.HasFill0);
            W.UB(1, E.HasMove);
            if (E.HasMove) {
                // The move width has a 5-bit field, so 31 bits at most.
                const unsigned N = ChooseBits(W, E.Bits, SignedBits({E.X, E.Y}), 31, "move");
                W.UB(5, N);
                W.SB(N, E.X);
                W.SB(N, E.Y);
            }
            if (E.HasFill0)
                W.UB(FillBits, E.Fill0);
            if (E.HasFill1)
                W.UB(FillBits, E.Fill1);
            if (E.HasLine)
                W.UB(LineBits, E.Line);
            if (New) {
                WriteStyleArrays(W, E.NewStyles[0], ShapeVersion);
                // Widths for the following records are chosen here. They replace FillBits and
                // LineBits for the rest of the loop, starting at I + 1.
                WriteIndexBits(W, E.NewStyles[0], S.Records, I + 1, FillBits, LineBits);
            }
            break;
        }
        case ShapeRecord::StraightEdge: {
            ShapeRecord::Form F = E.LineForm;
            // An Auto form, or a vertical or horizontal form whose other delta is nonzero, is
            // recomputed from the deltas. Both nonzero gives General, X zero gives Vertical, and
            // otherwise Horizontal; 0,0 becomes Vertical.
            if (F == ShapeRecord::Auto || (F == ShapeRecord::Vertical && E.X != 0) ||
                (F == ShapeRecord::Horizontal && E.Y != 0))
                F = E.X != 0 && E.Y != 0 ? ShapeRecord::General : E.X == 0 ? ShapeRecord::Vertical : ShapeRecord::Horizontal;
            // At least 2 bits, the smallest width the stored field (width less 2) can express.
            const unsigned Min = std::max(2u, SignedBits({E.X, E.Y}));
            const unsigned N = ChooseBits(W, E.Bits, Min, 17, "straight edge");
            W.UB(1, 1);
            W.UB(1, 1);
            W.UB(4, N - 2);
            W.UB(1, F == ShapeRecord::General);
            if (F == ShapeRecord::General) {
                W.SB(N, E.X);
                W.SB(N, E.Y);
            } else {
                W.UB(1, F == ShapeRecord::Vertical);
                W.SB(N, F == ShapeRecord::Vertical ? E.Y : E.X);
            }
            break;
        }
        case ShapeRecord::CurvedEdge: {
            const unsigned Min = std::max(2u, SignedBits({E.X, E.Y, E.AnchorX, E.AnchorY}));
            const unsigned N = ChooseBits(W, E.Bits, Min, 17, "curved edge");
            W.UB(1, 1);
            W.UB(1, 0);
            W.UB(4, N - 2);
            W.SB(N, E.X);
            W.SB(N, E.Y);
            W.SB(N, E.AnchorX);
            W.SB(N, E.AnchorY);
            break;
        }
        }
    }
    // Six zero bits: the type bit and five clear flags.
    W.UB(6, 0);  // end record
    W.Flush();
}

// MORPHFILLSTYLE: the type once, then each part in start then end form. The gradient's count byte
// holds the spread and interpolation modes in its high bits, as GRADIENT does.
MorphFillStyle ReadMorphFill(Reader& R)
{
    MorphFillStyle M;
    FillStyle &S = M.Start, &E = M.End;
    const size_t At = R.Offset();
    // The type is stored once and shared by both ends.
    S.Type = E.Type = R.UI8();
    if (S.Type == FillType::Solid) {
        S.Color = ReadRgba(R);
        E.Color = ReadRgba(R);
    } else if (IsGradientFill(S.Type)) {
        S.Transform = ReadMatrix(R);
        E.Transform = ReadMatrix(R);
        // Spread, interpolation and stop count share one byte and are the same at both ends. The
        // stops follow as start and end pairs, always in RGBA.
        S.Grad.SpreadMode = E.Grad.SpreadMode = static_cast<uint8_t>(R.UB(2));
        S.Grad.InterpolationMode = E.Grad.InterpolationMode = static_cast<uint8_t>(R.UB(2));
        const unsigned N = R.UB(4);
        for (unsigned I = 0; I < N; ++I) {
            GradRecord& A = S.Grad.Records.emplace_back();
            A.Ratio = R.UI8();
            A.Color = ReadRgba(R);
            GradRecord& B = E.Grad.Records.emplace_back();
            B.Ratio = R.UI8();
            B.Color = ReadRgba(R);
        }
        if (S.Type == FillType::FocalGradient) {
            S.Grad.FocalPoint = R.Fixed8();
            E.Grad.FocalPoint = R.Fixed8();
        }
    } else if (IsBitmapFill(S.Type)) {
        S.BitmapId = E.BitmapId = R.UI16();
        S.Transform = ReadMatrix(R);
        E.Transform = ReadMatrix(R);
    } else {
        throw SwfError(At, "unknown morph fill style type " + std::to_string(S.Type));
    }
    return M;
}

void WriteMorphFill(Writer& W, const MorphFillStyle& M)
{
    const FillStyle &S = M.Start, &E = M.End;
    W.Flush();
    W.UI8(S.Type);
    if (S.Type == FillType::Solid) {
        WriteRgba(W, S.Color);
        WriteRgba(W, E.Color);
    } else if (IsGradientFill(S.Type)) {
        if (S.Grad.Records.size() > 15 || S.Grad.SpreadMode > 3 || S.Grad.InterpolationMode > 3)
            throw SwfError(W.Size(), "morph gradient with more than 15 stops or a bad spread/interpolation mode");
        // Start and end stops are written in pairs, so their counts must match.
        if (E.Grad.Records.size() != S.Grad.Records.size())
            throw SwfError(W.Size(), "morph gradient with different stop counts at its start and end");
        WriteMatrix(W, S.Transform);
        WriteMatrix(W, E.Transform);
        W.UB(2, S.Grad.SpreadMode);
        W.UB(2, S.Grad.InterpolationMode);
        W.UB(4, static_cast<uint32_t>(S.Grad.Records.size()));
        for (size_t I = 0; I < S.Grad.Records.size(); ++I) {
            W.UI8(S.Grad.Records[I].Ratio);
            WriteRgba(W, S.Grad.Records[I].Color);
            W.UI8(E.Grad.Records[I].Ratio);
            WriteRgba(W, E.Grad.Records[I].Color);
        }
        if (S.Type == FillType::FocalGradient) {
            W.Fixed8(S.Grad.FocalPoint);
            W.Fixed8(E.Grad.FocalPoint);
        }
    } else if (IsBitmapFill(S.Type)) {
        W.UI16(S.BitmapId);
        WriteMatrix(W, S.Transform);
        WriteMatrix(W, E.Transform);
    } else {
        throw SwfError(W.Size(), "unknown morph fill style type " + std::to_string(S.Type));
    }
}

// MORPHLINESTYLE (version 1) and MORPHLINESTYLE2: widths, then colours or (2) flags and a fill.
MorphLineStyle ReadMorphLine(Reader& R, int MorphVersion)
{
    MorphLineStyle M;
    LineStyle &S = M.Start, &E = M.End;
    S.Width = R.UI16();
    E.Width = R.UI16();
    if (MorphVersion >= 2) {
        // MORPHLINESTYLE2 stores one set of flags for both ends, so the end style copies the
        // start's and then gets its own width back.
        ReadLineFlags(R, S);
        const uint16_t EndWidth = E.Width;
        E = S;
        E.Width = EndWidth;
        if (S.HasFill) {
            MorphFillStyle F = ReadMorphFill(R);
            S.Fill = std::move(F.Start);
            E.Fill = std::move(F.End);
            return M;
        }
    }
    // In version 1, or version 2 without a fill, a start and an end RGBA colour follow.
    S.Color = ReadRgba(R);
    E.Color = ReadRgba(R);
    return M;
}

void WriteMorphLine(Writer& W, const MorphLineStyle& M, int MorphVersion)
{
    const LineStyle &S = M.Start, &E = M.End;
    W.UI16(S.Width);
    W.UI16(E.Width);
    if (MorphVersion >= 2) {
        WriteLineFlags(W, S, "morph line style");
        if (S.HasFill) {
            // Only the start's flags are written, and they stand for both ends.
            WriteMorphFill(W, MorphFillStyle{S.Fill, E.Fill});
            return;
        }
    }
    WriteRgba(W, S.Color);
    WriteRgba(W, E.Color);
}

}  // namespace

ShapeRecord ShapeRecord::MoveTo(int32_t X, int32_t Y)
{
    ShapeRecord E;
    E.HasMove = true;
    E.X = X;
    E.Y = Y;
    return E;
}

ShapeRecord ShapeRecord::Styles(uint32_t Fill0, uint32_t Fill1, uint32_t Line)
{
    ShapeRecord E;
    E.HasFill0 = E.HasFill1 = E.HasLine = true;
    E.Fill0 = Fill0;
    E.Fill1 = Fill1;
    E.Line = Line;
    return E;
}

ShapeRecord ShapeRecord::LineTo(int32_t Dx, int32_t Dy)
{
    ShapeRecord E;
    E.Type = StraightEdge;
    E.X = Dx;
    E.Y = Dy;
    return E;
}

// The control delta goes in X and Y and the anchor delta in AnchorX and AnchorY, the order in
// which WriteRecords writes them.
ShapeRecord ShapeRecord::CurveTo(int32_t ControlDx, int32_t ControlDy, int32_t AnchorDx, int32_t AnchorDy)
{
    ShapeRecord E;
    E.Type = CurvedEdge;
    E.X = ControlDx;
    E.Y = ControlDy;
    E.AnchorX = AnchorDx;
    E.AnchorY = AnchorDy;
    return E;
}

FillStyle ReadFillStyle(Reader& R, int ShapeVersion)
{
    FillStyle F;
    const size_t At = R.Offset();
    F.Type = R.UI8();
    // Solid fills use the version's colour form; an unknown type throws at the type byte's offset.
    if (F.Type == FillType::Solid) {
        F.Color = ReadColor(R, ShapeVersion);
    } else if (IsGradientFill(F.Type)) {
        F.Transform = ReadMatrix(R);
        F.Grad.SpreadMode = static_cast<uint8_t>(R.UB(2));
        F.Grad.InterpolationMode = static_cast<uint8_t>(R.UB(2));
        // Up to 15 stops, from the low four bits of the byte that also holds the two modes.
        const unsigned N = R.UB(4);
        for (unsigned I = 0; I < N; ++I) {
            GradRecord G;
            G.Ratio = R.UI8();
            G.Color = ReadColor(R, ShapeVersion);
            F.Grad.Records.push_back(G);
        }
        // A focal gradient adds its 8.8 focal point after the stops.
        if (F.Type == FillType::FocalGradient)
            F.Grad.FocalPoint = R.Fixed8();
    } else if (IsBitmapFill(F.Type)) {
        F.BitmapId = R.UI16();
        F.Transform = ReadMatrix(R);
    } else {
        throw SwfError(At, "unknown fill style type " + std::to_string(F.Type));
    }
    return F;
}

void WriteFillStyle(Writer& W, const FillStyle& F, int ShapeVersion)
{
    W.Flush();
    W.UI8(F.Type);
    if (F.Type == FillType::Solid) {
        WriteColor(W, F.Color, ShapeVersion);
    } else if (IsGradientFill(F.Type)) {
        // The limits match the 4-bit count and the 2-bit mode fields.
        if (F.Grad.Records.size() > 15 || F.Grad.SpreadMode > 3 || F.Grad.InterpolationMode > 3)
            throw SwfError(W.Size(), "gradient with more than 15 stops or a bad spread/interpolation mode");
        WriteMatrix(W, F.Transform);
        W.UB(2, F.Grad.SpreadMode);
        W.UB(2, F.Grad.InterpolationMode);
        W.UB(4, static_cast<uint32_t>(F.Grad.Records.size()));
        for (const GradRecord& G : F.Grad.Records) {
            W.UI8(G.Ratio);
            WriteColor(W, G.Color, ShapeVersion);
        }
        if (F.Type == FillType::FocalGradient)
            W.Fixed8(F.Grad.FocalPoint);
    } else if (IsBitmapFill(F.Type)) {
        W.UI16(F.BitmapId);
        WriteMatrix(W, F.Transform);
    } else {
        throw SwfError(W.Size(), "unknown fill style type " + std::to_string(F.Type));
    }
}

void ReadMorphStyles(Reader& R, MorphStyles& S, int MorphVersion)
{
    R.Align();
    // Morph shapes always allow the extended fill count.
    size_t N = ReadCount(R, true, S.FillCountExtended);
    for (size_t I = 0; I < N; ++I)
        S.Fills.push_back(ReadMorphFill(R));
    N = ReadCount(R, true, S.LineCountExtended);
    for (size_t I = 0; I < N; ++I)
        S.Lines.push_back(ReadMorphLine(R, MorphVersion));
}

void WriteMorphStyles(Writer& W, const MorphStyles& S, int MorphVersion)
{
    W.Flush();
    WriteCount(W, S.Fills.size(), true, S.FillCountExtended, "morph fill styles");
    for (const MorphFillStyle& F : S.Fills)
        WriteMorphFill(W, F);
    WriteCount(W, S.Lines.size(), true, S.LineCountExtended, "morph line styles");
    for (const MorphLineStyle& L : S.Lines)
        WriteMorphLine(W, L, MorphVersion);
}

Shape ReadShapeWithStyle(Reader& R, int ShapeVersion)
{
    Shape S;
    ReadStyleArrays(R, S.Styles, ShapeVersion);
    // The index widths follow the arrays directly and are kept for WriteShapeWithStyle to reuse.
    const unsigned FillBits = R.UB(4), LineBits = R.UB(4);
    S.Styles.FillBits = static_cast<int>(FillBits);
    S.Styles.LineBits = static_cast<int>(LineBits);
    ReadRecords(R, S, FillBits, LineBits, ShapeVersion);
    return S;
}

void WriteShapeWithStyle(Writer& W, const Shape& S, int ShapeVersion)
{
    WriteStyleArrays(W, S.Styles, ShapeVersion);
    unsigned FillBits = 0, LineBits = 0;
    // Starting from record 0, the first widths must cover every index up to the first record with
    // new styles.
    WriteIndexBits(W, S.Styles, S.Records, 0, FillBits, LineBits);
    WriteRecords(W, S, FillBits, LineBits, ShapeVersion);
}

Shape ReadGlyphShape(Reader& R)
{
    Shape S;
    R.Align();
    // Glyphs have no style arrays, only the two widths, and are read as version 1.
    const unsigned FillBits = R.UB(4), LineBits = R.UB(4);
    S.Styles.FillBits = static_cast<int>(FillBits);
    S.Styles.LineBits = static_cast<int>(LineBits);
    ReadRecords(R, S, FillBits, LineBits, 1);
    return S;
}

void WriteGlyphShape(Writer& W, const Shape& S)
{
    W.Flush();
    // An empty array set lets WriteIndexBits size the widths from the records alone, while still
    // offering the decoded widths for reuse.
    StyleArrays None;
    None.FillBits = S.Styles.FillBits;
    None.LineBits = S.Styles.LineBits;
    unsigned FillBits = 0, LineBits = 0;
    WriteIndexBits(W, None, S.Records, 0, FillBits, LineBits);
    WriteRecords(W, S, FillBits, LineBits, 1);
}

}  // namespace swf

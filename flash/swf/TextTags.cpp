// Font and text tag decoders: DefineFont/2/3, DefineFontInfo/2, DefineFontName, DefineFontAlignZones,
// CSMTextSettings, DefineText/2, DefineEditText.
#include <algorithm>

#include "TagCodecs.h"

namespace swf {

namespace {

// Reads a one-byte length and then that many raw bytes. There is no terminator, so the string is
// at most 255 bytes long and may hold any byte value, including zero.
std::string LengthString(Reader& R)
{
    const auto B = R.Bytes(R.UI8());
    return {B.begin(), B.end()};
}

// Glyph shapes between consecutive offsets (relative to TableStart, a position in R's data).
std::vector<Shape> ReadGlyphs(Reader& R, const std::vector<uint64_t>& Offsets, uint64_t End, size_t TableStart)
{
    std::vector<Shape> Glyphs;
    for (size_t I = 0; I < Offsets.size(); ++I) {
        // Each glyph spans from its own offset to the next one, and the last glyph ends at End.
        // For example, offsets {4, 10} with End 16 give glyph 0 the bytes 4..10 and glyph 1 the
        // bytes 10..16.
        const uint64_t From = Offsets[I], To = I + 1 < Offsets.size() ? Offsets[I + 1] : End;
        // Glyphs must be stored back to back and in order. The reader has to sit exactly at
        // TableStart + From, so a gap, an overlap or a reordering fails here instead of being
        // skipped. The To < From test also stops the unsigned size below from wrapping.
        if (TableStart + From != R.Position() || To < From)
            R.Fail("glyph " + std::to_string(I) + " offset " + std::to_string(From) + " does not follow the previous glyph");
        // Each glyph is decoded from its own reader of exactly To - From bytes. This keeps one
        // shape from reading into the next.
        Reader G = R.Sub(static_cast<size_t>(To - From), "glyph " + std::to_string(I));
        Glyphs.push_back(ReadGlyphShape(G));
    }
    return Glyphs;
}

DefineFont ReadFont1(Reader& R)
{
    DefineFont F;
    F.Id = R.UI16();
    // A tag that holds only the id is accepted and gives a font with no glyphs.
    if (R.AtEnd())
        return F;
    // Glyph offsets are relative to the start of the offset table, which begins here.
    const size_t TableStart = R.Position();
    // The first offset also gives the table's size. The table has First / 2 UI16 entries, one per
    // glyph. For example, First = 6 means three offsets, and glyph 0 starts 6 bytes after
    // TableStart, right after the table.
    const uint16_t First = R.UI16();
    // A zero or odd size would leave no whole entry, or half of one.
    if (First % 2 != 0 || First == 0)
        R.Fail("DefineFont offset table size " + std::to_string(First) + " is not a positive even number");
    std::vector<uint64_t> Offsets{First};
    // The loop starts at 1 because entry 0 has already been read as First.
    for (size_t I = 1; I < First / 2u; ++I)
        Offsets.push_back(R.UI16());
    // There is no end offset for the last glyph, so it runs to the end of R's data.
    F.Glyphs = ReadGlyphs(R, Offsets, R.Size() - TableStart, TableStart);
    return F;
}

DefineFont2 ReadFont2(Reader& R, int Version)
{
    DefineFont2 F;
    F.Version = Version;
    F.Id = R.UI16();
    F.Flags = R.UI8();
    F.Language = R.UI8();
    F.Name = LengthString(R);
    // N sets the count of offsets, codes, advances and bounds read below.
    const unsigned N = R.UI16();
    // WideOffsets picks UI32 instead of UI16 for both the glyph offsets and the code table offset.
    const bool Wide = F.Flags & FontFlag::WideOffsets;
    const size_t TableStart = R.Position();
    std::vector<uint64_t> Offsets;
    for (unsigned I = 0; I < N; ++I)
        Offsets.push_back(Wide ? R.UI32() : R.UI16());
    const bool Layout = F.Flags & FontFlag::HasLayout;
    // With glyphs present, the code table offset is always there. With none, it is read only if
    // more bytes remain than the layout fields need. With layout those fields take 8 bytes
    // (ascent, descent, leading, kerning count). For example, N = 0, layout set and 10 bytes left
    // means the 2-byte offset is present.
    F.HasCodeTableOffset = N > 0 || R.Remaining() > (Layout ? 8u : 0u);
    // When there is no stored offset, the current relative position stands in. ReadGlyphs then
    // gets no offsets, and the position check below is skipped.
    uint64_t CodeTable = R.Position() - TableStart;
    if (F.HasCodeTableOffset)
        CodeTable = Wide ? R.UI32() : R.UI16();
    F.Glyphs = ReadGlyphs(R, Offsets, CodeTable, TableStart);
    // After the last glyph the reader must sit exactly at the stated code table.
    if (F.HasCodeTableOffset && R.Position() != TableStart + CodeTable)
        R.Fail("code table offset " + std::to_string(CodeTable) + " does not follow the glyphs");
    const bool WideCodes = F.Flags & FontFlag::WideCodes;
    // There is one code per glyph: UI16 when WideCodes is set, UI8 otherwise.
    for (unsigned I = 0; I < N; ++I)
        F.Codes.push_back(WideCodes ? R.UI16() : R.UI8());
    // The layout fields come in this order: ascent, descent, leading, N advances, N bounds, then
    // the kerning count and its records.
    if (Layout) {
        FontLayout L;
        L.Ascent = R.UI16();
        L.Descent = R.UI16();
        L.Leading = R.SI16();
        for (unsigned I = 0; I < N; ++I)
            L.Advances.push_back(R.SI16());
        for (unsigned I = 0; I < N; ++I)
            L.Bounds.push_back(ReadRect(R));
        const unsigned K = R.UI16();
        for (unsigned I = 0; I < K; ++I) {
            KerningRecord Rec;
            // Kerning codes have the same width as the code table.
            Rec.Code1 = WideCodes ? R.UI16() : R.UI8();
            Rec.Code2 = WideCodes ? R.UI16() : R.UI8();
            Rec.Adjustment = R.SI16();
            L.Kerning.push_back(Rec);
        }
        F.Layout = std::move(L);
    }
    return F;
}

DefineFontInfo ReadFontInfo(Reader& R, int Version)
{
    DefineFontInfo I;
    I.Version = Version;
    I.FontId = R.UI16();
    I.Name = LengthString(R);
    I.Flags = R.UI8();
    // Only version 2 has a language byte, placed between the flags and the codes.
    if (Version == 2)
        I.Language = R.UI8();
    // Bit 0x01 of the flags selects two-byte codes.
    const bool Wide = I.Flags & 0x01;
    // This runs before the loop, so an odd trailing byte fails instead of being read as half of a
    // code.
    if (Wide && R.Remaining() % 2 != 0)
        R.Fail("wide code table has an odd number of bytes");
    // The code table has no count field; it runs to the end of the tag.
    while (!R.AtEnd())
        I.Codes.push_back(Wide ? R.UI16() : R.UI8());
    return I;
}

DefineText ReadText(Reader& R, int Version)
{
    DefineText T;
    T.Version = Version;
    T.Id = R.UI16();
    T.Bounds = ReadRect(R);
    T.Transform = ReadMatrix(R);
    // These two bit widths apply to the glyph entries of every record in the tag.
    const unsigned GlyphBits = R.UI8(), AdvanceBits = R.UI8();
    T.GlyphBits = static_cast<int>(GlyphBits);
    T.AdvanceBits = static_cast<int>(AdvanceBits);
    for (;;) {
        // The record's start is captured before its flags byte so that the error points at that
        // byte.
        const size_t At = R.Offset();
        const uint8_t Flags = R.UI8();
        // A zero flags byte ends the record list.
        if (Flags == 0)
            break;
        if (!(Flags & 0x80))
            throw SwfError(At, "text record of type 0");
        TextRecord Rec;
        // Bits 4-6 are kept as Reserved. The fields read next follow the order font id, color, x,
        // y, height.
        Rec.Reserved = (Flags >> 4) & 7;
        // Bit 0x08 means both a font id here and a height after the offsets.
        if (Flags & 0x08)
            Rec.FontId = R.UI16();
        if (Flags & 0x04)
            Rec.Color = Version == 2 ? ReadRgba(R) : [&] {
                const Rgb C = ReadRgb(R);
                return Rgba{C.R, C.G, C.B, 255};
            }();
        if (Flags & 0x01)
            Rec.XOffset = R.SI16();
        if (Flags & 0x02)
            Rec.YOffset = R.SI16();
        if (Flags & 0x08)
            Rec.Height = R.UI16();
        const unsigned Count = R.UI8();
        // With both widths zero, each entry would use no bits, so Count entries would consume
        // nothing. For example, Count 255 would read zero bytes. Such records are refused.
        if (Count > 0 && GlyphBits + AdvanceBits == 0)
            R.Fail("glyph entries of zero bits");
        for (unsigned I = 0; I < Count; ++I) {
            GlyphEntry G;
            // The index is unsigned and the advance signed. Entries are bit-packed one after
            // another without padding between them.
            G.Index = R.UB(GlyphBits);
            G.Advance = R.SB(AdvanceBits);
            Rec.Glyphs.push_back(G);
        }
        // The record's packed bits are padded to a byte boundary before the next flags byte.
        R.Align();
        T.Records.push_back(std::move(Rec));
    }
    return T;
}

DefineEditText ReadEditText(Reader& R)
{
    DefineEditText E;
    E.Id = R.UI16();
    E.Bounds = ReadRect(R);
    // The 16 flag bits are read through the bit reader rather than as a UI16.
    E.Flags = static_cast<uint16_t>(R.UB(16));
    if (E.Has(EditFlag::HasFont))
        E.FontId = R.UI16();
    if (E.Has(EditFlag::HasFontClass))
        E.FontClass = R.String();
    // A height follows when either a font id or a font class is present.
    if (E.Has(EditFlag::HasFont) || E.Has(EditFlag::HasFontClass))
        E.FontHeight = R.UI16();
    if (E.Has(EditFlag::HasTextColor))
        E.TextColor = ReadRgba(R);
    if (E.Has(EditFlag::HasMaxLength))
        E.MaxLength = R.UI16();
    if (E.Has(EditFlag::HasLayout)) {
        DefineEditText::Layout L;
        L.Align = R.UI8();
        L.LeftMargin = R.UI16();
        L.RightMargin = R.UI16();
        L.Indent = R.UI16();
        L.Leading = R.SI16();
        E.TextLayout = L;
    }
    // The variable name is read in every case, unlike the flagged fields around it.
    E.VariableName = R.String();
    if (E.Has(EditFlag::HasText))
        E.InitialText = R.String();
    return E;
}

}  // namespace

TagValue DecodeDefineFont(Reader& R, const TagContext&) { return ReadFont1(R); }
// Tag code 75 gives version 3; any other code routed here gives version 2.
TagValue DecodeDefineFont2(Reader& R, const TagContext& C) { return ReadFont2(R, C.Code == 75 ? 3 : 2); }
// Tag code 62 gives version 2; any other code gives version 1.
TagValue DecodeDefineFontInfo(Reader& R, const TagContext& C) { return ReadFontInfo(R, C.Code == 62 ? 2 : 1); }

TagValue DecodeDefineFontName(Reader& R, const TagContext&)
{
    DefineFontName N;
    N.FontId = R.UI16();
    N.Name = R.String();
    N.Copyright = R.String();
    return N;
}

TagValue DecodeDefineFontAlignZones(Reader& R, const TagContext&)
{
    DefineFontAlignZones Z;
    Z.FontId = R.UI16();
    // A single hints byte precedes the zone records.
    Z.Hints = R.UI8();
    // Records run to the end of the tag; their count is not stored. Each record is a count byte,
    // that many coordinate/range pairs, then a mask byte.
    while (!R.AtEnd()) {
        ZoneRecord Rec;
        const unsigned N = R.UI8();
        for (unsigned I = 0; I < N; ++I) {
            AlignZone A;
            A.Coordinate = R.UI16();
            A.Range = R.UI16();
            Rec.Zones.push_back(A);
        }
        Rec.Mask = R.UI8();
        Z.Zones.push_back(std::move(Rec));
    }
    return Z;
}

TagValue DecodeCsmTextSettings(Reader& R, const TagContext&)
{
    CsmTextSettings S;
    S.TextId = R.UI16();
    S.Flags = R.UI8();
    // The fixed layout is id, flags byte, two floats, then one trailing reserved byte.
    S.Thickness = R.Float();
    S.Sharpness = R.Float();
    S.Reserved = R.UI8();
    return S;
}

// Tag code 33 gives version 2, which reads RGBA colors; other codes give version 1.
TagValue DecodeDefineText(Reader& R, const TagContext& C) { return ReadText(R, C.Code == 33 ? 2 : 1); }
TagValue DecodeDefineEditText(Reader& R, const TagContext&) { return ReadEditText(R); }

}  // namespace swf

// Font and text tag encoders.
#include <algorithm>

#include "TagEncoders.h"

namespace swf {

namespace {

// Writes a one-byte length and then the bytes, with no terminator. Names over 255 bytes throw.
void WriteLengthString(Writer& W, const std::string& S)
{
    if (S.size() > 255)
        throw SwfError(W.Size(), "font name longer than 255 bytes");
    W.UI8(static_cast<uint8_t>(S.size()));
    W.Bytes({reinterpret_cast<const uint8_t*>(S.data()), S.size()});
}

// Each glyph is encoded on its own, so every size is known before the offset table is written.
std::vector<std::vector<uint8_t>> EncodeGlyphs(const std::vector<Shape>& Glyphs)
{
    std::vector<std::vector<uint8_t>> Out;
    for (const Shape& G : Glyphs) {
        Writer W;
        WriteGlyphShape(W, G);
        Out.push_back(W.Take());
    }
    return Out;
}

}  // namespace

// With no glyphs only the id is written, without an offset table. Offsets count from the table's
// start, so the first is 2N: two glyphs of 5 and 7 bytes give offsets 4 and 9.
void EncodeDefineFont(const DefineFont& T, Writer& W, uint8_t)
{
    W.UI16(T.Id);
    if (T.Glyphs.empty())
        return;
    const auto Glyphs = EncodeGlyphs(T.Glyphs);
    size_t Offset = 2 * Glyphs.size();
    for (const auto& G : Glyphs) {
        if (Offset > 0xFFFF)
            throw SwfError(W.Size(), "DefineFont glyph offsets exceed 16 bits");
        W.UI16(static_cast<uint16_t>(Offset));
        Offset += G.size();
    }
    for (const auto& G : Glyphs)
        W.Bytes(G);
}

void EncodeDefineFont2(const DefineFont2& T, Writer& W, uint8_t)
{
    const size_t N = T.Glyphs.size();
    // Codes, and layout advances and bounds when present, must each have one entry per glyph.
    if (N > 0xFFFF || T.Codes.size() != N)
        throw SwfError(W.Size(), "font " + std::to_string(T.Id) + " has " + std::to_string(N) + " glyphs and " +
                                     std::to_string(T.Codes.size()) + " codes");
    if (T.Layout && (T.Layout->Advances.size() != N || T.Layout->Bounds.size() != N))
        throw SwfError(W.Size(), "font " + std::to_string(T.Id) + " layout does not have one entry per glyph");
    if (!T.HasCodeTableOffset && N > 0)
        throw SwfError(W.Size(), "font " + std::to_string(T.Id) + " with glyphs needs its code table offset");
    const auto Glyphs = EncodeGlyphs(T.Glyphs);
    size_t GlyphBytes = 0;
    for (const auto& G : Glyphs)
        GlyphBytes += G.size();
    bool Wide = T.Flags & FontFlag::WideOffsets;
    // Wide offsets are forced when the 16-bit table plus glyphs would pass 65535. The HasLayout
    // and WideOffsets bits are then set from what is actually written.
    if (!Wide && 2 * (N + 1) + GlyphBytes > 0xFFFF)
        Wide = true;
    const bool WideCodes = T.Flags & FontFlag::WideCodes;
    uint8_t Flags = static_cast<uint8_t>(T.Flags & ~(FontFlag::HasLayout | FontFlag::WideOffsets));
    Flags |= (T.Layout ? FontFlag::HasLayout : 0) | (Wide ? FontFlag::WideOffsets : 0);

    W.UI16(T.Id);
    W.UI8(Flags);
    W.UI8(T.Language);
    WriteLengthString(W, T.Name);
    W.UI16(static_cast<uint16_t>(N));
    const size_t Entry = Wide ? 4 : 2;
    // Offsets count from the table start, and the table has N entries plus the code-table entry.
    // For two narrow glyphs of 5 and 7 bytes this gives 6 and 11, and 18 for the code table.
    size_t Offset = Entry * (N + (T.HasCodeTableOffset ? 1 : 0));
    auto Put = [&](size_t V) { Wide ? W.UI32(static_cast<uint32_t>(V)) : W.UI16(static_cast<uint16_t>(V)); };
    for (const auto& G : Glyphs) {
        Put(Offset);
        Offset += G.size();
    }
    if (T.HasCodeTableOffset)
        Put(Offset);
    for (const auto& G : Glyphs)
        W.Bytes(G);
    // Each code is written in one byte, or in two when WideCodes is set. A code over 255 without
    // WideCodes throws.
    for (uint16_t C : T.Codes) {
        if (!WideCodes && C > 0xFF)
            throw SwfError(W.Size(), "code " + std::to_string(C) + " needs wide codes");
        WideCodes ? W.UI16(C) : W.UI8(static_cast<uint8_t>(C));
    }
    if (T.Layout) {
        const FontLayout& L = *T.Layout;
        W.UI16(L.Ascent);
        W.UI16(L.Descent);
        W.SI16(L.Leading);
        for (int16_t A : L.Advances)
            W.SI16(A);
        for (const Rect& B : L.Bounds)
            WriteRect(W, B);
        if (L.Kerning.size() > 0xFFFF)
            throw SwfError(W.Size(), "more than 65535 kerning records");
        W.UI16(static_cast<uint16_t>(L.Kerning.size()));
        // Kerning codes use the same width as the code table.
        for (const KerningRecord& K : L.Kerning) {
            if (!WideCodes && (K.Code1 > 0xFF || K.Code2 > 0xFF))
                throw SwfError(W.Size(), "kerning code needs wide codes");
            WideCodes ? W.UI16(K.Code1) : W.UI8(static_cast<uint8_t>(K.Code1));
            WideCodes ? W.UI16(K.Code2) : W.UI8(static_cast<uint8_t>(K.Code2));
            W.SI16(K.Adjustment);
        }
    }
}

void EncodeDefineFontInfo(const DefineFontInfo& T, Writer& W, uint8_t)
{
    W.UI16(T.FontId);
    WriteLengthString(W, T.Name);
    W.UI8(T.Flags);
    if (T.Version == 2)
        W.UI8(T.Language);
    // Bit 0x01 of Flags selects two-byte codes. Version 2 adds a language byte after the flags.
    const bool Wide = T.Flags & 0x01;
    for (uint16_t C : T.Codes) {
        if (!Wide && C > 0xFF)
            throw SwfError(W.Size(), "code " + std::to_string(C) + " needs wide codes");
        Wide ? W.UI16(C) : W.UI8(static_cast<uint8_t>(C));
    }
}

void EncodeDefineFontName(const DefineFontName& T, Writer& W, uint8_t)
{
    W.UI16(T.FontId);
    W.String(T.Name);
    W.String(T.Copyright);
}

void EncodeDefineFontAlignZones(const DefineFontAlignZones& T, Writer& W, uint8_t)
{
    W.UI16(T.FontId);
    W.UI8(T.Hints);
    // Each zone record is a count byte, then its zones, then a mask byte.
    for (const ZoneRecord& Rec : T.Zones) {
        if (Rec.Zones.size() > 255)
            throw SwfError(W.Size(), "zone record with more than 255 zones");
        W.UI8(static_cast<uint8_t>(Rec.Zones.size()));
        for (const AlignZone& A : Rec.Zones) {
            W.UI16(A.Coordinate);
            W.UI16(A.Range);
        }
        W.UI8(Rec.Mask);
    }
}

void EncodeCsmTextSettings(const CsmTextSettings& T, Writer& W, uint8_t)
{
    W.UI16(T.TextId);
    W.UI8(T.Flags);
    W.Float(T.Thickness);
    W.Float(T.Sharpness);
    W.UI8(T.Reserved);
}

void EncodeDefineText(const DefineText& T, Writer& W, uint8_t)
{
    // Finds the smallest bit widths that hold every glyph index and signed advance. ChooseBits
    // then settles each width from T's requested value and that minimum.
    uint32_t MaxIndex = 0;
    unsigned AdvanceMin = 0;
    bool AnyGlyphs = false;
    for (const TextRecord& Rec : T.Records)
        for (const GlyphEntry& G : Rec.Glyphs) {
            AnyGlyphs = true;
            MaxIndex = std::max(MaxIndex, G.Index);
            AdvanceMin = std::max(AdvanceMin, SignedBits(G.Advance));
        }
    const unsigned AdvanceBits = ChooseBits(W, T.AdvanceBits, AdvanceMin, 32, "glyph advance");
    unsigned GlyphMin = UnsignedBits(MaxIndex);
    // When every index and advance is 0, both widths would be 0. The glyph width is raised to 1 so
    // the entries still take space.
    if (AnyGlyphs && AdvanceBits == 0 && GlyphMin == 0)
        GlyphMin = 1;  // entries of zero bits are not accepted back
    const unsigned GlyphBits = ChooseBits(W, T.GlyphBits, GlyphMin, 32, "glyph index");

    W.UI16(T.Id);
    WriteRect(W, T.Bounds);
    WriteMatrix(W, T.Transform);
    W.UI8(static_cast<uint8_t>(GlyphBits));
    W.UI8(static_cast<uint8_t>(AdvanceBits));
    for (const TextRecord& Rec : T.Records) {
        if (Rec.Glyphs.size() > 255 || Rec.Reserved > 7)
            throw SwfError(W.Size(), "text record with more than 255 glyphs or bad reserved bits");
        // The top bit marks a style record. The reserved value sits in bits 4 to 6, and the low
        // four bits flag the optional fields.
        W.UI8(static_cast<uint8_t>(0x80 | Rec.Reserved << 4 | (Rec.FontId ? 0x08 : 0) | (Rec.Color ? 0x04 : 0) |
                                   (Rec.YOffset ? 0x02 : 0) | (Rec.XOffset ? 0x01 : 0)));
        if (Rec.FontId)
            W.UI16(*Rec.FontId);
        if (Rec.Color) {
            // Version 1 text stores colour without alpha, so the alpha is dropped.
            if (T.Version == 2)
                WriteRgba(W, *Rec.Color);
            else
                WriteRgb(W, Rgb{Rec.Color->R, Rec.Color->G, Rec.Color->B});
        }
        if (Rec.XOffset)
            W.SI16(*Rec.XOffset);
        if (Rec.YOffset)
            W.SI16(*Rec.YOffset);
        // The height is written only together with a font id.
        if (Rec.FontId)
            W.UI16(Rec.Height);
        W.UI8(static_cast<uint8_t>(Rec.Glyphs.size()));
        for (const GlyphEntry& G : Rec.Glyphs) {
            W.UB(GlyphBits, G.Index);
            W.SB(AdvanceBits, G.Advance);
        }
        // Flush pads each record's glyph bits to a whole byte.
        W.Flush();
    }
    // A zero byte ends the record list.
    W.UI8(0);
}

void EncodeDefineEditText(const DefineEditText& T, Writer& W, uint8_t)
{
    using namespace EditFlag;
    // The presence flags are recomputed from the optional fields. Every other bit is kept from
    // T.Flags.
    uint16_t Flags = T.Flags & ~(HasText | HasTextColor | HasMaxLength | HasFont | HasFontClass | HasLayout);
    Flags |= (T.InitialText ? HasText : 0) | (T.TextColor ? HasTextColor : 0) | (T.MaxLength ? HasMaxLength : 0) |
             (T.FontId ? HasFont : 0) | (T.FontClass ? HasFontClass : 0) | (T.TextLayout ? HasLayout : 0);
    W.UI16(T.Id);
    WriteRect(W, T.Bounds);
    W.UB(16, Flags);
    if (T.FontId)
        W.UI16(*T.FontId);
    if (T.FontClass)
        W.String(*T.FontClass);
    // The font height follows when either a font id or a font class is given.
    if (T.FontId || T.FontClass)
        W.UI16(T.FontHeight);
    if (T.TextColor)
        WriteRgba(W, *T.TextColor);
    if (T.MaxLength)
        W.UI16(*T.MaxLength);
    if (T.TextLayout) {
        W.UI8(T.TextLayout->Align);
        W.UI16(T.TextLayout->LeftMargin);
        W.UI16(T.TextLayout->RightMargin);
        W.UI16(T.TextLayout->Indent);
        W.SI16(T.TextLayout->Leading);
    }
    W.String(T.VariableName);
    if (T.InitialText)
        W.String(*T.InitialText);
}

// Versioned types choose between their two codes by Version.
uint16_t TagCodeOf(const DefineFont&) { return 10; }
uint16_t TagCodeOf(const DefineFont2& T) { return T.Version == 3 ? 75 : 48; }
uint16_t TagCodeOf(const DefineFontInfo& T) { return T.Version == 2 ? 62 : 13; }
uint16_t TagCodeOf(const DefineFontName&) { return 88; }
uint16_t TagCodeOf(const DefineFontAlignZones&) { return 73; }
uint16_t TagCodeOf(const CsmTextSettings&) { return 74; }
uint16_t TagCodeOf(const DefineText& T) { return T.Version == 2 ? 33 : 11; }
uint16_t TagCodeOf(const DefineEditText&) { return 37; }

}  // namespace swf

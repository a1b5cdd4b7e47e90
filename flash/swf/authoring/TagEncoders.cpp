// Encoders of the control and placement tags, shapes, sprites and buttons, the encoder column of
// the tag table, and the typed movie written back.
#include <algorithm>

#include "Assembler.h"
#include "Encoder.h"
#include "TagCodecs.h"
#include "TagEncoders.h"

namespace swf {

namespace {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Event flags are written as 32 bits from SWF 6 on and as 16 bits before that. A pre-6 value with
// bits above 16 throws instead of being cut short, so 0x00020000 in a version 5 movie fails.
void WriteEventFlags(Writer& W, uint32_t Flags, uint8_t Version)
{
    if (Version >= 6)
        W.UI32(Flags);
    else if (Flags > 0xFFFF)
        throw SwfError(W.Size(), "clip event flags above 16 bits need SWF 6 or later");
    else
        W.UI16(static_cast<uint16_t>(Flags));
}

// Writes the reserved word, then the union of all events, then each record, then a zero flags word
// that ends the list. Version here is the movie's SWF version, which sets the flag width.
void WriteClipActions(Writer& W, const ClipActions& C, uint8_t Version)
{
    W.UI16(C.Reserved);
    WriteEventFlags(W, C.AllEvents, Version);
    for (const ClipActionRecord& Rec : C.Records) {
        // A zero flags word is the list terminator, so a record with no events would be read back
        // as the end of the list.
        if (Rec.Events == 0)
            throw SwfError(W.Size(), "clip action record without events (it would end the list)");
        WriteEventFlags(W, Rec.Events, Version);
        // The body is built in its own Writer so that its byte length can be written as a UI32
        // before it.
        Writer Body;
        // The key code byte exists only in SWF 6 or later and only when KeyPress is set. It is
        // counted in the record length.
        if (Version >= 6 && (Rec.Events & ClipEvent::KeyPress))
            Body.UI8(Rec.KeyCode);
        EncodeActions(Body, Rec.Actions);
        W.UI32(static_cast<uint32_t>(Body.Size()));
        W.Bytes(Body.Data());
    }
    WriteEventFlags(W, 0, Version);
}

// The filter count fits in one byte. Each filter's Data is measured with FilterSize over a copy,
// so data that reads back at a different size throws here rather than shifting every later field.
void WriteFilters(Writer& W, const std::vector<Filter>& List)
{
    if (List.size() > 255)
        throw SwfError(W.Size(), "more than 255 filters");
    W.UI8(static_cast<uint8_t>(List.size()));
    for (const Filter& F : List) {
        std::vector<uint8_t> Check = F.Data;
        Reader R(Check, W.Size(), "filter");
        if (FilterSize(R, F.Id) != F.Data.size())
            throw SwfError(W.Size(), "filter " + std::to_string(F.Id) + " data has the wrong size");
        W.UI8(F.Id);
        W.Bytes(F.Data);
    }
}

void WritePlaceObject2(Writer& W, const PlaceObject2& P, uint8_t SwfVersion)
{
    const bool V3 = P.Version == 3;
    // Any field that only the PlaceObject3 layout can hold throws unless Version is 3.
    if (!V3 && (P.ClassName || P.Filters || P.BlendMode || P.BitmapCache || P.HasImage || P.Flags3Reserved))
        throw SwfError(W.Size(), "PlaceObject2 cannot hold PlaceObject3 fields");
    if (P.ClassName && !(P.HasImage && P.CharacterId) && !V3)
        throw SwfError(W.Size(), "class name needs PlaceObject3");
    // Each bit of the first flags byte marks one optional field. The fields below follow in order
    // of rising bit, from CharacterId (0x02) to clip actions (0x80). Move (0x01) has no field of
    // its own.
    W.UI8(static_cast<uint8_t>((P.Actions ? 0x80 : 0) | (P.ClipDepth ? 0x40 : 0) | (P.Name ? 0x20 : 0) |
                               (P.Ratio ? 0x10 : 0) | (P.ColorTransform ? 0x08 : 0) | (P.Transform ? 0x04 : 0) |
                               (P.CharacterId ? 0x02 : 0) | (P.Move ? 0x01 : 0)));
    // The class name is stored when either flag calls for it; HasClassName is set unless the image
    // rule alone already does.
    const bool ImageNamesClass = P.HasImage && P.CharacterId;
    // The top three reserved bits are kept from Flags3Reserved. The other bits are derived from
    // which fields are present.
    if (V3)
        W.UI8(static_cast<uint8_t>((P.Flags3Reserved & 0xE0) | (P.HasImage ? 0x10 : 0) |
                                   (P.ClassName && !ImageNamesClass ? 0x08 : 0) | (P.BitmapCache ? 0x04 : 0) |
                                   (P.BlendMode ? 0x02 : 0) | (P.Filters ? 0x01 : 0)));
    // With HasImage and a CharacterId, the class name is stored without its own flag. It must
    // therefore be present: HasImage with character 5 and no ClassName throws.
    if (ImageNamesClass && !P.ClassName)
        throw SwfError(W.Size(), "PlaceObject3 with an image and a character needs a class name");
    W.UI16(P.Depth);
    if (P.ClassName)
        W.String(*P.ClassName);
    if (P.CharacterId)
        W.UI16(*P.CharacterId);
    if (P.Transform)
        WriteMatrix(W, *P.Transform);
    if (P.ColorTransform)
        WriteCxFormWithAlpha(W, *P.ColorTransform);
    if (P.Ratio)
        W.UI16(*P.Ratio);
    if (P.Name)
        W.String(*P.Name);
    if (P.ClipDepth)
        W.UI16(*P.ClipDepth);
    if (P.Filters)
        WriteFilters(W, *P.Filters);
    if (P.BlendMode)
        W.UI8(*P.BlendMode);
    if (P.BitmapCache)
        W.UI8(*P.BitmapCache);
    // Clip actions come last and take the movie's SWF version, not P.Version.
    if (P.Actions)
        WriteClipActions(W, *P.Actions, SwfVersion);
}

// Records end with a zero flags byte. Version 2 records also carry a colour transform with alpha,
// and optionally filters and a blend mode.
void WriteButtonRecords(Writer& W, const std::vector<ButtonRecord>& List, int Version)
{
    for (const ButtonRecord& B : List) {
        uint8_t Flags = B.Flags;
        // In version 2 the filter-list and blend-mode bits are set from whether those fields
        // exist. All other bits are kept from B.Flags.
        if (Version == 2)
            Flags = static_cast<uint8_t>((Flags & ~(ButtonState::HasFilterList | ButtonState::HasBlendMode)) |
                                         (B.Filters ? ButtonState::HasFilterList : 0) |
                                         (B.BlendMode ? ButtonState::HasBlendMode : 0));
        // A zero flags byte would end the record list early.
        if (Flags == 0)
            throw SwfError(W.Size(), "button record without flags (it would end the list)");
        W.UI8(Flags);
        W.UI16(B.CharacterId);
        W.UI16(B.Depth);
        WriteMatrix(W, B.Transform);
        if (Version == 2) {
            WriteCxFormWithAlpha(W, B.ColorTransform);
            if (B.Filters)
                WriteFilters(W, *B.Filters);
            if (B.BlendMode)
                W.UI8(*B.BlendMode);
        }
    }
    W.UI8(0);
}

void WriteButton(Writer& W, const DefineButton& B)
{
    if (B.Version != 1 && B.Version != 2)
        throw SwfError(W.Size(), "DefineButton version " + std::to_string(B.Version) + " does not exist");
    W.UI16(B.Id);
    // Version 1 holds one plain action list after its records, so actions by transition throw.
    if (B.Version == 1) {
        if (!B.CondActions.empty())
            throw SwfError(W.Size(), "DefineButton cannot hold actions by transition");
        WriteButtonRecords(W, B.Records, 1);
        EncodeActions(W, B.Actions);
        return;
    }
    if (!B.Actions.Actions.empty() || !B.Actions.Trailing.empty())
        throw SwfError(W.Size(), "DefineButton2 holds its actions by transition");
    W.UI8(B.Flags);
    // A UI16 placeholder is patched later with the distance from its own start to the first
    // conditional action. It stays 0 when there are none.
    const size_t OffsetAt = W.Size();
    W.UI16(0);
    WriteButtonRecords(W, B.Records, 2);
    if (B.CondActions.empty())
        return;
    // For example, an offset field at 3 with records ending at 40 gives 37.
    if (W.Size() - OffsetAt > 0xFFFF)
        throw SwfError(W.Size(), "button records longer than 65535 bytes");
    W.PatchUI16(OffsetAt, static_cast<uint16_t>(W.Size() - OffsetAt));
    for (size_t I = 0; I < B.CondActions.size(); ++I) {
        const ButtonCondAction& A = B.CondActions[I];
        Writer Body;
        Body.UI16(A.Conditions);
        EncodeActions(Body, A.Actions);
        // Each conditional action begins with a UI16 size that counts the whole entry, including
        // that field. A 10-byte body gives 12, and the last entry writes 0.
        const bool Last = I + 1 == B.CondActions.size();
        if (!Last && Body.Size() + 2 > 0xFFFF)
            throw SwfError(W.Size(), "button action longer than 65535 bytes");
        W.UI16(Last ? 0 : static_cast<uint16_t>(Body.Size() + 2));
        W.Bytes(Body.Data());
    }
}

// Maps DefineShape versions 1 to 4 to their tag codes. Any other version throws.
uint16_t ShapeCode(int Version)
{
    switch (Version) {
    case 1: return 2;
    case 2: return 22;
    case 3: return 32;
    case 4: return 83;
    default: throw SwfError(0, "DefineShape version " + std::to_string(Version) + " does not exist");
    }
}

// The table's encoder column as functions of a TagValue.
template <auto F>
struct BodyEncoder;
// The partial specialization takes T from the first parameter of F, so Encode can std::get the
// matching alternative. A value of another alternative makes std::get throw bad_variant_access.
template <class T, void (*F)(const T&, Writer&, uint8_t)>
struct BodyEncoder<F> {
    static void Encode(const TagValue& V, Writer& W, uint8_t SwfVersion) { F(std::get<T>(V), W, SwfVersion); }
};

// One row of the encoder column: a tag code and the function that writes a body of that code.
struct TagEncoder {
    uint16_t Code;
    void (*Encode)(const TagValue& V, Writer& W, uint8_t SwfVersion);
};

// SWF_TAGS expands each typed row into an entry, while raw rows expand to nothing. The table
// therefore holds only typed tags, in the order of the rows.
#define SWF_TYPED_ENCODER(Code, Name, Decoder, Encoder) {Code, BodyEncoder<Encoder>::Encode},
#define SWF_RAW_ENCODER(Code, Name)
constexpr TagEncoder Encoders[] = {SWF_TAGS(SWF_TYPED_ENCODER, SWF_RAW_ENCODER)};
#undef SWF_TYPED_ENCODER
#undef SWF_RAW_ENCODER

// The body of a typed value, by the encoder of its code.
void EncodeBody(const TagValue& Value, uint16_t Code, Writer& W, uint8_t V)
{
    // Unknown tags are written back byte for byte, whatever their code.
    if (const auto* U = std::get_if<UnknownTag>(&Value)) {
        W.Bytes(U->Body);
        return;
    }
    // lower_bound needs Encoders ordered by Code. A code with no entry throws.
    const auto* It = std::ranges::lower_bound(Encoders, Code, {}, &TagEncoder::Code);
    if (It == std::ranges::end(Encoders) || It->Code != Code)
        throw SwfError(0, "no encoder for " + TagName(Code));
    It->Encode(Value, W, V);
}

}  // namespace

// ---- the table's encoders ----

void EncodeEnd(const EndTag&, Writer&, uint8_t) {}

// End and ShowFrame have empty bodies; the tag header alone carries them.
void EncodeShowFrame(const ShowFrame&, Writer&, uint8_t) {}

void EncodeSetBackgroundColor(const SetBackgroundColor& S, Writer& W, uint8_t) { WriteRgb(W, S.Color); }

void EncodeFileAttributes(const FileAttributes& F, Writer& W, uint8_t) { W.UI32(F.Flags); }

void EncodeMetadata(const Metadata& M, Writer& W, uint8_t) { W.String(M.Xml); }

void EncodeProtect(const Protect& P, Writer& W, uint8_t) { W.Bytes(P.Password); }

void EncodeScriptLimits(const ScriptLimits& S, Writer& W, uint8_t)
{
    W.UI16(S.MaxRecursionDepth);
    W.UI16(S.ScriptTimeoutSeconds);
}

// The anchor byte is written only when NamedAnchor is set.
void EncodeFrameLabel(const FrameLabel& L, Writer& W, uint8_t)
{
    W.String(L.Name);
    if (L.NamedAnchor)
        W.UI8(*L.NamedAnchor);
}

void EncodeDoAction(const DoAction& D, Writer& W, uint8_t) { EncodeActions(W, D.Actions); }

void EncodeDoInitAction(const DoInitAction& D, Writer& W, uint8_t)
{
    W.UI16(D.SpriteId);
    EncodeActions(W, D.Actions);
}

// Writes a UI16 count, then an id and a name for each asset. More than 65535 assets throws.
void EncodeExportAssets(const ExportAssets& E, Writer& W, uint8_t)
{
    if (E.Assets.size() > 0xFFFF)
        throw SwfError(W.Size(), "more than 65535 exported assets");
    W.UI16(static_cast<uint16_t>(E.Assets.size()));
    for (const auto& A : E.Assets) {
        W.UI16(A.Id);
        W.String(A.Name);
    }
}

// Version 1 also writes the character id. RemoveObject2 keeps only the depth, matching the codes 5
// and 28 in CodeOf.
void EncodeRemoveObject(const RemoveObject& O, Writer& W, uint8_t)
{
    if (O.Version == 1)
        W.UI16(O.CharacterId);
    W.UI16(O.Depth);
}

// The colour transform is written only when present, and no flag marks it.
void EncodePlaceObject(const PlaceObject& P, Writer& W, uint8_t)
{
    W.UI16(P.CharacterId);
    W.UI16(P.Depth);
    WriteMatrix(W, P.Transform);
    if (P.ColorTransform)
        WriteCxForm(W, *P.ColorTransform);
}

void EncodePlaceObject2(const PlaceObject2& P, Writer& W, uint8_t SwfVersion) { WritePlaceObject2(W, P, SwfVersion); }

// Version 4 adds the edge bounds and a flags byte before the shape.
void EncodeDefineShape(const DefineShape& S, Writer& W, uint8_t)
{
    W.UI16(S.Id);
    WriteRect(W, S.Bounds);
    if (S.Version == 4) {
        WriteRect(W, S.EdgeBounds);
        W.UI8(S.Flags4);
    }
    WriteShapeWithStyle(W, S.Geometry, S.Version);
}

void EncodeDefineMorphShape(const DefineMorphShape& S, Writer& W, uint8_t)
{
    if (S.Version != 1 && S.Version != 2)
        throw SwfError(0, "DefineMorphShape version " + std::to_string(S.Version) + " does not exist");
    W.UI16(S.Id);
    WriteRect(W, S.StartBounds);
    WriteRect(W, S.EndBounds);
    if (S.Version == 2) {
        WriteRect(W, S.StartEdgeBounds);
        WriteRect(W, S.EndEdgeBounds);
        W.UI8(S.Flags2);
    }
    // The UI32 placeholder is patched with the number of bytes from just after it to the start of
    // EndEdges. That number covers the styles and the start edges.
    const size_t At = W.Size();
    W.UI32(0);
    WriteMorphStyles(W, S.Styles, S.Version);
    WriteGlyphShape(W, S.StartEdges);
    W.PatchUI32(At, static_cast<uint32_t>(W.Size() - At - 4));
    WriteGlyphShape(W, S.EndEdges);
}

// Each child is encoded as a whole tag, header included, with the movie's SWF version. No End tag
// is added here.
void EncodeDefineSprite(const DefineSprite& S, Writer& W, uint8_t SwfVersion)
{
    W.UI16(S.Id);
    W.UI16(S.FrameCount);
    for (const TypedTag& Child : S.Tags)
        WriteTag(W, EncodeTag(Child, SwfVersion));
}

void EncodeDefineButton(const DefineButton& B, Writer& W, uint8_t) { WriteButton(W, B); }

void EncodeDefineButtonCxform(const DefineButtonCxform& C, Writer& W, uint8_t)
{
    W.UI16(C.ButtonId);
    WriteCxForm(W, C.ColorTransform);
}

// ---- the typed movie ----

uint16_t CodeOf(const TagValue& Value)
{
    // Versioned types choose their code from Version. The generic lambda sends the bitmap and text
    // types to their TagCodeOf overloads.
    return std::visit(
        Overload{
            [](const EndTag&) -> uint16_t { return 0; },
            [](const ShowFrame&) -> uint16_t { return 1; },
            [](const SetBackgroundColor&) -> uint16_t { return 9; },
            [](const FileAttributes&) -> uint16_t { return 69; },
            [](const Metadata&) -> uint16_t { return 77; },
            [](const Protect&) -> uint16_t { return 24; },
            [](const ScriptLimits&) -> uint16_t { return 65; },
            [](const FrameLabel&) -> uint16_t { return 43; },
            [](const DoAction&) -> uint16_t { return 12; },
            [](const DoInitAction&) -> uint16_t { return 59; },
            [](const ExportAssets&) -> uint16_t { return 56; },
            [](const RemoveObject& O) -> uint16_t { return O.Version == 1 ? 5 : 28; },
            [](const PlaceObject&) -> uint16_t { return 4; },
            [](const PlaceObject2& P) -> uint16_t { return P.Version == 3 ? 70 : 26; },
            [](const DefineShape& S) -> uint16_t { return ShapeCode(S.Version); },
            [](const DefineMorphShape& S) -> uint16_t { return S.Version == 2 ? 84 : 46; },
            [](const DefineSprite&) -> uint16_t { return 39; },
            [](const DefineButton& B) -> uint16_t { return B.Version == 1 ? 7 : 34; },
            [](const DefineButtonCxform&) -> uint16_t { return 23; },
            [](const UnknownTag& U) -> uint16_t { return U.Code; },
            [](const auto& Other) -> uint16_t { return TagCodeOf(Other); },
        },
        Value);
}

// The code is found first because EncodeBody looks up the encoder by it. LongHeader is carried
// over so the header keeps its form. Flush writes any pending bits before Take.
Tag EncodeTag(const TypedTag& T, uint8_t SwfVersion)
{
    Tag Out;
    Out.Code = CodeOf(T.Value);
    Out.LongHeader = T.LongHeader;
    Writer W;
    EncodeBody(T.Value, Out.Code, W, SwfVersion);
    W.Flush();
    Out.Body = W.Take();
    return Out;
}

// Every tag is encoded with the header's SWF version. Encode then builds the container around
// them.
std::vector<uint8_t> EncodeMovie(const Movie& M)
{
    SwfMovie Raw;
    Raw.Header = M.Header;
    for (const TypedTag& T : M.Tags)
        Raw.Tags.push_back(EncodeTag(T, M.Header.Version));
    return Encode(Raw);
}

}  // namespace swf

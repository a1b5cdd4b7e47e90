// Decoders of the control and placement tags, shapes, sprites and buttons, and the typed movie read
// through the tag table. Fonts and text are in TextTags.cpp, bitmaps in BitmapTags.cpp; the
// encoders are in authoring/.
#include "Tags.h"

#include "TagCodecs.h"
#include "TagTable.h"

namespace swf {

// Bytes of a filter's data after its id.
size_t FilterSize(Reader& R, uint8_t Id)
{
    // Returns the byte count of the filter's data without consuming anything. The reader stays at
    // the first data byte, so ReadFilters can then take exactly this many bytes. An unknown id
    // fails, which ends the whole filter list.
    switch (Id) {
    case 0: return 23;
    case 1: return 9;
    case 2: return 15;
    case 3: return 27;
    case 4:
    case 7: {
        // Works on a copy so the count byte is only peeked. The returned size includes that byte,
        // and the later Bytes call reads it again as data. Example: a count of 2 gives 1 + 10 + 19
        // = 30 bytes.
        Reader Peek = R;
        return 1 + size_t(Peek.UI8()) * 5 + 19;
    }
    case 5: {
        // Both dimension bytes are peeked and counted in the size. Example: X = 3, Y = 3 gives 2 +
        // 8 + 36 + 4 + 1 = 51 bytes.
        Reader Peek = R;
        const size_t X = Peek.UI8(), Y = Peek.UI8();
        return 2 + 8 + 4 * X * Y + 4 + 1;
    }
    case 6: return 80;
    default: R.Fail("unknown filter type " + std::to_string(Id));
    }
}

namespace {

// Bounds the recursion ReadSprite → DecodeChecked → table decoder → ReadSprite, so deeply nested
// sprites fail instead of exhausting the stack.
constexpr int MaxSpriteNesting = 16;

std::vector<uint8_t> ToVector(std::span<const uint8_t> B) { return {B.begin(), B.end()}; }

// ---- clip actions and filters ----

uint32_t ReadEventFlags(Reader& R, uint8_t Version) { return Version >= 6 ? R.UI32() : R.UI16(); }

// The record list ends at an event word of zero. Event words are 32 bits from SWF 6 on and 16 bits
// before, and the movie's version decides which, not the tag's. Each record's actions are decoded
// from a sub-reader of the record's stated Size.
ClipActions ReadClipActions(Reader& R, uint8_t Version)
{
    ClipActions C;
    C.Reserved = R.UI16();
    C.AllEvents = ReadEventFlags(R, Version);
    for (;;) {
        const uint32_t Events = ReadEventFlags(R, Version);
        if (Events == 0)
            break;
        ClipActionRecord Rec;
        Rec.Events = Events;
        const uint32_t Size = R.UI32();
        Reader Body = R.Sub(Size, "clip action record");
        // The key code byte exists only from SWF 6 on, and only when KeyPress is among the
        // record's events. It comes before the actions inside the record body.
        if (Version >= 6 && (Events & ClipEvent::KeyPress))
            Rec.KeyCode = Body.UI8();
        Rec.Actions = DecodeActions(Body);
        C.Records.push_back(std::move(Rec));
    }
    return C;
}

// A count byte, then each filter as an id byte plus the number of data bytes FilterSize derives
// for that id.
std::vector<Filter> ReadFilters(Reader& R)
{
    std::vector<Filter> List;
    const unsigned N = R.UI8();
    for (unsigned I = 0; I < N; ++I) {
        Filter F;
        F.Id = R.UI8();
        F.Data = ToVector(R.Bytes(FilterSize(R, F.Id)));
        List.push_back(std::move(F));
    }
    return List;
}

// ---- placement ----

PlaceObject2 ReadPlaceObject2(Reader& R, int Version, uint8_t SwfVersion)
{
    PlaceObject2 P;
    P.Version = Version;
    const uint8_t F = R.UI8();
    // The second flag byte is read only for PlaceObject3. For version 2, F3 is zero, so every
    // PlaceObject3-only field stays absent.
    const uint8_t F3 = Version == 3 ? R.UI8() : 0;
    P.Move = F & 0x01;
    P.Flags3Reserved = F3 & 0xE0;
    P.HasImage = F3 & 0x10;
    P.Depth = R.UI16();
    // The class name comes before the character id. It is read when its own flag is set, or when
    // HasImage is set together with the character flag.
    if (F3 & 0x08 || (P.HasImage && (F & 0x02)))
        P.ClassName = R.String();
    if (F & 0x02)
        P.CharacterId = R.UI16();
    if (F & 0x04)
        P.Transform = ReadMatrix(R);
    if (F & 0x08)
        P.ColorTransform = ReadCxFormWithAlpha(R);
    if (F & 0x10)
        P.Ratio = R.UI16();
    if (F & 0x20)
        P.Name = R.String();
    if (F & 0x40)
        P.ClipDepth = R.UI16();
    if (F3 & 0x01)
        P.Filters = ReadFilters(R);
    if (F3 & 0x02)
        P.BlendMode = R.UI8();
    if (F3 & 0x04)
        P.BitmapCache = R.UI8();
    // Clip actions are last in the tag, and their event word width follows the movie's SWF
    // version.
    if (F & 0x80)
        P.Actions = ReadClipActions(R, SwfVersion);
    return P;
}

// ---- buttons ----

// Records up to and including the zero flag byte that ends them.
std::vector<ButtonRecord> ReadButtonRecords(Reader& R, int Version)
{
    std::vector<ButtonRecord> List;
    for (;;) {
        const uint8_t Flags = R.UI8();
        if (Flags == 0)
            return List;
        ButtonRecord B;
        B.Flags = Flags;
        B.CharacterId = R.UI16();
        B.Depth = R.UI16();
        B.Transform = ReadMatrix(R);
        // Only DefineButton2 records carry a colour transform with alpha, plus the optional
        // filters and blend mode named by the record's flag bits.
        if (Version == 2) {
            B.ColorTransform = ReadCxFormWithAlpha(R);
            if (Flags & ButtonState::HasFilterList)
                B.Filters = ReadFilters(R);
            if (Flags & ButtonState::HasBlendMode)
                B.BlendMode = R.UI8();
        }
        List.push_back(std::move(B));
    }
}

DefineButton ReadButton(Reader& R, int Version, std::vector<std::string>* Warnings)
{
    DefineButton B;
    B.Version = Version;
    B.Id = R.UI16();
    // A DefineButton has no offset field: its single action block runs from the zero flag byte to
    // the end of the tag.
    if (Version == 1) {
        B.Records = ReadButtonRecords(R, 1);
        B.Actions = DecodeActions(R);
        return B;
    }
    B.Flags = R.UI8();
    // The position is taken before the offset field, because the action offset is counted from
    // that field.
    const size_t OffsetAt = R.Position();
    const uint16_t ActionOffset = R.UI16();
    B.Records = ReadButtonRecords(R, 2);
    // A zero offset means the button has no conditional actions, so nothing after the records is
    // read.
    if (ActionOffset == 0)
        return B;
    // The actions start ActionOffset bytes from the offset field.
    const size_t Start = OffsetAt + ActionOffset, At = R.Position();
    if (Start < At)
        R.Fail("button actions at offset " + std::to_string(ActionOffset) + " lie inside the button records");
    if (Start > R.Size())
        R.Fail("button actions at offset " + std::to_string(ActionOffset) + " lie past the end of the tag");
    // Example: the offset field at 3 with ActionOffset 40 gives Start 43. If the records end at
    // 40, the 3 bytes between them are skipped with a warning.
    if (Start > At) {
        if (Warnings)
            Warnings->push_back("offset " + std::to_string(R.Offset()) + ": " + std::to_string(Start - At) +
                                " bytes before the button actions ignored");
        R.Skip(Start - At);
    }
    for (;;) {
        const size_t SizeAt = R.Offset();
        const uint16_t Size = R.UI16();
        // Size counts its own 2 bytes, so any nonzero size must also cover the 2-byte conditions
        // word.
        if (Size != 0 && Size < 4)
            throw SwfError(SizeAt, "button action size " + std::to_string(Size) + " is shorter than its header");
        // A nonzero Size limits the body to Size − 2 bytes after the size field. A Size of 0 marks
        // the last action, which takes the rest of the tag.
        Reader Body = Size ? R.Sub(Size - 2, "button action") : R.Sub(R.Remaining(), "button action");
        ButtonCondAction A;
        A.Conditions = Body.UI16();
        A.Actions = DecodeActions(Body);
        B.CondActions.push_back(std::move(A));
        // The loop ends at the marked last action, or when the tag runs out even if no action was
        // marked last.
        if (Size == 0 || R.AtEnd())
            return B;
    }
}

// ---- shapes and sprites ----

int ShapeVersionOf(uint16_t Code)
{
    // Any code not listed, including unknown ones, maps to version 4.
    switch (Code) {
    case 2: return 1;
    case 22: return 2;
    case 32: return 3;
    default: return 4;
    }
}

// Decodes one tag's body with the table's decoder; bytes a typed tag leaves unread are a warning.
TagValue DecodeChecked(const Tag& T, uint8_t V, int Nesting, std::vector<std::string>* Warnings)
{
    const TagDescriptor* D = FindTag(T.Code);
    // Codes missing from the table, or listed without a decoder, are kept raw.
    if (!D || !D->Decode)
        return UnknownTag{T.Code, T.Body};
    // The body offset adds the header length: 6 bytes for a long header or a body of 0x3F bytes or
    // more, otherwise 2. This lets reader errors carry file offsets. Example: a tag at 100 with a
    // short header and a 10-byte body gives 102.
    const size_t BodyOffset = T.Offset + (T.LongHeader || T.Body.size() >= 0x3F ? 6 : 2);
    Reader R(T.Body, BodyOffset, D->Name);
    TagValue Value = D->Decode(R, TagContext{T.Code, V, Nesting, Warnings});
    // Leftover body bytes are reported, not an error, and only when a warning list was given.
    if (!R.AtEnd() && Warnings)
        Warnings->push_back("offset " + std::to_string(R.Offset()) + ": " + std::to_string(R.Remaining()) +
                            " bytes after the end of " + D->Name + " ignored");
    return Value;
}

DefineSprite ReadSprite(Reader& R, uint8_t V, int Nesting, std::vector<std::string>* Warnings)
{
    if (Nesting >= MaxSpriteNesting)
        R.Fail("sprites nested deeper than " + std::to_string(MaxSpriteNesting));
    DefineSprite S;
    S.Id = R.UI16();
    S.FrameCount = R.UI16();
    // When no warning list is given, ReadTags writes to this local list, whose contents are then
    // dropped.
    std::vector<std::string> Local;
    const std::vector<Tag> Raw = ReadTags(R, Warnings ? *Warnings : Local);
    S.Tags.reserve(Raw.size());  // typed tags are large: no growth by doubling
    for (const Tag& Child : Raw) {
        // Child tags are decoded one level deeper, so the nesting limit counts sprite levels.
        TypedTag TT(DecodeChecked(Child, V, Nesting + 1, Warnings), Child.LongHeader);
        TT.Offset = Child.Offset;
        TT.BodyLength = Child.Body.size();
        S.Tags.push_back(std::move(TT));
    }
    return S;
}

}  // namespace

// ---- the table's codecs ----

TagValue DecodeEnd(Reader&, const TagContext&) { return EndTag{}; }

TagValue DecodeShowFrame(Reader&, const TagContext&) { return ShowFrame{}; }

TagValue DecodeSetBackgroundColor(Reader& R, const TagContext&) { return SetBackgroundColor{ReadRgb(R)}; }

TagValue DecodeFileAttributes(Reader& R, const TagContext&) { return FileAttributes{R.UI32()}; }

TagValue DecodeMetadata(Reader& R, const TagContext&) { return Metadata{R.String()}; }

// Takes the whole rest of the body; an empty body gives an empty password.
TagValue DecodeProtect(Reader& R, const TagContext&) { return Protect{ToVector(R.Rest())}; }

TagValue DecodeScriptLimits(Reader& R, const TagContext&)
{
    ScriptLimits S;
    S.MaxRecursionDepth = R.UI16();
    S.ScriptTimeoutSeconds = R.UI16();
    return S;
}

TagValue DecodeFrameLabel(Reader& R, const TagContext&)
{
    FrameLabel L;
    L.Name = R.String();
    // The anchor byte is optional: it is read only when bytes remain after the name.
    if (!R.AtEnd())
        L.NamedAnchor = R.UI8();
    return L;
}

TagValue DecodeDoAction(Reader& R, const TagContext&) { return DoAction{DecodeActions(R)}; }

TagValue DecodeDoInitAction(Reader& R, const TagContext&)
{
    DoInitAction D;
    D.SpriteId = R.UI16();
    D.Actions = DecodeActions(R);
    return D;
}

TagValue DecodeExportAssets(Reader& R, const TagContext&)
{
    ExportAssets E;
    const unsigned N = R.UI16();
    for (unsigned I = 0; I < N; ++I) {
        ExportAssets::Asset A;
        A.Id = R.UI16();
        A.Name = R.String();
        E.Assets.push_back(std::move(A));
    }
    return E;
}

TagValue DecodeRemoveObject(Reader& R, const TagContext& C)
{
    RemoveObject O;
    // Only code 5 stores a character id and gets version 1. Any other code keeps the default
    // version 2 and reads the depth alone.
    if (C.Code == 5) {
        O.Version = 1;
        O.CharacterId = R.UI16();
    }
    O.Depth = R.UI16();
    return O;
}

TagValue DecodePlaceObject(Reader& R, const TagContext&)
{
    PlaceObject P;
    P.CharacterId = R.UI16();
    P.Depth = R.UI16();
    P.Transform = ReadMatrix(R);
    // The colour transform is optional and present only when bytes remain after the matrix.
    if (!R.AtEnd())
        P.ColorTransform = ReadCxForm(R);
    return P;
}

TagValue DecodePlaceObject2(Reader& R, const TagContext& C)
{
    // Code 70 decodes as PlaceObject3; any other code decodes as PlaceObject2.
    return ReadPlaceObject2(R, C.Code == 70 ? 3 : 2, C.SwfVersion);
}

TagValue DecodeDefineShape(Reader& R, const TagContext& C)
{
    DefineShape S;
    S.Version = ShapeVersionOf(C.Code);
    S.Id = R.UI16();
    S.Bounds = ReadRect(R);
    // Only version 4 has edge bounds and its flag byte before the geometry.
    if (S.Version == 4) {
        S.EdgeBounds = ReadRect(R);
        S.Flags4 = R.UI8();
    }
    S.Geometry = ReadShapeWithStyle(R, S.Version);
    return S;
}

// The end edges start Offset bytes after the offset field; the start edges must end by then.
TagValue DecodeDefineMorphShape(Reader& R, const TagContext& C)
{
    DefineMorphShape S;
    S.Version = C.Code == 84 ? 2 : 1;
    S.Id = R.UI16();
    S.StartBounds = ReadRect(R);
    S.EndBounds = ReadRect(R);
    if (S.Version == 2) {
        S.StartEdgeBounds = ReadRect(R);
        S.EndEdgeBounds = ReadRect(R);
        S.Flags2 = R.UI8();
    }
    // The offset is counted from just after this field. It is checked against the remaining bytes
    // before any styles are read.
    const uint32_t Offset = R.UI32();
    const size_t Base = R.Position();
    if (Offset > R.Remaining())
        R.Fail("morph shape end edges offset " + std::to_string(Offset) + " past the tag");
    ReadMorphStyles(R, S.Styles, S.Version);
    S.StartEdges = ReadGlyphShape(R);
    const size_t End = Base + Offset;
    if (R.Position() > End)
        R.Fail("morph shape start edges run past the end edges offset");
    // Example: Base 30 and Offset 200 give End 230. If the start edges stop at 225, 5 bytes are
    // skipped before the end edges.
    R.Skip(End - R.Position());
    S.EndEdges = ReadGlyphShape(R);
    return S;
}

TagValue DecodeDefineSprite(Reader& R, const TagContext& C)
{
    return ReadSprite(R, C.SwfVersion, C.Nesting, C.Warnings);
}

// Code 7 is the version-1 button; any other code is read as DefineButton2.
TagValue DecodeDefineButton(Reader& R, const TagContext& C) { return ReadButton(R, C.Code == 7 ? 1 : 2, C.Warnings); }

TagValue DecodeDefineButtonCxform(Reader& R, const TagContext&)
{
    DefineButtonCxform C;
    C.ButtonId = R.UI16();
    C.ColorTransform = ReadCxForm(R);
    return C;
}

// ---- the typed movie ----

TagValue DecodeTag(const Tag& T, uint8_t SwfVersion, std::vector<std::string>* Warnings)
{
    // A top-level tag starts at nesting depth 0.
    return DecodeChecked(T, SwfVersion, 0, Warnings);
}

Movie DecodeMovie(std::span<const uint8_t> File, const DecodeOptions& Options)
{
    SwfMovie Raw = Decode(File, Options);
    Movie M;
    M.Header = Raw.Header;
    M.Warnings = std::move(Raw.Warnings);
    M.Tags.reserve(Raw.Tags.size());
    for (const Tag& T : Raw.Tags) {
        TagValue V;
        // In lenient mode, only an SwfError is caught. It becomes a warning and the tag's raw
        // bytes are kept as an UnknownTag. Other exceptions, and every error in strict mode,
        // propagate.
        if (Options.Lenient) {
            try {
                V = DecodeTag(T, M.Header.Version, &M.Warnings);
            } catch (const SwfError& E) {
                M.Warnings.push_back(E.what() + std::string("; the tag is skipped"));
                V = UnknownTag{T.Code, T.Body};
            }
        } else {
            V = DecodeTag(T, M.Header.Version, &M.Warnings);
        }
        // The header form, file offset and stored body length are carried over from the raw tag.
        TypedTag TT(std::move(V), T.LongHeader);
        TT.Offset = T.Offset;
        TT.BodyLength = T.Body.size();
        M.Tags.push_back(std::move(TT));
    }
    return M;
}

}  // namespace swf

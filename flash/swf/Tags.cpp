// The control and placement tags, shapes, sprites, buttons, and the typed movie over the tag table.
// Fonts and text are in TextTags.cpp, bitmaps in BitmapTags.cpp.
#include "Tags.h"

#include <algorithm>

#include "TagCodecs.h"
#include "TagTable.h"

namespace swf {

namespace {

constexpr int MaxSpriteNesting = 16;

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::vector<uint8_t> ToVector(std::span<const uint8_t> B) { return {B.begin(), B.end()}; }

// ---- clip actions and filters ----

uint32_t ReadEventFlags(Reader& R, uint8_t Version) { return Version >= 6 ? R.UI32() : R.UI16(); }

void WriteEventFlags(Writer& W, uint32_t Flags, uint8_t Version)
{
    if (Version >= 6)
        W.UI32(Flags);
    else if (Flags > 0xFFFF)
        throw SwfError(W.Size(), "clip event flags above 16 bits need SWF 6 or later");
    else
        W.UI16(static_cast<uint16_t>(Flags));
}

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
        if (Version >= 6 && (Events & ClipEvent::KeyPress))
            Rec.KeyCode = Body.UI8();
        Rec.Actions = DecodeActions(Body);
        C.Records.push_back(std::move(Rec));
    }
    return C;
}

void WriteClipActions(Writer& W, const ClipActions& C, uint8_t Version)
{
    W.UI16(C.Reserved);
    WriteEventFlags(W, C.AllEvents, Version);
    for (const ClipActionRecord& Rec : C.Records) {
        if (Rec.Events == 0)
            throw SwfError(W.Size(), "clip action record without events (it would end the list)");
        WriteEventFlags(W, Rec.Events, Version);
        Writer Body;
        if (Version >= 6 && (Rec.Events & ClipEvent::KeyPress))
            Body.UI8(Rec.KeyCode);
        EncodeActions(Body, Rec.Actions);
        W.UI32(static_cast<uint32_t>(Body.Size()));
        W.Bytes(Body.Data());
    }
    WriteEventFlags(W, 0, Version);
}

// Bytes of a filter's data after its id.
size_t FilterSize(Reader& R, uint8_t Id)
{
    switch (Id) {
    case 0: return 23;
    case 1: return 9;
    case 2: return 15;
    case 3: return 27;
    case 4:
    case 7: {
        Reader Peek = R;
        return 1 + size_t(Peek.UI8()) * 5 + 19;
    }
    case 5: {
        Reader Peek = R;
        const size_t X = Peek.UI8(), Y = Peek.UI8();
        return 2 + 8 + 4 * X * Y + 4 + 1;
    }
    case 6: return 80;
    default: R.Fail("unknown filter type " + std::to_string(Id));
    }
}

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

// ---- placement ----

PlaceObject2 ReadPlaceObject2(Reader& R, int Version, uint8_t SwfVersion)
{
    PlaceObject2 P;
    P.Version = Version;
    const uint8_t F = R.UI8();
    const uint8_t F3 = Version == 3 ? R.UI8() : 0;
    P.Move = F & 0x01;
    P.Flags3Reserved = F3 & 0xE0;
    P.HasImage = F3 & 0x10;
    P.Depth = R.UI16();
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
    if (F & 0x80)
        P.Actions = ReadClipActions(R, SwfVersion);
    return P;
}

void WritePlaceObject2(Writer& W, const PlaceObject2& P, uint8_t SwfVersion)
{
    const bool V3 = P.Version == 3;
    if (!V3 && (P.ClassName || P.Filters || P.BlendMode || P.BitmapCache || P.HasImage || P.Flags3Reserved))
        throw SwfError(W.Size(), "PlaceObject2 cannot hold PlaceObject3 fields");
    if (P.ClassName && !(P.HasImage && P.CharacterId) && !V3)
        throw SwfError(W.Size(), "class name needs PlaceObject3");
    W.UI8(static_cast<uint8_t>((P.Actions ? 0x80 : 0) | (P.ClipDepth ? 0x40 : 0) | (P.Name ? 0x20 : 0) |
                               (P.Ratio ? 0x10 : 0) | (P.ColorTransform ? 0x08 : 0) | (P.Transform ? 0x04 : 0) |
                               (P.CharacterId ? 0x02 : 0) | (P.Move ? 0x01 : 0)));
    // The class name is stored when either flag calls for it; HasClassName is set unless the image
    // rule alone already does.
    const bool ImageNamesClass = P.HasImage && P.CharacterId;
    if (V3)
        W.UI8(static_cast<uint8_t>((P.Flags3Reserved & 0xE0) | (P.HasImage ? 0x10 : 0) |
                                   (P.ClassName && !ImageNamesClass ? 0x08 : 0) | (P.BitmapCache ? 0x04 : 0) |
                                   (P.BlendMode ? 0x02 : 0) | (P.Filters ? 0x01 : 0)));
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
    if (P.Actions)
        WriteClipActions(W, *P.Actions, SwfVersion);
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

void WriteButtonRecords(Writer& W, const std::vector<ButtonRecord>& List, int Version)
{
    for (const ButtonRecord& B : List) {
        uint8_t Flags = B.Flags;
        if (Version == 2)
            Flags = static_cast<uint8_t>((Flags & ~(ButtonState::HasFilterList | ButtonState::HasBlendMode)) |
                                         (B.Filters ? ButtonState::HasFilterList : 0) |
                                         (B.BlendMode ? ButtonState::HasBlendMode : 0));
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

DefineButton ReadButton(Reader& R, int Version, std::vector<std::string>* Warnings)
{
    DefineButton B;
    B.Version = Version;
    B.Id = R.UI16();
    if (Version == 1) {
        B.Records = ReadButtonRecords(R, 1);
        B.Actions = DecodeActions(R);
        return B;
    }
    B.Flags = R.UI8();
    const size_t OffsetAt = R.Position();
    const uint16_t ActionOffset = R.UI16();
    B.Records = ReadButtonRecords(R, 2);
    if (ActionOffset == 0)
        return B;
    // The actions start ActionOffset bytes from the offset field.
    const size_t Start = OffsetAt + ActionOffset, At = R.Position();
    if (Start < At)
        R.Fail("button actions at offset " + std::to_string(ActionOffset) + " lie inside the button records");
    if (Start > R.Size())
        R.Fail("button actions at offset " + std::to_string(ActionOffset) + " lie past the end of the tag");
    if (Start > At) {
        if (Warnings)
            Warnings->push_back("offset " + std::to_string(R.Offset()) + ": " + std::to_string(Start - At) +
                                " bytes before the button actions ignored");
        R.Skip(Start - At);
    }
    for (;;) {
        const size_t SizeAt = R.Offset();
        const uint16_t Size = R.UI16();
        if (Size != 0 && Size < 4)
            throw SwfError(SizeAt, "button action size " + std::to_string(Size) + " is shorter than its header");
        Reader Body = Size ? R.Sub(Size - 2, "button action") : R.Sub(R.Remaining(), "button action");
        ButtonCondAction A;
        A.Conditions = Body.UI16();
        A.Actions = DecodeActions(Body);
        B.CondActions.push_back(std::move(A));
        if (Size == 0 || R.AtEnd())
            return B;
    }
}

void WriteButton(Writer& W, const DefineButton& B)
{
    if (B.Version != 1 && B.Version != 2)
        throw SwfError(W.Size(), "DefineButton version " + std::to_string(B.Version) + " does not exist");
    W.UI16(B.Id);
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
    const size_t OffsetAt = W.Size();
    W.UI16(0);
    WriteButtonRecords(W, B.Records, 2);
    if (B.CondActions.empty())
        return;
    if (W.Size() - OffsetAt > 0xFFFF)
        throw SwfError(W.Size(), "button records longer than 65535 bytes");
    W.PatchUI16(OffsetAt, static_cast<uint16_t>(W.Size() - OffsetAt));
    for (size_t I = 0; I < B.CondActions.size(); ++I) {
        const ButtonCondAction& A = B.CondActions[I];
        Writer Body;
        Body.UI16(A.Conditions);
        EncodeActions(Body, A.Actions);
        const bool Last = I + 1 == B.CondActions.size();
        if (!Last && Body.Size() + 2 > 0xFFFF)
            throw SwfError(W.Size(), "button action longer than 65535 bytes");
        W.UI16(Last ? 0 : static_cast<uint16_t>(Body.Size() + 2));
        W.Bytes(Body.Data());
    }
}

// ---- shapes and sprites ----

int ShapeVersionOf(uint16_t Code)
{
    switch (Code) {
    case 2: return 1;
    case 22: return 2;
    case 32: return 3;
    default: return 4;
    }
}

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

// Decodes one tag's body with the table's decoder; bytes a typed tag leaves unread are a warning.
TagValue DecodeChecked(const Tag& T, uint8_t V, int Nesting, std::vector<std::string>* Warnings)
{
    const TagDescriptor* D = FindTag(T.Code);
    if (!D || !D->Decode)
        return UnknownTag{T.Code, T.Body};
    const size_t BodyOffset = T.Offset + (T.LongHeader || T.Body.size() >= 0x3F ? 6 : 2);
    Reader R(T.Body, BodyOffset, D->Name);
    TagValue Value = D->Decode(R, TagContext{T.Code, V, Nesting, Warnings});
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
    std::vector<std::string> Local;
    const std::vector<Tag> Raw = ReadTags(R, Warnings ? *Warnings : Local);
    S.Tags.reserve(Raw.size());  // typed tags are large: no growth by doubling
    for (const Tag& Child : Raw) {
        TypedTag TT(DecodeChecked(Child, V, Nesting + 1, Warnings), Child.LongHeader);
        TT.Offset = Child.Offset;
        TT.BodyLength = Child.Body.size();
        S.Tags.push_back(std::move(TT));
    }
    return S;
}

// The table's encoder column as functions of a TagValue.
template <auto F>
struct BodyEncoder;
template <class T, void (*F)(const T&, Writer&, uint8_t)>
struct BodyEncoder<F> {
    static void Encode(const TagValue& V, Writer& W, uint8_t SwfVersion) { F(std::get<T>(V), W, SwfVersion); }
};

struct TagEncoder {
    uint16_t Code;
    void (*Encode)(const TagValue& V, Writer& W, uint8_t SwfVersion);
};

#define SWF_TYPED_ENCODER(Code, Name, Decoder, Encoder) {Code, BodyEncoder<Encoder>::Encode},
#define SWF_RAW_ENCODER(Code, Name)
constexpr TagEncoder Encoders[] = {SWF_TAGS(SWF_TYPED_ENCODER, SWF_RAW_ENCODER)};
#undef SWF_TYPED_ENCODER
#undef SWF_RAW_ENCODER

// The body of a typed value, by the encoder of its code.
void EncodeBody(const TagValue& Value, uint16_t Code, Writer& W, uint8_t V)
{
    if (const auto* U = std::get_if<UnknownTag>(&Value)) {
        W.Bytes(U->Body);
        return;
    }
    const auto* It = std::ranges::lower_bound(Encoders, Code, {}, &TagEncoder::Code);
    if (It == std::ranges::end(Encoders) || It->Code != Code)
        throw SwfError(0, "no encoder for " + TagName(Code));
    It->Encode(Value, W, V);
}

}  // namespace

// ---- the table's codecs ----

TagValue DecodeEnd(Reader&, const TagContext&) { return EndTag{}; }
void EncodeEnd(const EndTag&, Writer&, uint8_t) {}

TagValue DecodeShowFrame(Reader&, const TagContext&) { return ShowFrame{}; }
void EncodeShowFrame(const ShowFrame&, Writer&, uint8_t) {}

TagValue DecodeSetBackgroundColor(Reader& R, const TagContext&) { return SetBackgroundColor{ReadRgb(R)}; }
void EncodeSetBackgroundColor(const SetBackgroundColor& S, Writer& W, uint8_t) { WriteRgb(W, S.Color); }

TagValue DecodeFileAttributes(Reader& R, const TagContext&) { return FileAttributes{R.UI32()}; }
void EncodeFileAttributes(const FileAttributes& F, Writer& W, uint8_t) { W.UI32(F.Flags); }

TagValue DecodeMetadata(Reader& R, const TagContext&) { return Metadata{R.String()}; }
void EncodeMetadata(const Metadata& M, Writer& W, uint8_t) { W.String(M.Xml); }

TagValue DecodeProtect(Reader& R, const TagContext&) { return Protect{ToVector(R.Rest())}; }
void EncodeProtect(const Protect& P, Writer& W, uint8_t) { W.Bytes(P.Password); }

TagValue DecodeScriptLimits(Reader& R, const TagContext&)
{
    ScriptLimits S;
    S.MaxRecursionDepth = R.UI16();
    S.ScriptTimeoutSeconds = R.UI16();
    return S;
}

void EncodeScriptLimits(const ScriptLimits& S, Writer& W, uint8_t)
{
    W.UI16(S.MaxRecursionDepth);
    W.UI16(S.ScriptTimeoutSeconds);
}

TagValue DecodeFrameLabel(Reader& R, const TagContext&)
{
    FrameLabel L;
    L.Name = R.String();
    if (!R.AtEnd())
        L.NamedAnchor = R.UI8();
    return L;
}

void EncodeFrameLabel(const FrameLabel& L, Writer& W, uint8_t)
{
    W.String(L.Name);
    if (L.NamedAnchor)
        W.UI8(*L.NamedAnchor);
}

TagValue DecodeDoAction(Reader& R, const TagContext&) { return DoAction{DecodeActions(R)}; }
void EncodeDoAction(const DoAction& D, Writer& W, uint8_t) { EncodeActions(W, D.Actions); }

TagValue DecodeDoInitAction(Reader& R, const TagContext&)
{
    DoInitAction D;
    D.SpriteId = R.UI16();
    D.Actions = DecodeActions(R);
    return D;
}

void EncodeDoInitAction(const DoInitAction& D, Writer& W, uint8_t)
{
    W.UI16(D.SpriteId);
    EncodeActions(W, D.Actions);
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

TagValue DecodeRemoveObject(Reader& R, const TagContext& C)
{
    RemoveObject O;
    if (C.Code == 5) {
        O.Version = 1;
        O.CharacterId = R.UI16();
    }
    O.Depth = R.UI16();
    return O;
}

void EncodeRemoveObject(const RemoveObject& O, Writer& W, uint8_t)
{
    if (O.Version == 1)
        W.UI16(O.CharacterId);
    W.UI16(O.Depth);
}

TagValue DecodePlaceObject(Reader& R, const TagContext&)
{
    PlaceObject P;
    P.CharacterId = R.UI16();
    P.Depth = R.UI16();
    P.Transform = ReadMatrix(R);
    if (!R.AtEnd())
        P.ColorTransform = ReadCxForm(R);
    return P;
}

void EncodePlaceObject(const PlaceObject& P, Writer& W, uint8_t)
{
    W.UI16(P.CharacterId);
    W.UI16(P.Depth);
    WriteMatrix(W, P.Transform);
    if (P.ColorTransform)
        WriteCxForm(W, *P.ColorTransform);
}

TagValue DecodePlaceObject2(Reader& R, const TagContext& C)
{
    return ReadPlaceObject2(R, C.Code == 70 ? 3 : 2, C.SwfVersion);
}

void EncodePlaceObject2(const PlaceObject2& P, Writer& W, uint8_t SwfVersion) { WritePlaceObject2(W, P, SwfVersion); }

TagValue DecodeDefineShape(Reader& R, const TagContext& C)
{
    DefineShape S;
    S.Version = ShapeVersionOf(C.Code);
    S.Id = R.UI16();
    S.Bounds = ReadRect(R);
    if (S.Version == 4) {
        S.EdgeBounds = ReadRect(R);
        S.Flags4 = R.UI8();
    }
    S.Geometry = ReadShapeWithStyle(R, S.Version);
    return S;
}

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

TagValue DecodeDefineSprite(Reader& R, const TagContext& C)
{
    return ReadSprite(R, C.SwfVersion, C.Nesting, C.Warnings);
}

void EncodeDefineSprite(const DefineSprite& S, Writer& W, uint8_t SwfVersion)
{
    W.UI16(S.Id);
    W.UI16(S.FrameCount);
    for (const TypedTag& Child : S.Tags)
        WriteTag(W, EncodeTag(Child, SwfVersion));
}

TagValue DecodeDefineButton(Reader& R, const TagContext& C) { return ReadButton(R, C.Code == 7 ? 1 : 2, C.Warnings); }
void EncodeDefineButton(const DefineButton& B, Writer& W, uint8_t) { WriteButton(W, B); }

TagValue DecodeDefineButtonCxform(Reader& R, const TagContext&)
{
    DefineButtonCxform C;
    C.ButtonId = R.UI16();
    C.ColorTransform = ReadCxForm(R);
    return C;
}

void EncodeDefineButtonCxform(const DefineButtonCxform& C, Writer& W, uint8_t)
{
    W.UI16(C.ButtonId);
    WriteCxForm(W, C.ColorTransform);
}

// ---- the typed movie ----

uint16_t CodeOf(const TagValue& Value)
{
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
            [](const DefineSprite&) -> uint16_t { return 39; },
            [](const DefineButton& B) -> uint16_t { return B.Version == 1 ? 7 : 34; },
            [](const DefineButtonCxform&) -> uint16_t { return 23; },
            [](const UnknownTag& U) -> uint16_t { return U.Code; },
            [](const auto& Other) -> uint16_t { return TagCodeOf(Other); },
        },
        Value);
}

TagValue DecodeTag(const Tag& T, uint8_t SwfVersion, std::vector<std::string>* Warnings)
{
    return DecodeChecked(T, SwfVersion, 0, Warnings);
}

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

Movie DecodeMovie(std::span<const uint8_t> File, const DecodeOptions& Options)
{
    SwfMovie Raw = Decode(File, Options);
    Movie M;
    M.Header = Raw.Header;
    M.Warnings = std::move(Raw.Warnings);
    M.Tags.reserve(Raw.Tags.size());
    for (const Tag& T : Raw.Tags) {
        TypedTag TT(DecodeTag(T, M.Header.Version, &M.Warnings), T.LongHeader);
        TT.Offset = T.Offset;
        TT.BodyLength = T.Body.size();
        M.Tags.push_back(std::move(TT));
    }
    return M;
}

std::vector<uint8_t> EncodeMovie(const Movie& M)
{
    SwfMovie Raw;
    Raw.Header = M.Header;
    for (const TypedTag& T : M.Tags)
        Raw.Tags.push_back(EncodeTag(T, M.Header.Version));
    return Encode(Raw);
}

}  // namespace swf

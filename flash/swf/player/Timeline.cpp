/*
 * Turns a decoded movie into what the player reads. The constructor walks the movie's tags to
 * index the defining tags by id, the text settings and the exported names. It also builds a
 * timeline for the root and for every sprite and button, sorting each timeline's control tags into
 * frames at each ShowFrame. Imports reads the ImportAssets tags out of raw tag bodies, and
 * AddImport then links local ids to another Library. Sprite, Character and Home follow those links
 * until a library that defines the id itself. Every pointer stored here points into FMovie's tags.
 */
#include "Timeline.h"

#include <algorithm>
#include <cctype>

#include "Utf8.h"

namespace swf::player {

// Only the bytes A to Z change, so bytes of 0x80 and above keep their case. Export keys and
// lookups both go through this, so they match each other.
std::string LowerAscii(std::string S)
{
    for (char& C : S)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return S;
}

// Two names that are both pure ASCII are compared byte by byte with tolower. If either name holds
// a byte of 0x80 or above, both go through the UTF-8 case folding instead.
bool SameNameIgnoringCase(const std::string& A, const std::string& B)
{
    auto Ascii = [](const std::string& S) {
        // The cast to uint8_t keeps a signed char from making a high byte look below 0x80.
        return std::all_of(S.begin(), S.end(), [](char C) { return uint8_t(C) < 0x80; });
    };
    if (!Ascii(A) || !Ascii(B))
        return avm1::utf8::FoldCase(A) == avm1::utf8::FoldCase(B);
    // The size check has to come first: the three-iterator std::equal reads B for as many bytes as
    // A holds.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](unsigned char X, unsigned char Y) {
               return std::tolower(X) == std::tolower(Y);
           });
}

namespace {

// The kind comes from the tag: a character with the Move flag gives Replace, a character alone
// gives Place, and no character gives Modify whatever Move says.
Control FromPlace2(const PlaceObject2& P)
{
    Control C;
    C.Type = P.CharacterId ? (P.Move ? Control::Replace : Control::Place) : Control::Modify;
    C.Depth = P.Depth;
    C.CharacterId = P.CharacterId.value_or(0);
    C.Transform = P.Transform;
    C.ColorTransform = P.ColorTransform;
    C.Ratio = P.Ratio;
    C.Name = P.Name;
    C.ClipDepth = P.ClipDepth;
    // Filters stays unset when the tag has no filter list, but is set and empty when the tag has
    // an empty one, so the two cases stay distinct.
    if (P.Filters) {
        C.Filters.emplace();
        for (const Filter& F : *P.Filters)
            C.Filters->push_back(DecodeFilter(F));
    }
    C.BlendMode = P.BlendMode;
    if (P.BitmapCache)
        C.CacheAsBitmap = *P.BitmapCache != 0;
    // Events points into the tag's own clip actions and lives as long as the movie does.
    C.Events = P.Actions ? &*P.Actions : nullptr;
    return C;
}

}  // namespace

// Frames are searched in order, so a label used in frames 3 and 7 gives 3.
std::optional<int> TimelineDef::FindLabel(const std::string& Label) const
{
    for (size_t F = 0; F < Frames.size(); ++F)
        for (const std::string& L : Frames[F].Labels)
            if (SameNameIgnoringCase(L, Label))
                return static_cast<int>(F);
    return std::nullopt;
}

// Only the listed defining tag types yield their Id. Every other tag, DefineButtonCxform and
// ExportAssets among them, gives nothing.
std::optional<uint16_t> DefinedId(const TagValue& V)
{
    return std::visit(
        [](const auto& T) -> std::optional<uint16_t> {
            using Type = std::decay_t<decltype(T)>;
            if constexpr (std::is_same_v<Type, DefineShape> || std::is_same_v<Type, DefineMorphShape> ||
                          std::is_same_v<Type, DefineBits> ||
                          std::is_same_v<Type, DefineBitsJpeg> || std::is_same_v<Type, DefineBitsLossless> ||
                          std::is_same_v<Type, DefineFont> || std::is_same_v<Type, DefineFont2> ||
                          std::is_same_v<Type, DefineText> || std::is_same_v<Type, DefineEditText> ||
                          std::is_same_v<Type, DefineSprite> || std::is_same_v<Type, DefineButton>)
                return T.Id;
            else
                return std::nullopt;
        },
        V);
}

Library::Library(Movie M) : FMovie(std::move(M))
{
    std::map<uint16_t, const CxForm*> ButtonCxforms;  // the first DefineButtonCxform of each button
    // This pass runs before the main one, so a DefineButton still finds a DefineButtonCxform that
    // comes after it in the tags.
    for (const TypedTag& T : FMovie.Tags)
        if (auto* C = std::get_if<DefineButtonCxform>(&T.Value))
            ButtonCxforms.emplace(C->ButtonId, &C->ColorTransform);
    for (const TypedTag& T : FMovie.Tags) {
        if (auto* S = std::get_if<CsmTextSettings>(&T.Value))
            FTextSettings.emplace(S->TextId, S);
        const auto Id = DefinedId(T.Value);
        if (!Id)
            continue;
        // A duplicate id is only recorded as a warning. Its sprite or button is not rebuilt, so
        // FSprites always matches the definition FCharacters keeps.
        if (!FCharacters.emplace(*Id, &T.Value).second) {
            FWarnings.push_back("offset " + std::to_string(T.Offset) + ": character " + std::to_string(*Id) +
                                " defined again; the first definition stays");
            continue;
        }
        if (auto* S = std::get_if<DefineSprite>(&T.Value))
            FSprites.emplace(S->Id, Build(S->Id, S->Tags, S->FrameCount));
        if (auto* B = std::get_if<DefineButton>(&T.Value)) {
            const auto C = ButtonCxforms.find(B->Id);
            FSprites.emplace(B->Id, UpState(*B, C == ButtonCxforms.end() ? nullptr : C->second));
        }
    }
    // The root gets id 0 and is built from the top-level tags. Definition tags are skipped there
    // because they are not control tags.
    FRoot = Build(0, FMovie.Tags, FMovie.Header.FrameCount);
    for (const TypedTag& T : FMovie.Tags)
        if (auto* E = std::get_if<ExportAssets>(&T.Value))
            for (const ExportAssets::Asset& A : E->Assets) {
                // The assignment overwrites, so the last export of a name wins. FExportedIds still
                // keeps every id that was exported under any name.
                FExports[LowerAscii(A.Name)] = A.Id;
                FExportedIds.insert(A.Id);
            }
}

TimelineDef Library::Build(uint16_t Id, const std::vector<TypedTag>& Tags, size_t FrameCount)
{
    TimelineDef D;
    D.Id = Id;
    // The frames are those the tags hold, whatever the header declares: each ShowFrame ends one,
    // and control tags after the last one make one more.
    (void)FrameCount;
    // There is always at least one frame, even when the tag list is empty.
    D.Frames.resize(1);
    D.Complete = !Tags.empty() && std::holds_alternative<EndTag>(Tags.back().Value);
    size_t F = 0;
    bool Open = false;  // frame F has tags and no ShowFrame yet
    for (const TypedTag& T : Tags) {
        if (std::holds_alternative<ShowFrame>(T.Value)) {
            ++F;
            Open = false;
            continue;
        }
        if (std::holds_alternative<EndTag>(T.Value))
            break;
        // Tags that are not control tags neither open a frame nor make a new one.
        const bool IsControl = std::holds_alternative<PlaceObject>(T.Value) || std::holds_alternative<PlaceObject2>(T.Value) ||
                               std::holds_alternative<RemoveObject>(T.Value) || std::holds_alternative<DoAction>(T.Value) ||
                               std::holds_alternative<DoInitAction>(T.Value) || std::holds_alternative<FrameLabel>(T.Value);
        if (!IsControl)
            continue;
        // Frames made only of ShowFrames get here as empty FrameDefs. For example, Place,
        // ShowFrame, ShowFrame, Place makes frame 1 empty and puts the second Place in frame 2.
        if (F >= D.Frames.size())
            D.Frames.resize(F + 1);
        Open = true;
        FrameDef& Frame = D.Frames[F];
        if (auto* P = std::get_if<PlaceObject>(&T.Value)) {
            Control C;
            C.Depth = P->Depth;
            C.CharacterId = P->CharacterId;
            C.Transform = P->Transform;
            C.ColorTransform = P->ColorTransform;
            Frame.Controls.push_back(C);
        } else if (auto* P2 = std::get_if<PlaceObject2>(&T.Value)) {
            Frame.Controls.push_back(FromPlace2(*P2));
        } else if (auto* R = std::get_if<RemoveObject>(&T.Value)) {
            Control C;
            C.Type = Control::Remove;
            C.Depth = R->Depth;
            Frame.Controls.push_back(C);
        } else if (auto* A = std::get_if<DoAction>(&T.Value)) {
            Frame.Actions.push_back(&A->Actions);
            // ActionsAt lets a caller run each DoAction after just the Controls that came before
            // it in the tags.
            Frame.ActionsAt.push_back(Frame.Controls.size());
        } else if (auto* I = std::get_if<DoInitAction>(&T.Value)) {
            Frame.InitActions.push_back(I);
        } else if (auto* L = std::get_if<FrameLabel>(&T.Value)) {
            Frame.Labels.push_back(L->Name);
        }
    }
    // Trace of Place, ShowFrame, ShowFrame, Place, End: F ends at 2 with Open set, so there are 3
    // frames and Complete becomes false. Trace of ShowFrame, ShowFrame: F is 2 with Open clear, so
    // this grows Frames from 1 to 2.
    D.Frames.resize(std::max<size_t>(F + (Open ? 1 : 0), 1));
    // Tags after the last ShowFrame make a frame that plays once: the timeline stays there.
    if (Open)
        D.Complete = false;
    return D;
}

// Only records flagged for the up state are placed, in record order, and each is a Place control.
// A version 2 button takes each record's own colour transform. Otherwise every record gets the
// DefineButtonCxform, if one exists.
TimelineDef Library::UpState(const DefineButton& B, const CxForm* Cxform)
{
    TimelineDef D;
    D.Id = B.Id;
    D.Button = true;
    D.Frames.resize(1);
    for (const ButtonRecord& R : B.Records) {
        if (!(R.Flags & ButtonState::Up))
            continue;
        Control C;
        C.Depth = R.Depth;
        C.CharacterId = R.CharacterId;
        C.Transform = R.Transform;
        if (B.Version == 2)
            C.ColorTransform = R.ColorTransform;
        else if (Cxform)
            C.ColorTransform = *Cxform;
        if (R.Filters) {
            C.Filters.emplace();
            for (const Filter& F : *R.Filters)
                C.Filters->push_back(DecodeFilter(F));
        }
        C.BlendMode = R.BlendMode;
        D.Frames[0].Controls.push_back(C);
    }
    return D;
}

// This movie's own timelines come first. An imported id is then looked up in the library it came
// from, under that library's id, and that lookup may follow further imports.
const TimelineDef* Library::Sprite(uint16_t Id) const
{
    const auto It = FSprites.find(Id);
    if (It != FSprites.end())
        return &It->second;
    const auto I = FImported.find(Id);
    return I == FImported.end() ? nullptr : I->second.first->Sprite(I->second.second);
}

// This follows the same order of lookup as Sprite, but for the defining tag.
const TagValue* Library::Character(uint16_t Id) const
{
    const auto It = FCharacters.find(Id);
    if (It != FCharacters.end())
        return It->second;
    const auto I = FImported.find(Id);
    return I == FImported.end() ? nullptr : I->second.first->Character(I->second.second);
}

// FCharacters is walked in id order, and fonts without glyphs are skipped. A font of the requested
// style is returned at once. Otherwise the lowest-id font of that name is kept: with bold id 3 and
// plain id 5, asking for plain gives 5 and asking for italic gives 3.
const DefineFont2* Library::EmbeddedFont(const std::string& Name, bool Bold, bool Italic) const
{
    const DefineFont2* Found = nullptr;
    for (const auto& [Id, V] : FCharacters) {
        auto* F = std::get_if<DefineFont2>(V);
        if (!F || F->Glyphs.empty())
            continue;
        std::string Own = F->Name;
        // Trailing NUL bytes in the stored font name are trimmed before the comparison.
        while (!Own.empty() && Own.back() == '\0')
            Own.pop_back();
        if (!SameNameIgnoringCase(Own, Name))
            continue;
        if (bool(F->Flags & FontFlag::Bold) == Bold && bool(F->Flags & FontFlag::Italic) == Italic)
            return F;
        if (!Found)
            Found = F;
    }
    return Found;
}

const CsmTextSettings* Library::TextSettings(uint16_t FieldId) const
{
    const auto It = FTextSettings.find(FieldId);
    return It == FTextSettings.end() ? nullptr : It->second;
}

// The bodies of tags 57 and 71 hold a NUL-terminated URL, then a little-endian count, then pairs
// of a 16-bit id and a NUL-terminated name. Tag 71 also has two more bytes after the URL.
std::vector<Library::Import> Library::Imports() const
{
    std::vector<Import> Out;
    for (const TypedTag& T : FMovie.Tags) {
        const auto* U = std::get_if<UnknownTag>(&T.Value);
        if (!U || (U->Code != 57 && U->Code != 71))  // ImportAssets, ImportAssets2
            continue;
        const std::vector<uint8_t>& B = U->Body;
        size_t At = 0;
        auto Text = [&]() {
            std::string S;
            while (At < B.size() && B[At])
                S += char(B[At++]);
            // This steps past the NUL terminator, or past the end when the body ran out first.
            ++At;
            return S;
        };
        auto Word = [&]() {
            // Bytes 01 02 read as 0x0201, which is 513. When fewer than two bytes remain, this
            // gives 0 but still advances At.
            const uint16_t V = At + 1 < B.size() ? uint16_t(B[At] | B[At + 1] << 8) : 0;
            At += 2;
            return V;
        };
        Import I;
        I.Url = Text();
        if (U->Code == 71)
            At += 2;  // reserved bytes
        const uint16_t Count = Word();
        // Reading stops at the end of the body even if the count promises more assets.
        for (uint16_t N = 0; N < Count && At < B.size(); ++N) {
            const uint16_t Id = Word();
            I.Assets.emplace_back(Id, Text());
        }
        Out.push_back(std::move(I));
    }
    return Out;
}

void Library::AddImport(uint16_t Id, const Library& From, uint16_t TheirId)
{
    // An id this movie defines is never redirected. A second AddImport for the same id replaces
    // the first one.
    if (!FCharacters.count(Id))
        FImported[Id] = {&From, TheirId};
}

std::pair<const Library*, uint16_t> Library::Home(uint16_t Id) const
{
    const auto I = FImported.find(Id);
    // The chain stops at the first library that defines the id itself or has not imported it.
    if (I == FImported.end() || FCharacters.count(Id))
        return {this, Id};
    return I->second.first->Home(I->second.second);
}

std::optional<uint16_t> Library::Exported(const std::string& Name) const
{
    // The name is lower-cased just as the constructor lowered the export keys.
    auto It = FExports.find(LowerAscii(Name));
    return It == FExports.end() ? std::nullopt : std::optional<uint16_t>(It->second);
}

bool Library::IsExported(uint16_t Id) const
{
    return FExportedIds.count(Id) != 0;
}

}  // namespace swf::player

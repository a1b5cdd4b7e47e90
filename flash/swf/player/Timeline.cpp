#include "Timeline.h"

#include <algorithm>
#include <cctype>

namespace swf::player {

bool SameNameIgnoringCase(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](unsigned char X, unsigned char Y) {
               return std::tolower(X) == std::tolower(Y);
           });
}

namespace {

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
    C.Events = P.Actions ? &*P.Actions : nullptr;
    return C;
}

}  // namespace

std::optional<int> TimelineDef::FindLabel(const std::string& Label) const
{
    for (size_t F = 0; F < Frames.size(); ++F)
        for (const std::string& L : Frames[F].Labels)
            if (SameNameIgnoringCase(L, Label))
                return static_cast<int>(F);
    return std::nullopt;
}

std::optional<uint16_t> DefinedId(const TagValue& V)
{
    return std::visit(
        [](const auto& T) -> std::optional<uint16_t> {
            using Type = std::decay_t<decltype(T)>;
            if constexpr (std::is_same_v<Type, DefineShape> || std::is_same_v<Type, DefineBits> ||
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

namespace {

// The body of ImportAssets (57) or ImportAssets2 (71): URL, [two reserved bytes], count, then
// id and name of each asset. Nothing when it is cut short.
std::optional<Library::ImportRequest> ReadImport(const UnknownTag& T)
{
    const std::vector<uint8_t>& B = T.Body;
    size_t At = 0;
    auto Text = [&](std::string& Out) {
        const auto End = std::find(B.begin() + std::ptrdiff_t(At), B.end(), uint8_t(0));
        if (End == B.end())
            return false;
        Out.assign(B.begin() + std::ptrdiff_t(At), End);
        At = size_t(End - B.begin()) + 1;
        return true;
    };
    auto U16 = [&](uint16_t& Out) {
        if (At + 2 > B.size())
            return false;
        Out = uint16_t(B[At] | B[At + 1] << 8);
        At += 2;
        return true;
    };
    Library::ImportRequest R;
    uint16_t Count = 0;
    if (!Text(R.Url) || (T.Code == 71 && (At += 2) > B.size()) || !U16(Count))
        return std::nullopt;
    for (uint16_t I = 0; I < Count; ++I) {
        uint16_t Id = 0;
        std::string Name;
        if (!U16(Id) || !Text(Name))
            return std::nullopt;
        R.Assets.emplace_back(Id, std::move(Name));
    }
    return R;
}

}  // namespace

Library::Library(Movie M) : FMovie(std::move(M))
{
    std::map<uint16_t, const CxForm*> ButtonCxforms;  // the first DefineButtonCxform of each button
    for (const TypedTag& T : FMovie.Tags)
        if (auto* C = std::get_if<DefineButtonCxform>(&T.Value))
            ButtonCxforms.emplace(C->ButtonId, &C->ColorTransform);
    for (const TypedTag& T : FMovie.Tags) {
        const auto Id = DefinedId(T.Value);
        if (!Id)
            continue;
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
    FRoot = Build(0, FMovie.Tags, FMovie.Header.FrameCount);
    for (const TypedTag& T : FMovie.Tags)
        if (auto* U = std::get_if<UnknownTag>(&T.Value); U && (U->Code == 57 || U->Code == 71)) {
            if (auto R = ReadImport(*U))
                FImports.push_back(std::move(*R));
            else
                FWarnings.push_back("offset " + std::to_string(T.Offset) + ": ImportAssets cut short");
        }
}

TimelineDef Library::Build(uint16_t Id, const std::vector<TypedTag>& Tags, size_t FrameCount)
{
    TimelineDef D;
    D.Id = Id;
    D.Frames.resize(std::max<size_t>(FrameCount, 1));
    size_t F = 0;
    bool Dropped = false;
    for (const TypedTag& T : Tags) {
        if (std::holds_alternative<ShowFrame>(T.Value)) {
            ++F;
            continue;
        }
        if (std::holds_alternative<EndTag>(T.Value))
            break;
        const bool IsControl = std::holds_alternative<PlaceObject>(T.Value) || std::holds_alternative<PlaceObject2>(T.Value) ||
                               std::holds_alternative<RemoveObject>(T.Value) || std::holds_alternative<DoAction>(T.Value) ||
                               std::holds_alternative<DoInitAction>(T.Value) || std::holds_alternative<FrameLabel>(T.Value);
        if (!IsControl)
            continue;
        if (F >= D.Frames.size()) {
            Dropped = true;
            continue;
        }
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
        } else if (auto* I = std::get_if<DoInitAction>(&T.Value)) {
            Frame.InitActions.push_back(I);
        } else if (auto* L = std::get_if<FrameLabel>(&T.Value)) {
            Frame.Labels.push_back(L->Name);
        }
    }
    if (Dropped)
        FWarnings.push_back((Id ? "sprite " + std::to_string(Id) : std::string("the root timeline")) +
                            ": tags after its last declared frame ignored");
    return D;
}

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
        D.Frames[0].Controls.push_back(C);
    }
    return D;
}

const TimelineDef* Library::Sprite(uint16_t Id) const
{
    const auto [Lib, OwnId] = Owner(Id);
    const auto It = Lib->FSprites.find(OwnId);
    return It == Lib->FSprites.end() ? nullptr : &It->second;
}

const TagValue* Library::Character(uint16_t Id) const
{
    const auto [Lib, OwnId] = Owner(Id);
    const auto It = Lib->FCharacters.find(OwnId);
    return It == Lib->FCharacters.end() ? nullptr : It->second;
}

std::optional<uint16_t> Library::ExportedId(const std::string& Name) const
{
    for (const TypedTag& T : FMovie.Tags)
        if (auto* E = std::get_if<ExportAssets>(&T.Value))
            for (const ExportAssets::Asset& A : E->Assets)
                if (A.Name == Name)
                    return A.Id;
    return std::nullopt;
}

void Library::Import(uint16_t Id, const Library& From, uint16_t FromId)
{
    if (!FCharacters.count(Id))
        FImported[Id] = From.Owner(FromId);
}

std::pair<const Library*, uint16_t> Library::Owner(uint16_t Id) const
{
    const auto It = FImported.find(Id);
    return It == FImported.end() ? std::pair<const Library*, uint16_t>(this, Id) : It->second;
}


}  // namespace swf::player

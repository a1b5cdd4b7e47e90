// Writes seed inputs for fuzz_swf into the directory given: the sample movie as FWS and CWS files
// (SWF 8 and 5), its tag stream behind the FWS and CWS framing bytes, each of its tags and each of
// its action blocks, in the input forms that fuzz_swf reads.
#include <cstdint>
#include <string>
#include <vector>

#include "../SwfSample.h"
#include "Assembler.h"
#include "Encoder.h"
#include "SeedFolder.h"

using namespace swf;

namespace {

using Bytes = std::vector<uint8_t>;

SeedFolder Seeds("swf_seeds");

Bytes Prefixed(uint8_t Selector, const Bytes& B)
{
    Bytes Out{Selector};
    Out.insert(Out.end(), B.begin(), B.end());
    return Out;
}

void Actions(const std::string& Name, const ActionBlock& A)
{
    Writer W;
    EncodeActions(W, A);
    Seeds.Write(Name, Prefixed(3, W.Take()));
}

void TagSeeds(const std::vector<TypedTag>& Tags, uint8_t Version, const std::string& Prefix)
{
    for (size_t I = 0; I < Tags.size(); ++I) {
        const Tag T = EncodeTag(Tags[I], Version);
        Bytes In{uint8_t(T.Code), uint8_t(T.Code >> 8)};
        In.insert(In.end(), T.Body.begin(), T.Body.end());
        const std::string Name = Prefix + std::to_string(I) + "-" + TagName(T.Code);
        Seeds.Write(Name, Prefixed(Version < 6 ? 0x42 : 2, In));
        if (const auto* D = std::get_if<DoAction>(&Tags[I].Value))
            Actions(Name + "-actions", D->Actions);
        if (const auto* S = std::get_if<DefineSprite>(&Tags[I].Value))
            TagSeeds(S->Tags, Version, Name + "-");
        if (const auto* B = std::get_if<DefineButton>(&Tags[I].Value)) {
            Actions(Name + "-release", B->Actions);
            for (const ButtonCondAction& A : B->CondActions)
                Actions(Name + "-condition", A.Actions);
        }
        if (const auto* P = std::get_if<PlaceObject2>(&Tags[I].Value); P && P->Actions)
            for (const ClipActionRecord& R : P->Actions->Records)
                Actions(Name + "-clip", R.Actions);
    }
}

// A DefineButton with its release actions and colour transform, and a DefineButton2 with a
// filtered, blended record and two transition actions.
std::vector<TypedTag> ButtonTags()
{
    DefineButton B1;
    B1.Version = 1;
    B1.Id = 90;
    B1.Records = {ButtonRecord{ButtonState::Up | ButtonState::HitTest, 1, 1, Matrix{}, {}, {}, {}}};
    B1.Actions = ActionBlock{Asm().Push("n").GetVariable().Increment().Stop().End().Take(), {}};
    CxForm Cx;
    Cx.HasMult = true;
    Cx.GreenMult = 128;
    DefineButton B2;
    B2.Id = 91;
    ButtonRecord Layered{ButtonState::HasFilterList | ButtonState::HasBlendMode | ButtonState::Over, 1, 2, Matrix{}, Cx,
                         std::vector<Filter>{{1, Bytes(9, 1)}}, uint8_t(3)};
    B2.Records = {ButtonRecord{}, Layered};
    B2.CondActions = {{0x0008, {Asm().Play().End().Take(), {}}}, {uint16_t(13 << 9), {Asm().Stop().End().Take(), {}}}};
    return {TypedTag(B1), TypedTag(DefineButtonCxform{90, Cx}), TypedTag(B2)};
}

// A DefineMorphShape2 from a square with a linear gradient to a wider one, with a line that
// thickens; the end edges pair a line with a curve.
std::vector<TypedTag> MorphTags()
{
    DefineMorphShape M;
    M.Version = 2;
    M.Id = 92;
    M.StartBounds = M.StartEdgeBounds = Rect{0, 400, 0, 400};
    M.EndBounds = M.EndEdgeBounds = Rect{0, 800, 0, 400};
    MorphFillStyle F;
    F.Start.Type = F.End.Type = FillType::LinearGradient;
    F.Start.Grad.Records = {{0, Rgba{255, 0, 0, 255}}, {255, Rgba{0, 0, 255, 255}}};
    F.End.Grad.Records = {{64, Rgba{0, 255, 0, 255}}, {192, Rgba{0, 0, 0, 128}}};
    F.End.Transform.TranslateX = 400;
    MorphLineStyle L;
    L.Start.Width = 20;
    L.End.Width = 80;
    M.Styles.Fills = {F};
    M.Styles.Lines = {L};
    ShapeRecord First = ShapeRecord::MoveTo(0, 0);
    First.HasFill0 = First.HasLine = true;
    First.Fill0 = First.Line = 1;
    M.StartEdges.Records = {First, ShapeRecord::LineTo(400, 0), ShapeRecord::LineTo(0, 400), ShapeRecord::LineTo(-400, -400)};
    M.EndEdges.Records = {ShapeRecord::MoveTo(0, 0), ShapeRecord::CurveTo(400, -100, 400, 100), ShapeRecord::LineTo(0, 400),
                          ShapeRecord::LineTo(-800, -400)};
    return {TypedTag(M)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (!Seeds.Open(argc, argv))
        return 2;
    for (const uint8_t Version : {uint8_t(8), uint8_t(5)}) {
        const std::string V = "v" + std::to_string(Version) + "-";
        const Movie M = swfsample::SampleMovie(false, Version);
        const Bytes Fws = EncodeMovie(M);
        Seeds.Write(V + "movie.fws.swf", Fws);
        Seeds.Write(V + "movie.cws.swf", EncodeMovie(swfsample::SampleMovie(true, Version)));
        // The tag stream: the file after its header (signature to frame count).
        const size_t HeaderSize = Encode(SwfMovie{M.Header, {}, {}}).size();
        const Bytes Stream(Fws.begin() + static_cast<std::ptrdiff_t>(HeaderSize), Fws.end());
        const uint8_t Low = Version < 6 ? 0x40 : 0;
        Seeds.Write(V + "stream-fws", Prefixed(Low | 0, Stream));
        Seeds.Write(V + "stream-cws", Prefixed(Low | 1, Stream));
        TagSeeds(M.Tags, Version, V + "tag");
        TagSeeds(ButtonTags(), Version, V + "button");
        TagSeeds(MorphTags(), Version, V + "morph");
    }
    Seeds.Done();
    return 0;
}

// What an object's filters made, kept: the object's pixels, filters and scale are compared with
// those it was made of, so that an object that does not change is not filtered again.
#include "Scene.h"

namespace swf::player {

const render::Layer& Scene::FilteredLayer(const DisplayObject& O, render::Layer Source, const render::ColorXform& Cx)
{
    ++FFilterUses;
    Filtered& F = FFiltered[&O];
    F.LastUse = FFilterUses;
    if (F.Source != Source || F.Filters != O.Place.Filters || F.Scale != FFilterScale) {
        F.Result = Source;
        for (const FilterParams& P : O.Place.Filters)
            render::ApplyFilter(F.Result, P, FFilterScale);
        F.Source = std::move(Source);
        F.Filters = O.Place.Filters;
        F.Scale = FFilterScale;
    }
    // The colour transform applies afresh each time, on a copy kept for it.
    static thread_local render::Layer Coloured;
    const render::Layer* Out = &F.Result;
    if (!Cx.IsIdentity()) {
        Coloured = F.Result;
        render::TransformColours(Coloured, Cx);
        Out = &Coloured;
    }
    // Over the cap, what was used longest ago goes.
    size_t Pixels = 0;
    for (const auto& [Key, E] : FFiltered)
        Pixels += E.Source.Px.size() + E.Result.Px.size();
    while (Pixels > MaxFilteredPixels && FFiltered.size() > 1) {
        auto Oldest = FFiltered.begin();
        for (auto It = FFiltered.begin(); It != FFiltered.end(); ++It)
            if (It->second.LastUse < Oldest->second.LastUse)
                Oldest = It;
        if (&Oldest->second == &F)
            break;
        Pixels -= Oldest->second.Source.Px.size() + Oldest->second.Result.Px.size();
        FFiltered.erase(Oldest);
    }
    return *Out;
}

}  // namespace swf::player

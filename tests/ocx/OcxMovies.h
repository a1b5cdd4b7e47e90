// Small movies for the control's tests, built with the swf API: a stage of 400 x 200 pixels at
// 12 frames a second, a blue background and a red box, with scripts that count what they see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../SwfSample.h"
#include "Actions.h"
#include "Assembler.h"
#include "Encoder.h"
#include "Tags.h"

namespace ocxmovies {

using namespace swf;
using swfsample::Place;
using swfsample::Script;

constexpr int StageW = 400, StageH = 200;
constexpr Rgb Background{0x33, 0x66, 0x99};

// A solid rectangle of W x H twips at the origin.
inline DefineShape Box(uint16_t Id, int32_t W, int32_t H, Rgba Colour)
{
    DefineShape S;
    S.Version = 3;
    S.Id = Id;
    S.Bounds = Rect{0, W, 0, H};
    FillStyle F;
    F.Color = Colour;
    S.Geometry.Styles.Fills = {F};
    ShapeRecord Start = ShapeRecord::MoveTo(0, 0);
    Start.HasFill0 = true;
    Start.Fill0 = 1;
    S.Geometry.Records = {Start, ShapeRecord::LineTo(W, 0), ShapeRecord::LineTo(0, H), ShapeRecord::LineTo(-W, 0),
                          ShapeRecord::LineTo(0, -H)};
    return S;
}

inline std::vector<uint8_t> Encode(std::vector<TagValue> Tags, bool Compressed = false)
{
    Movie M;
    M.Header.Compressed = Compressed;
    M.Header.Version = 8;
    M.Header.FrameSize = Rect{0, StageW * 20, 0, StageH * 20};
    M.Header.FrameRate = 12 << 8;
    M.Tags.emplace_back(FileAttributes{0});
    M.Tags.emplace_back(SetBackgroundColor{Background});
    for (TagValue& V : Tags) {
        if (std::holds_alternative<ShowFrame>(V))
            ++M.Header.FrameCount;
        M.Tags.emplace_back(std::move(V));
    }
    M.Tags.emplace_back(EndTag{});
    return EncodeMovie(M);
}

// Root variable Name := (Name | 0) + 1, so that it counts from an unset variable too.
inline ActionList Count(const std::string& Name)
{
    return Asm().Push("/:" + Name, "/:" + Name).GetVariable().Push(0).BitOr().Increment().SetVariable().Take();
}

// One frame: a red box at (100, 50) pixels, 200 x 100; a clip "counter" whose clip events count
// mouse presses and releases into the root's downs and ups and copy the root's _xmouse and
// _ymouse into mx and my on every move; the root stops.
inline std::vector<uint8_t> MouseMovie(bool Compressed = false)
{
    DefineSprite Counter;
    Counter.Id = 20;
    Counter.FrameCount = 1;
    Counter.Tags = {TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    auto Event = [](uint32_t Kind, ActionList L) {
        ClipActionRecord E;
        E.Events = Kind;
        E.Actions.Actions = std::move(L);
        return E;
    };
    PlaceObject2 P = Place(2, 20, 0, 0, "counter");
    ClipActions A;
    A.Records = {Event(ClipEvent::MouseDown, Count("downs")), Event(ClipEvent::MouseUp, Count("ups")),
                 Event(ClipEvent::MouseMove, Asm()
                                                 .Push("/:mx", "_root").GetVariable().Push("_xmouse").GetMember()
                                                 .SetVariable()
                                                 .Push("/:my", "_root").GetVariable().Push("_ymouse").GetMember()
                                                 .SetVariable()
                                                 .Take())};
    for (const ClipActionRecord& E : A.Records)
        A.AllEvents |= E.Events;
    P.Actions = A;
    return Encode({Box(10, 200 * 20, 100 * 20, Rgba{255, 0, 0, 255}), Counter,
                   Script(Asm().Push("downs", 0).SetVariable().Push("ups", 0).SetVariable().Stop().Take()),
                   Place(1, 10, 100 * 20, 50 * 20), P, ShowFrame{}},
                  Compressed);
}

// Three frames, each a box of its own colour filling the stage: red, green, blue; each frame
// script adds 1 to the root's entered.
inline std::vector<uint8_t> ThreeFrames()
{
    auto Frame = [](uint16_t Id, Rgba C) {
        return std::vector<TagValue>{Box(Id, StageW * 20, StageH * 20, C), Script(Count("entered"))};
    };
    std::vector<TagValue> Tags;
    for (auto& T : Frame(10, Rgba{255, 0, 0, 255}))
        Tags.push_back(std::move(T));
    Tags.push_back(Place(1, 10, 0, 0));
    Tags.push_back(ShowFrame{});
    for (auto& T : Frame(11, Rgba{0, 255, 0, 255}))
        Tags.push_back(std::move(T));
    PlaceObject2 Green = Place(1, 11, 0, 0);
    Green.Move = true;
    Tags.push_back(Green);
    Tags.push_back(ShowFrame{});
    for (auto& T : Frame(12, Rgba{0, 0, 255, 255}))
        Tags.push_back(std::move(T));
    PlaceObject2 Blue = Place(1, 12, 0, 0);
    Blue.Move = true;
    Tags.push_back(Blue);
    Tags.push_back(ShowFrame{});
    return Encode(std::move(Tags));
}

}  // namespace ocxmovies

// Small movies for the library's tests, written with the swf API.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Assembler.h"
#include "Encoder.h"
#include "Tags.h"

namespace osdtest {

// The head of a one-frame movie on a Width x Height stage (pixels) with a dark background; with
// Text, a field bound to "osdstr" at FieldY pixels shows the subtitle in the device font Arial,
// light grey.
inline swf::Movie SubtitleStage(int Width, int Height, bool Text, int FieldY)
{
    using namespace swf;
    Movie M;
    M.Header.Compressed = false;
    M.Header.Version = 8;
    M.Header.FrameSize = Rect{0, Width * 20, 0, Height * 20};
    M.Header.FrameRate = 12 << 8;
    M.Header.FrameCount = 1;
    M.Tags.emplace_back(FileAttributes{0});
    M.Tags.emplace_back(SetBackgroundColor{Rgb{0x33, 0x00, 0x66}});
    if (!Text)
        return M;
    DefineFont2 F;
    F.Id = 1;
    F.Flags = FontFlag::WideCodes;
    F.Name = "Arial";
    M.Tags.emplace_back(F);
    DefineEditText E;
    E.Id = 2;
    E.Bounds = Rect{0, (Width - 20) * 20, 0, 60 * 20};
    E.Flags = EditFlag::ReadOnly | EditFlag::NoSelect;
    E.FontId = 1;
    E.FontHeight = 640;
    E.TextColor = Rgba{0xCC, 0xCC, 0xCC, 0xFF};
    E.TextLayout = DefineEditText::Layout{};
    E.VariableName = "osdstr";
    M.Tags.emplace_back(E);
    PlaceObject2 P;
    P.Depth = 1;
    P.CharacterId = 2;
    Matrix T;
    T.TranslateX = 200;
    T.TranslateY = FieldY * 20;
    P.Transform = T;
    M.Tags.emplace_back(P);
    return M;
}

// A one-frame movie on a Width x Height stage (pixels) with a dark background. Its script sets
// the given root variables (integers) and stops. With Text, a field bound to "osdstr" shows the
// subtitle in the device font Arial, light grey.
inline std::vector<uint8_t> StaticMovie(std::initializer_list<std::pair<const char*, int>> Variables,
                                        bool Text = false, int Width = 1024, int Height = 768)
{
    using namespace swf;
    Movie M = SubtitleStage(Width, Height, Text, 15);
    Asm A;
    for (const auto& [Name, Value] : Variables)
        A.Push(Name, Value).SetVariable();
    ActionBlock B;
    B.Actions = A.Stop().End().Take();
    M.Tags.emplace_back(DoAction{B});
    M.Tags.emplace_back(ShowFrame{});
    M.Tags.emplace_back(EndTag{});
    return EncodeMovie(M);
}

}  // namespace osdtest

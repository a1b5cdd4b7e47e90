// The setup wizard's background picture, drawn in code: 800 x 600, RGB.
//
// Layout (pixels, origin top left, right and bottom exclusive):
//   sky        a deep blue gradient with a glow behind the title and two thin light ribbons
//   title      "TarnelOSD字幕控件" in white with a soft shadow, "安装向导" under it and a yellow rule
//   features   three lines naming what the product does, top right of the picture's middle
//   television a screen with a dusk scene and a subtitle bar, bottom left
//   panel      a white rounded panel (300, 335)-(710, 540) with a drop shadow: the wizard's pages,
//              buttons and publisher box lie on it
//   exit       a red rounded button with a cross and "退出" inside ExitHotSpot, where the wizard
//              keeps its invisible exit hot spot (Image2)
// The text is set in WenQuanYi Micro Hei through FreeType; the same font file gives the same
// pixels on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setupart {

constexpr int Width = 800, Height = 600;

struct Rect {
    int Left, Top, Right, Bottom;
};
constexpr Rect Panel{300, 335, 710, 540};
constexpr Rect ExitHotSpot{672, 24, 672 + 97, 24 + 57};

constexpr const char* DefaultFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;  // rows top-down

    const uint8_t* At(int x, int y) const { return Rgb.data() + (size_t(y) * Width + x) * 3; }
};

// Raises std::runtime_error naming the font file when FreeType cannot load it.
Picture DrawBackground(const std::string& FontFile = DefaultFont);

// Baseline JPEG, 4:4:4, the given quality (libjpeg). Same bytes for the same picture.
std::vector<uint8_t> EncodeJpeg(const Picture& P, int Quality);
constexpr int JpegQuality = 90;

// Raises std::runtime_error with libjpeg's reason when Data is no JPEG it can read.
Picture DecodeJpeg(const std::vector<uint8_t>& Data);

}  // namespace setupart

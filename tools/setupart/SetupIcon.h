// The product icon of the setup program, the test program and the uninstaller, drawn in code: a
// television with a yellow subtitle bar on its blue screen, in the colours of the setup wizard's
// background picture, on a transparent ground.
//
// Layout (fractions of the icon's side, origin top left):
//   body     a deep blue rounded cabinet (0.05, 0.10)-(0.95, 0.80)
//   screen   a sky blue gradient (0.13, 0.18)-(0.87, 0.72)
//   subtitle a yellow rounded bar (0.22, 0.54)-(0.78, 0.65) near the screen's bottom
//   stand    a grey neck and foot below the cabinet, (0.26, 0.86)-(0.74, 0.94)
// Every pixel is the mean of 4 x 4 samples, so the edges are smooth at each size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace setupart {

// A square picture, rows top-down, 4 bytes per pixel: blue, green, red, alpha (straight alpha).
struct IconImage {
    int Size = 0;
    std::vector<uint8_t> Bgra;

    const uint8_t* At(int x, int y) const { return Bgra.data() + (size_t(y) * Size + x) * 4; }
};

// The icon drawn at Size x Size pixels.
IconImage DrawIcon(int Size);

// The sizes the icon file holds.
constexpr int IconSizes[] = {16, 32, 48};

// An .ico file of the images in order: 32-bit BGRA device-independent bitmaps with their AND
// masks (a pixel less than half opaque is masked). Same bytes for the same images.
std::vector<uint8_t> EncodeIco(const std::vector<IconImage>& Images);

// The icon file with every size of IconSizes.
std::vector<uint8_t> ProductIcon();

}  // namespace setupart

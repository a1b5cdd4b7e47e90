/*
 * Draws the product icon at any size and packs a list of sizes into one .ico file. Sample gives
 * the colour at a point by testing shapes from the topmost down. DrawIcon averages a 4 x 4 grid of
 * these samples into straight-alpha BGRA pixels. EncodeIco first builds each image's bitmap body.
 * It then writes the 6-byte header and one 16-byte directory entry per image, and each entry's
 * offset points at a body placed after them in the same order. ProductIcon runs this over
 * IconSizes.
 */
#include "SetupIcon.h"

#include <algorithm>
#include <cmath>

namespace setupart {

namespace {

struct Rgba {
    double R, G, B, A;
};

// Inside a rounded rectangle (fractions of the side, Radius likewise).
bool InRoundRect(double x, double y, double Left, double Top, double Right, double Bottom, double Radius)
{
    // Right and bottom edges are exclusive, so a shape never covers the sample on its far edge.
    if (x < Left || x >= Right || y < Top || y >= Bottom)
        return false;
    // Clamping moves the point into the rectangle shrunk by Radius, so only points near a corner
    // lie outside the circle test. With Radius 0 the clamped point is the point itself and the
    // test is a plain rectangle, as the stand's neck uses.
    const double Cx = std::clamp(x, Left + Radius, Right - Radius);
    const double Cy = std::clamp(y, Top + Radius, Bottom - Radius);
    return (x - Cx) * (x - Cx) + (y - Cy) * (y - Cy) <= Radius * Radius;
}

// The result is always opaque (alpha 1), because only the screen gradient uses Mix.
Rgba Mix(Rgba A, Rgba B, double T) { return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, 1}; }

// The colour at (x, y), fractions of the side: the topmost shape there, or transparent.
Rgba Sample(double x, double y)
{
    const Rgba Cabinet{22, 44, 118, 1}, Rim{12, 24, 70, 1}, SkyTop{96, 176, 240, 1}, SkyBottom{28, 92, 196, 1},
        Subtitle{255, 210, 63, 1}, Stand{150, 158, 172, 1}, None{0, 0, 0, 0};
    // The order matters: the subtitle lies inside the screen, the screen inside the cabinet, and
    // the cabinet inside the rim, so testing an outer shape first would hide the inner ones.
    if (InRoundRect(x, y, 0.22, 0.54, 0.78, 0.65, 0.04))
        return Subtitle;
    // T runs from 0 at the screen's top to 1 at its bottom. For example, y = 0.45 gives T = 0.5
    // and red = 96 + (28 - 96) * 0.5 = 62.
    if (InRoundRect(x, y, 0.13, 0.18, 0.87, 0.72, 0.05))
        return Mix(SkyTop, SkyBottom, (y - 0.18) / (0.72 - 0.18));
    if (InRoundRect(x, y, 0.07, 0.12, 0.93, 0.78, 0.10))
        return Cabinet;
    if (InRoundRect(x, y, 0.05, 0.10, 0.95, 0.80, 0.12))
        return Rim;
    if (InRoundRect(x, y, 0.42, 0.78, 0.58, 0.90, 0.0) || InRoundRect(x, y, 0.26, 0.87, 0.74, 0.94, 0.03))
        return Stand;
    return None;
}

// Little-endian: the low byte goes first, and bits above 15 are dropped.
void Put16(std::vector<uint8_t>& Out, uint32_t V)
{
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}

void Put32(std::vector<uint8_t>& Out, uint32_t V)
{
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

}  // namespace

IconImage DrawIcon(int Size)
{
    constexpr int Grid = 4;
    IconImage I;
    I.Size = Size;
    I.Bgra.resize(size_t(Size) * Size * 4);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // Premultiplied sums, so that transparent samples do not darken the edges.
            double R = 0, G = 0, B = 0, A = 0;
            for (int sy = 0; sy < Grid; ++sy)
                for (int sx = 0; sx < Grid; ++sx) {
                    // Sample centres sit at (sx + 0.5) / Grid inside the pixel. For example, Size
                    // 16, x 3 and sx 0 give (3 + 0.125) / 16 ≈ 0.195.
                    const Rgba C = Sample((x + (sx + 0.5) / Grid) / Size, (y + (sy + 0.5) / Grid) / Size);
                    R += C.R * C.A;
                    G += C.G * C.A;
                    B += C.B * C.A;
                    A += C.A;
                }
            uint8_t* P = I.Bgra.data() + (size_t(y) * Size + x) * 4;
            // Each sample's alpha is 0 or 1, so A counts the opaque samples. Dividing the
            // premultiplied sums by A gives the mean opaque colour. For example, 8 of 16 samples
            // on the cabinet give alpha 128 and exactly the cabinet's colour. With A = 0 the
            // colour bytes keep the zeros from resize.
            const double Alpha = A / (Grid * Grid);
            if (A > 0) {
                P[0] = uint8_t(std::lround(B / A));
                P[1] = uint8_t(std::lround(G / A));
                P[2] = uint8_t(std::lround(R / A));
            }
            P[3] = uint8_t(std::lround(Alpha * 255));
        }
    return I;
}

std::vector<uint8_t> EncodeIco(const std::vector<IconImage>& Images)
{
    // Each image: a BITMAPINFOHEADER (height doubled for the mask), the colour rows bottom-up, the
    // 1-bit AND mask rows bottom-up, each padded to 4 bytes.
    std::vector<std::vector<uint8_t>> Bodies;
    for (const IconImage& I : Images) {
        std::vector<uint8_t> D;
        // Each mask row holds one bit per pixel, rounded up to 32 bits. Size 16 gives 4 bytes and
        // size 48 gives 8.
        const uint32_t MaskStride = ((uint32_t(I.Size) + 31) / 32) * 4;
        const uint32_t ColourBytes = uint32_t(I.Size) * I.Size * 4, MaskBytes = MaskStride * I.Size;
        Put32(D, 40);
        Put32(D, I.Size);
        Put32(D, 2 * I.Size);
        Put16(D, 1);
        Put16(D, 32);
        Put32(D, 0);  // BI_RGB
        Put32(D, ColourBytes + MaskBytes);
        Put32(D, 0);
        Put32(D, 0);
        Put32(D, 0);
        Put32(D, 0);
        for (int y = I.Size - 1; y >= 0; --y)
            D.insert(D.end(), I.At(0, y), I.At(0, y) + size_t(I.Size) * 4);
        for (int y = I.Size - 1; y >= 0; --y) {
            std::vector<uint8_t> Row(MaskStride, 0);
            for (int x = 0; x < I.Size; ++x)
                if (I.At(x, y)[3] < 128)
                    Row[x / 8] |= uint8_t(0x80 >> (x % 8));
            D.insert(D.end(), Row.begin(), Row.end());
        }
        Bodies.push_back(std::move(D));
    }
    std::vector<uint8_t> Out;
    Put16(Out, 0);  // reserved
    Put16(Out, 1);  // an icon
    Put16(Out, uint32_t(Images.size()));
    // Bodies start after the 6-byte header and 16 bytes per entry, so 3 images start at 54.
    uint32_t Offset = 6 + 16 * uint32_t(Images.size());
    for (size_t i = 0; i < Images.size(); ++i) {
        const int Size = Images[i].Size;
        // A width or height byte of 0 stands for 256.
        Out.push_back(uint8_t(Size >= 256 ? 0 : Size));
        Out.push_back(uint8_t(Size >= 256 ? 0 : Size));
        Out.push_back(0);  // no palette
        Out.push_back(0);
        Put16(Out, 1);   // planes
        Put16(Out, 32);  // bits per pixel
        Put32(Out, uint32_t(Bodies[i].size()));
        Put32(Out, Offset);
        Offset += uint32_t(Bodies[i].size());
    }
    for (const auto& D : Bodies)
        Out.insert(Out.end(), D.begin(), D.end());
    return Out;
}

std::vector<uint8_t> ProductIcon()
{
    std::vector<IconImage> Images;
    for (int Size : IconSizes)
        Images.push_back(DrawIcon(Size));
    return EncodeIco(Images);
}

}  // namespace setupart

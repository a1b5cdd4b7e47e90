/*
 * Paints a fixed-size background picture layer by layer, and converts pictures to and from JPEG
 * with libjpeg. DrawBackground calls the layer functions back to front on one Canvas of doubles,
 * so later layers cover earlier ones. Each layer paints shapes given as signed distances, blurred
 * coverage masks for shadows and glows, or FreeType text laid into a mask. One Font, opened from
 * the caller's font file, serves every caption, and Result turns the finished canvas into 8-bit
 * RGB. EncodeJpeg and DecodeJpeg do not depend on the drawing, and both throw std::runtime_error
 * on failure.
 */
#include "SetupBackground.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "JpegRgb.h"
#include "Shading.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace setupart {

namespace {

constexpr double Pi = 3.14159265358979323846;

using shading::Capsule;
using shading::Clamp01;
using shading::Hex;
using shading::Mix;
using shading::Rgb;
using shading::SmoothStep;

// Adds B scaled by T without clamping, so values may pass 1 until Result clamps them.
Rgb Add(Rgb A, Rgb B, double T) { return {A.R + B.R * T, A.G + B.G * T, A.B + B.B * T}; }

// The signed distance to the box from (L, T) to (R, B) with corners of radius Radius.
double RoundBox(double X, double Y, double L, double T, double R, double B, double Radius)
{
    // Turns edges into the centre and half extents that shading::RoundBox takes. The bezel's 44,
    // 318, 276, 470 becomes centre (160, 394) with half extents 116 and 76.
    return shading::RoundBox(X, Y, (L + R) / 2, (T + B) / 2, (R - L) / 2, (B - T) / 2, Radius);
}

// Coverage per pixel, 0..1, over the whole picture.
using Mask = std::vector<double>;

class Canvas {
public:
    // Width by Height pixels, stored row by row. Sky sets every one of them before anything is
    // blended over.
    Canvas() : Px(size_t(Width) * Height) {}

    Rgb& At(int X, int Y) { return Px[size_t(Y) * Width + X]; }

    void Paint(int X, int Y, Rgb C, double A)
    {
        // Opacity is clamped to 0..1 before Mix, because callers multiply several factors
        // together.
        A = Clamp01(A);
        Rgb& D = At(X, Y);
        D = Mix(D, C, A);
    }

    // Paints Colour(x, y) at opacity Opacity times the coverage of the shape Distance inside the
    // box, each pixel averaging 4 x 4 samples.
    template <class D, class C> void Fill(Rect Box, D&& Distance, C&& Colour, double Opacity = 1)
    {
        // The box is clipped to the canvas, and pixels with no coverage are skipped. The Colour
        // function therefore runs only where something is painted, at the pixel's centre.
        for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Height); ++Y)
            for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Width); ++X) {
                const double Cover = Coverage(X, Y, Distance);
                if (Cover > 0)
                    Paint(X, Y, Colour(X + 0.5, Y + 0.5), Opacity * Cover);
            }
    }
    template <class D> void Fill(Rect Box, D&& Distance, Rgb Colour, double Opacity = 1)
    {
        Fill(Box, Distance, [&](double, double) { return Colour; }, Opacity);
    }

    // The shape's coverage, blurred, painted: shadows and glows.
    template <class D> void Shadow(Rect Box, D&& Distance, int Radius, Rgb Colour, double Opacity)
    {
        // A fresh mask the size of the whole canvas, so blurred coverage can spill past the
        // shape's box with plain indexing.
        Mask M(Px.size(), 0.0);
        // Three box blurs of radius R spread coverage by up to 3R pixels, so the blur and the
        // painting run over the box grown by that much.
        const Rect Grown{Box.Left - 3 * Radius, Box.Top - 3 * Radius, Box.Right + 3 * Radius, Box.Bottom + 3 * Radius};
        for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Height); ++Y)
            for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Width); ++X)
                M[size_t(Y) * Width + X] = Coverage(X, Y, Distance);
        Blur(M, Grown, Radius);
        PaintMask(M, Grown, Colour, Opacity);
    }

    void PaintMask(const Mask& M, Rect Box, Rgb Colour, double Opacity)
    {
        for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Height); ++Y)
            for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Width); ++X) {
                const double A = M[size_t(Y) * Width + X];
                if (A > 0)
                    Paint(X, Y, Colour, Opacity * A);
            }
    }

    // Three box blurs of the given radius inside the box, close to a Gaussian.
    static void Blur(Mask& M, Rect Box, int Radius)
    {
        // Clipping the box to the canvas keeps every Line slice and index inside M.
        Box = {std::max(Box.Left, 0), std::max(Box.Top, 0), std::min(Box.Right, Width), std::min(Box.Bottom, Height)};
        std::vector<double> Line;
        // Each pass blurs the rows and then the columns, only inside the box.
        for (int Pass = 0; Pass < 3; ++Pass) {
            for (int Y = Box.Top; Y < Box.Bottom; ++Y) {
                Line.assign(M.begin() + ptrdiff_t(size_t(Y) * Width + Box.Left),
                            M.begin() + ptrdiff_t(size_t(Y) * Width + Box.Right));
                BoxLine(Line, Radius);
                std::copy(Line.begin(), Line.end(), M.begin() + ptrdiff_t(size_t(Y) * Width + Box.Left));
            }
            for (int X = Box.Left; X < Box.Right; ++X) {
                Line.clear();
                for (int Y = Box.Top; Y < Box.Bottom; ++Y)
                    Line.push_back(M[size_t(Y) * Width + X]);
                BoxLine(Line, Radius);
                for (int Y = Box.Top; Y < Box.Bottom; ++Y)
                    M[size_t(Y) * Width + X] = Line[size_t(Y - Box.Top)];
            }
        }
    }

    // Each channel is clamped and rounded to a byte, three bytes per pixel in row order.
    Picture Result() const
    {
        Picture P;
        P.Width = Width, P.Height = Height;
        P.Rgb.resize(size_t(Width) * Height * 3);
        for (size_t i = 0; i < Px.size(); ++i) {
            P.Rgb[i * 3] = uint8_t(std::lround(Clamp01(Px[i].R) * 255));
            P.Rgb[i * 3 + 1] = uint8_t(std::lround(Clamp01(Px[i].G) * 255));
            P.Rgb[i * 3 + 2] = uint8_t(std::lround(Clamp01(Px[i].B) * 255));
        }
        return P;
    }

private:
    template <class D> static double Coverage(int X, int Y, D&& Distance)
    {
        // Takes 4 x 4 samples per pixel. Each sample ramps from 1 to 0 as the distance goes from
        // -1/8 to +1/8 pixel, so a sample on the edge counts one half.
        constexpr int Sub = 4;
        double Sum = 0;
        for (int Sy = 0; Sy < Sub; ++Sy)
            for (int Sx = 0; Sx < Sub; ++Sx)
                Sum += Clamp01(0.5 - Distance(X + (Sx + 0.5) / Sub, Y + (Sy + 0.5) / Sub) * Sub);
        return Sum / (Sub * Sub);
    }

    static void BoxLine(std::vector<double>& Line, int Radius)
    {
        const int N = int(Line.size());
        // Prefix sums: Sum[i] holds the total of the first i entries, so any window's total costs
        // one subtraction.
        std::vector<double> Sum(size_t(N) + 1, 0.0);
        for (int i = 0; i < N; ++i)
            Sum[size_t(i) + 1] = Sum[size_t(i)] + Line[size_t(i)];
        for (int i = 0; i < N; ++i) {
            // The window [i - Radius, i + Radius] is cut at the line's ends, but the divisor stays
            // 2 * Radius + 1, so values outside count as zero. With Radius 1 and Line {0, 3, 0},
            // each entry becomes 3 / 3 = 1.
            const int A = std::max(i - Radius, 0), B = std::min(i + Radius + 1, N);
            Line[size_t(i)] = (Sum[size_t(B)] - Sum[size_t(A)]) / (2 * Radius + 1);
        }
    }

    std::vector<Rgb> Px;
};

// Text in one face, laid out glyph by glyph along a baseline.
class Font {
public:
    explicit Font(const std::string& File)
    {
        if (FT_Init_FreeType(&Library))
            throw std::runtime_error("FreeType cannot start");
        if (FT_New_Face(Library, File.c_str(), 0, &Face)) {
            // The library is released here because the destructor does not run when a constructor
            // throws.
            FT_Done_FreeType(Library);
            throw std::runtime_error(File + ": FreeType cannot load the font");
        }
    }
    ~Font()
    {
        // The face belongs to the library, so it is released first.
        FT_Done_Face(Face);
        FT_Done_FreeType(Library);
    }
    // A copy would release the same FreeType handles twice.
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int Advance(const std::u32string& Text, int Size)
    {
        FT_Set_Pixel_Sizes(Face, 0, FT_UInt(Size));
        // Advances are in 26.6 fixed point. Adding 32 and shifting by 6 rounds to whole pixels, so
        // 1000 sixty-fourths, which is 15.6 pixels, gives 16.
        long Pen = 0;
        // A glyph that fails to load adds no width, while a character the face lacks throws from
        // Glyph.
        for (char32_t C : Text)
            if (!FT_Load_Glyph(Face, Glyph(C), FT_LOAD_DEFAULT))
                Pen += Face->glyph->advance.x;
        return int((Pen + 32) >> 6);
    }

    // Adds the text's coverage to M (the larger of the two per pixel).
    void Draw(Mask& M, const std::u32string& Text, int Size, double X, int Baseline)
    {
        FT_Set_Pixel_Sizes(Face, 0, FT_UInt(Size));
        // The pen keeps its subpixel position in 26.6 units. Each bitmap is placed at the rounded
        // pen plus its left bearing, and its top is bitmap_top rows above the baseline.
        long Pen = std::lround(X * 64);
        for (char32_t C : Text) {
            if (FT_Load_Glyph(Face, Glyph(C), FT_LOAD_DEFAULT) || FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL))
                continue;
            const FT_GlyphSlot G = Face->glyph;
            const int Left = int((Pen + 32) >> 6) + G->bitmap_left, Top = Baseline - G->bitmap_top;
            for (unsigned Row = 0; Row < G->bitmap.rows; ++Row)
                for (unsigned Col = 0; Col < G->bitmap.width; ++Col) {
                    const int Px = Left + int(Col), Py = Top + int(Row);
                    if (Px < 0 || Py < 0 || Px >= Width || Py >= Height)
                        continue;
                    // Rows are pitch bytes apart, which can be more than the bitmap's width.
                    const double A = G->bitmap.buffer[Row * unsigned(G->bitmap.pitch) + Col] / 255.0;
                    double& D = M[size_t(Py) * Width + Px];
                    // Taking the maximum keeps overlapping glyphs from adding up past full
                    // coverage.
                    D = std::max(D, A);
                }
            Pen += G->advance.x;
        }
    }

private:
    FT_UInt Glyph(char32_t C)
    {
        const FT_UInt Index = FT_Get_Char_Index(Face, C);
        // A missing character stops the drawing with an error instead of leaving a gap in the
        // text.
        if (!Index)
            throw std::runtime_error("the font has no glyph for U+" + std::to_string(unsigned(C)));
        return Index;
    }

    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
};

// Text with a soft shadow under it.
void Caption(Canvas& C, Font& F, const std::u32string& Text, int Size, double X, int Baseline, Rgb Colour,
             int ShadowRadius, double ShadowOpacity, double ShadowDy)
{
    Mask Shade(size_t(Width) * Height, 0.0), Ink(size_t(Width) * Height, 0.0);
    // The shadow copy is drawn ShadowDy rows lower, truncated to whole rows, so 1.5 moves it by 1.
    F.Draw(Shade, Text, Size, X, Baseline + int(ShadowDy));
    F.Draw(Ink, Text, Size, X, Baseline);
    const int W = F.Advance(Text, Size);
    // The box reaches two sizes above the baseline, one below and one beyond each end. The blur
    // and both paints are confined to it.
    const Rect Box{int(X) - Size, Baseline - 2 * Size, int(X) + W + Size, Baseline + Size};
    // Footer passes opacity 0, so it gets no shadow.
    if (ShadowOpacity > 0) {
        Canvas::Blur(Shade, Box, ShadowRadius);
        C.PaintMask(Shade, Box, Hex(0x020A1C), ShadowOpacity);
    }
    C.PaintMask(Ink, Box, Colour, 1);
}

// --- the picture, back to front ---------------------------------------------------------

void Sky(Canvas& C)
{
    const Rgb Top = Hex(0x0E2F66), Bottom = Hex(0x051129), Glow = Hex(0x3A86E0), Deep = Hex(0x0B4C8C);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            // Top blends into Bottom down the full height.
            Rgb P = Mix(Top, Bottom, SmoothStep(0, Height, Y));
            // Two broad Gaussian glows, one near the top left and one low on the right. The factor
            // 1.6 squashes the first one vertically.
            const double G1 = std::exp(-(std::pow(X - 230.0, 2) + std::pow((Y - 90.0) * 1.6, 2)) / (2 * 250.0 * 250.0));
            const double G2 = std::exp(-(std::pow(X - 760.0, 2) + std::pow(Y - 600.0, 2)) / (2 * 260.0 * 260.0));
            P = Add(P, Glow, 0.42 * G1);
            P = Add(P, Deep, 0.5 * G2);
            // A soft vignette towards the corners.
            const double Dx = (X - Width / 2.0) / Width, Dy = (Y - Height / 2.0) / Height;
            // Brightness falls from 1 to 0.65 as the normalised distance from the centre goes from
            // 0.18 to 0.62.
            const double V = 1 - 0.35 * SmoothStep(0.18, 0.62, std::hypot(Dx, Dy));
            C.At(X, Y) = {P.R * V, P.G * V, P.B * V};
        }
}

// Two thin ribbons of light sweeping across the picture, each with a wide faint glow.
void Ribbons(Canvas& C)
{
    struct Wave {
        double Base, Slope, Amp, Period, Phase, Core, Glow;
    };
    const Wave Waves[] = {{265, -0.10, 34, 170, 0.4, 0.9, 0.16}, {300, -0.13, 26, 125, 2.1, 0.6, 0.11}};
    const Rgb Light = Hex(0x7CCBFF);
    for (const Wave& W : Waves)
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X) {
                // The ribbon's centre line is a straight slope plus a sine wave.
                const double Yc = W.Base + W.Slope * X + W.Amp * std::sin(X / W.Period + W.Phase);
                // Dividing the vertical gap by sqrt(1 + slope²), using the curve's own slope from
                // its derivative, approximates the perpendicular distance. This keeps steep
                // stretches from looking thicker.
                const double D = std::abs(Y + 0.5 - Yc) /
                                 std::hypot(1.0, W.Slope + W.Amp / W.Period * std::cos(X / W.Period + W.Phase));
                // Brightest in the middle of the picture, fading at both ends.
                const double Along = std::sin(Pi * Clamp01(X / double(Width)));
                // A narrow Gaussian core plus a wide exponential glow, both scaled by Along.
                const double A = Along * (W.Core * std::exp(-D * D / 0.9) + W.Glow * std::exp(-D / 9.0));
                C.Paint(X, Y, Light, 0.7 * A);
            }
}

// Small stars in the sky, at fixed pseudo-random places.
void Sparkles(Canvas& C)
{
    uint32_t Seed = 20080501;
    auto Next = [&] {
        // A linear congruential generator with a fixed seed, so the stars land in the same places
        // on every run. Its top 24 bits give a value in [0, 1).
        Seed = Seed * 1664525u + 1013904223u;
        return (Seed >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 70; ++i) {
        const double X = 20 + Next() * 760, Y = 10 + Next() * 300, R = 0.5 + Next() * 1.1, A = 0.25 + Next() * 0.55;
        // Stars in the corner around the exit button are dropped, not moved, so fewer than 70 may
        // appear.
        if (X > ExitHotSpot.Left - 12 && Y < ExitHotSpot.Bottom + 12)
            continue;  // the exit button stands alone
        const Rect Box{int(X) - 4, int(Y) - 4, int(X) + 5, int(Y) + 5};
        C.Fill(Box, [&](double Px, double Py) { return std::hypot(Px - X, Py - Y) - R; }, Hex(0xE6F4FF), A);
    }
}

void Title(Canvas& C, Font& F)
{
    Caption(C, F, U"TarnelOSD字幕控件", 46, 46, 92, Hex(0xFFFFFF), 4, 0.75, 3);
    Caption(C, F, U"安装向导", 22, 49, 132, Hex(0xA8D6FF), 2, 0.6, 1.5);
    // A gold underline 3.6 pixels thick, from x = 51 to 196.
    C.Fill({40, 140, 230, 158}, [](double X, double Y) { return Capsule(X, Y, 51, 149, 196, 149, 1.8); },
           Hex(0xFFD23F));
}

void Features(Canvas& C, Font& F)
{
    const char32_t* Lines[] = {U"在电视画面上叠加显示字幕", U"支持 Flash 8 动画字幕和时钟", U"适用于硬件 MPEG 解码卡的 OSD"};
    int Baseline = 206;
    for (const char32_t* Line : Lines) {
        const double Cx = 354, Cy = Baseline - 6;
        // The L1 distance times 0.7071 (1 / √2) is the true distance to the sides of a square
        // turned 45 degrees. Its tips are therefore 3.6 × √2 ≈ 5.1 pixels from the centre.
        C.Fill({int(Cx) - 7, int(Cy) - 7, int(Cx) + 8, int(Cy) + 8},
               [&](double X, double Y) { return (std::abs(X - Cx) + std::abs(Y - Cy)) * 0.7071 - 3.6; },
               Hex(0xFFD23F));
        Caption(C, F, Line, 17, 368, Baseline, Hex(0xDCEBFA), 2, 0.55, 1);
        // The lines sit 34 pixels apart, starting at baseline 206.
        Baseline += 34;
    }
}

// A television showing a dusk scene with a subtitle on it.
void Television(Canvas& C, Font& F)
{
    const double L = 44, T = 318, R = 276, B = 470;
    auto Bezel = [&](double X, double Y) { return RoundBox(X, Y, L, T, R, B, 14); };
    // Bezel(X, Y - 6) is the bezel moved 6 pixels down, so the shadow falls below the set.
    C.Shadow({int(L) - 2, int(T), int(R) + 2, int(B) + 30}, [&](double X, double Y) { return Bezel(X, Y - 6); }, 7,
             Hex(0x000000), 0.55);
    // Stand behind the set.
    C.Fill({140, 460, 180, 496}, [](double X, double Y) { return RoundBox(X, Y, 148, 462, 172, 494, 3); },
           Hex(0x0A1E3F));
    // The foot's colour changes over rows 488 to 498.
    C.Fill({100, 484, 222, 502}, [](double X, double Y) { return Capsule(X, Y, 112, 493, 208, 493, 5.5); },
           [](double, double Y) { return Mix(Hex(0x35507A), Hex(0x0A1E3F), Clamp01((Y - 488) / 10)); });
    C.Fill({int(L) - 1, int(T) - 1, int(R) + 2, int(B) + 2}, Bezel,
           [&](double, double Y) { return Mix(Hex(0x1E3A66), Hex(0x091A38), Clamp01((Y - T) / (B - T))); });
    // abs(d + 1.2) - 0.8 is negative for d from -2 to -0.4: a ring 1.6 pixels wide, centred 1.2
    // pixels inside the bezel's edge.
    C.Fill({int(L) - 1, int(T) - 1, int(R) + 2, int(B) + 2},
           [&](double X, double Y) { return std::abs(Bezel(X, Y) + 1.2) - 0.8; }, Hex(0xD6E6F8), 0.85);

    // The screen: a sky at dusk, a low sun, hills, then the subtitle.
    const double Sl = 56, St = 330, Sr = 264, Sb = 458;
    auto Screen = [&](double X, double Y) { return RoundBox(X, Y, Sl, St, Sr, Sb, 7); };
    const Rect SBox{int(Sl), int(St), int(Sr) + 1, int(Sb) + 1};
    C.Fill(SBox, Screen, [&](double, double Y) {
        const double K = Clamp01((Y - St) / (Sb - St));
        // Two gradients meet at 55% of the screen's height, with K rescaled to 0..1 within each
        // part.
        return K < 0.55 ? Mix(Hex(0x2B2A6E), Hex(0xE2716A), K / 0.55) : Mix(Hex(0xE2716A), Hex(0xFFC07A), (K - 0.55) / 0.45);
    });
    // The larger of two distances is their intersection, so the sun disc of radius 24 at (196,
    // 408) is cut off at the screen's edge.
    C.Fill(SBox, [&](double X, double Y) { return std::max(Screen(X, Y), std::hypot(X - 196, Y - 408) - 24); },
           Hex(0xFFE3A8), 0.95);
    C.Shadow(SBox, [&](double X, double Y) { return std::max(Screen(X, Y), std::hypot(X - 196, Y - 408) - 24); }, 6,
             Hex(0xFFE3A8), 0.5);
    auto Hills = [&](double X, double Y, double Base, double Amp, double Period, double Phase) {
        // Base + Amp sin(...) - Y is negative below the wavy line, so each range fills the screen
        // beneath its curve. The second range, with base 432, sits lower and is drawn over the
        // first.
        return std::max(Screen(X, Y), Base + Amp * std::sin(X / Period + Phase) - Y);
    };
    C.Fill(SBox, [&](double X, double Y) { return Hills(X, Y, 420, 9, 23, 0.5); }, Hex(0x5A2F5E));
    C.Fill(SBox, [&](double X, double Y) { return Hills(X, Y, 432, 6, 15, 2.0); }, Hex(0x2A1638));

    // The subtitle: a dark band and a line of text on it.
    C.Fill(SBox, [&](double X, double Y) { return std::max(Screen(X, Y), RoundBox(X, Y, 84, 434, 236, 452, 4)); },
           Hex(0x000000), 0.45);
    const std::u32string Sub = U"TarnelOSD 字幕演示";
    const int W = F.Advance(Sub, 13);
    // Centred on the screen's middle, (56 + 264) / 2 = 160, by subtracting half the measured
    // advance.
    Caption(C, F, Sub, 13, (Sl + Sr) / 2 - W / 2.0, 448, Hex(0xFFE14D), 1, 0.9, 1);

    // Gloss over the upper left of the glass.
    C.Fill(SBox, [&](double X, double Y) { return std::max(Screen(X, Y), (X - Sl) * 0.55 + (Y - St) - 70); },
           Hex(0xFFFFFF), 0.08);
}

void WhitePanel(Canvas& C)
{
    const Rect P = Panel;
    auto Shape = [&](double X, double Y) { return RoundBox(X, Y, P.Left, P.Top, P.Right, P.Bottom, 9); };
    // The shadow is the panel shape moved 5 pixels down and blurred with radius 8.
    C.Shadow({P.Left - 2, P.Top, P.Right + 2, P.Bottom + 6}, [&](double X, double Y) { return Shape(X, Y - 5); }, 8,
             Hex(0x000510), 0.6);
    C.Fill({P.Left - 1, P.Top - 1, P.Right + 1, P.Bottom + 1}, Shape, Hex(0xFFFFFF));
    // abs(d + 0.5) - 0.5 is negative for d between -1 and 0, which gives a one-pixel rim just
    // inside the edge.
    C.Fill({P.Left - 1, P.Top - 1, P.Right + 1, P.Bottom + 1},
           [&](double X, double Y) { return std::abs(Shape(X, Y) + 0.5) - 0.5; }, Hex(0x7FA8D8), 0.9);
}

void ExitButton(Canvas& C, Font& F)
{
    // The button is inset 6 pixels at the sides and 8 at the top and bottom from its hot spot.
    const double L = ExitHotSpot.Left + 6, T = ExitHotSpot.Top + 8, R = ExitHotSpot.Right - 6, B = ExitHotSpot.Bottom - 8;
    auto Shape = [&](double X, double Y) { return RoundBox(X, Y, L, T, R, B, 10); };
    const Rect Box{int(L) - 1, int(T) - 1, int(R) + 2, int(B) + 2};
    C.Shadow({Box.Left, Box.Top, Box.Right, Box.Bottom + 3}, [&](double X, double Y) { return Shape(X, Y - 3); }, 3,
             Hex(0x000000), 0.55);
    C.Fill(Box, Shape, [&](double, double Y) { return Mix(Hex(0xF47A60), Hex(0xAE2416), Clamp01((Y - T) / (B - T))); });
    // Gloss on the upper half and a light rim.
    C.Fill(Box, [&](double X, double Y) { return std::max(Shape(X, Y) + 1.5, Y - (T + B) / 2); }, Hex(0xFFFFFF), 0.22);
    // A ring 1.2 pixels wide, centred 0.8 pixels inside the edge.
    C.Fill(Box, [&](double X, double Y) { return std::abs(Shape(X, Y) + 0.8) - 0.6; }, Hex(0xFFD9D0), 0.7);

    // A white disc with a red cross, then the word.
    const double Cx = L + 19, Cy = (T + B) / 2, Arm = 4.6;
    const Rect IBox{int(Cx) - 12, int(Cy) - 12, int(Cx) + 13, int(Cy) + 13};
    C.Fill(IBox, [&](double X, double Y) { return std::hypot(X - Cx, Y - Cy) - 10.5; }, Hex(0xFFFFFF), 0.95);
    C.Fill(IBox,
           [&](double X, double Y) {
               // The smaller of two distances is their union, which joins the diagonal strokes
               // into a cross.
               return std::min(Capsule(X, Y, Cx - Arm, Cy - Arm, Cx + Arm, Cy + Arm, 1.6),
                               Capsule(X, Y, Cx - Arm, Cy + Arm, Cx + Arm, Cy - Arm, 1.6));
           },
           Hex(0xC0301E));
    // The word starts 15 pixels right of the disc's centre, clear of its 10.5-pixel radius.
    Caption(C, F, U"退出", 17, Cx + 15, int(Cy) + 6, Hex(0xFFFFFF), 1, 0.5, 1);
}

void Footer(Canvas& C, Font& F)
{
    Caption(C, F, U"版权所有 © 2008 Ovix软件工作室", 12, 46, 580, Hex(0x7E9CC8), 1, 0, 0);
}

}  // namespace

Picture DrawBackground(const std::string& FontFile)
{
    // The font is opened first, so a bad font file fails before any drawing.
    Font F(FontFile);
    Canvas C;
    // Each layer paints over those before it, so this order decides what covers what.
    Sky(C);
    Ribbons(C);
    Sparkles(C);
    Title(C, F);
    Features(C, F);
    Television(C, F);
    WhitePanel(C);
    ExitButton(C, F);
    Footer(C, F);
    return C.Result();
}

namespace {

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool Compress(const Picture& P, int Quality, unsigned char** Out, unsigned long* Size, char* Message)
{
    jpeg_compress_struct J;
    jpegrgb::ErrorManager E;
    // libjpeg reports errors through J.err, which has to be set before jpeg_create_compress.
    J.err = E.Use();
    jpeg_create_compress(&J);
    // libjpeg's fatal errors jump back here with setjmp returning nonzero. The message is copied
    // out and the struct freed before failure is reported.
    if (setjmp(E.Jump)) {
        std::snprintf(Message, JMSG_LENGTH_MAX, "%s", E.Message);
        jpeg_destroy_compress(&J);
        return false;
    }
    // jpeg_mem_dest allocates the output buffer and stores its address and size through Out and
    // Size; the caller frees it.
    jpeg_mem_dest(&J, Out, Size);
    J.image_width = JDIMENSION(P.Width);
    J.image_height = JDIMENSION(P.Height);
    J.input_components = 3;
    J.in_color_space = JCS_RGB;
    jpeg_set_defaults(&J);
    // Quality is on libjpeg's 0..100 scale, with baseline-compatible tables forced.
    jpeg_set_quality(&J, Quality, TRUE);
    // Optimised Huffman tables give a smaller file with the same pixels.
    J.optimize_coding = TRUE;
    for (int i = 0; i < 3; ++i)
        J.comp_info[i].h_samp_factor = J.comp_info[i].v_samp_factor = 1;  // 4:4:4 keeps the text crisp
    jpeg_start_compress(&J, TRUE);
    while (J.next_scanline < J.image_height) {
        // Each row starts Width * 3 bytes after the previous one. The cast is there because
        // libjpeg's row type is non-const.
        JSAMPROW Row = const_cast<JSAMPROW>(P.Rgb.data() + size_t(J.next_scanline) * P.Width * 3);
        jpeg_write_scanlines(&J, &Row, 1);
    }
    jpeg_finish_compress(&J);
    jpeg_destroy_compress(&J);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Picture& P, int Quality)
{
    unsigned char* Out = nullptr;
    unsigned long Size = 0;
    char Message[JMSG_LENGTH_MAX] = {};
    if (!Compress(P, Quality, &Out, &Size, Message)) {
        // Out may hold a buffer even after a failure, so it is freed on both paths; free does
        // nothing on a null pointer.
        std::free(Out);
        throw std::runtime_error(std::string("libjpeg cannot encode the picture: ") + Message);
    }
    std::vector<uint8_t> Bytes(Out, Out + Size);
    std::free(Out);
    return Bytes;
}

Picture DecodeJpeg(const std::vector<uint8_t>& Data)
{
    Picture P;
    char Message[JMSG_LENGTH_MAX] = {};
    // Empty data is rejected before libjpeg sees it, with its own message.
    if (Data.empty() ||
        !jpegrgb::Decode(Data.data(), static_cast<unsigned long>(Data.size()), P.Rgb, P.Width, P.Height, Message))
        throw std::runtime_error(std::string("not a JPEG libjpeg can read: ") + (Data.empty() ? "no data" : Message));
    return P;
}

}  // namespace setupart

// artpreview: writes the movie's bitmaps as PNG files, and a preview of them composed roughly as
// the movie shows them, over a video-like picture and over white.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Artwork.h"
#include "Png.h"
#include "Shading.h"

namespace {

const char Usage[] = "usage: artpreview OUTDIR\n";

constexpr double Pi = 3.14159265358979323846;

using shading::Capsule;
using shading::Clamp01;
using shading::Hex;
using shading::Rgb;
using shading::RoundBox;

// An opaque picture in doubles, 0..1.
struct Canvas {
    // Pixels are stored row by row, so P holds W * H entries and pixel (x, y) sits at index y * W
    // + x.
    int W, H;
    std::vector<Rgb> P;
    Canvas(int W_, int H_) : W(W_), H(H_), P(size_t(W_) * H_, Rgb{0, 0, 0}) {}
    // There is no bounds check here, so anything writing through At must keep its coordinates
    // inside the canvas; Blend checks first.
    Rgb& At(int x, int y) { return P[size_t(y) * W + x]; }

    void Blend(int x, int y, Rgb C, double A)  // C premultiplied by A
    {
        // Points off the canvas are dropped, which lets Draw and Shape sweep boxes that stick out
        // past the edges.
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        Rgb& D = At(x, y);
        // This is premultiplied "over": the new colour plus the old one scaled by 1 - A.
        // Premultiplied red (0.5, 0, 0) at A = 0.5 over white gives (1, 0.5, 0.5).
        D = {C.R + D.R * (1 - A), C.G + D.G * (1 - A), C.B + D.B * (1 - A)};
    }

    TPicture Picture() const
    {
        TPicture T;
        T.Width = W, T.Height = H, T.Channels = 3;
        T.Pixels.resize(size_t(W) * H * 3);
        for (size_t i = 0; i < P.size(); ++i) {
            // Each channel is clamped to 0..1 and rounded to the nearest byte, so 0.5 becomes 128
            // and anything above 1 becomes 255.
            T.Pixels[i * 3 + 0] = uint8_t(std::lround(Clamp01(P[i].R) * 255));
            T.Pixels[i * 3 + 1] = uint8_t(std::lround(Clamp01(P[i].G) * 255));
            T.Pixels[i * 3 + 2] = uint8_t(std::lround(Clamp01(P[i].B) * 255));
        }
        return T;
    }
};

// A dusk scene with soft shapes in it, standing in for television.
void FillVideo(Canvas& C, int X0, int Y0, int W, int H)
{
    for (int y = Y0; y < Y0 + H; ++y)
        for (int x = X0; x < X0 + W; ++x) {
            // U and V run from 0 at the rectangle's top left towards 1 at its far edges, so the
            // scene scales with the rectangle.
            const double U = double(x - X0) / W, V = double(y - Y0) / H;
            Rgb P{0.10 + 0.55 * U * (1 - V), 0.14 + 0.25 * (1 - V) * (1 - U), 0.32 + 0.25 * (1 - U) - 0.15 * V};
            // A Gaussian glow centred at U = 0.72, V = 0.35. It is wider across than down because
            // U's offset is scaled by 4 and V's by 2.5.
            const double Sun = std::exp(-(std::pow((U - 0.72) * 4, 2) + std::pow((V - 0.35) * 2.5, 2)));
            P.R += 0.45 * Sun, P.G += 0.30 * Sun, P.B += 0.10 * Sun;
            // Hill is how far below a wavy horizon the point lies, measured in units of the
            // rectangle's height.
            const double Hill = V - (0.62 + 0.12 * std::sin(U * 9 + 1) + 0.05 * std::sin(U * 23));
            // Scaling by H / 2 turns that into a ramp about two rows tall. With H = 100, a point
            // one row below the horizon gives 0.01 * 50 + 0.5 = 1, which is fully hill, and a
            // point on the horizon gives 0.5.
            const double H_ = Clamp01(Hill * H / 2 + 0.5);
            P = {P.R * (1 - H_) + 0.06 * H_, P.G * (1 - H_) + 0.10 * H_, P.B * (1 - H_) + 0.08 * H_};
            C.At(x, y) = P;
        }
}

// Writes through At like FillVideo and FillChecker, so the rectangle must lie inside the canvas.
void Fill(Canvas& C, int X0, int Y0, int W, int H, Rgb P)
{
    for (int y = Y0; y < Y0 + H; ++y)
        for (int x = X0; x < X0 + W; ++x)
            C.At(x, y) = P;
}

void FillChecker(Canvas& C, int X0, int Y0, int W, int H)
{
    for (int y = Y0; y < Y0 + H; ++y)
        for (int x = X0; x < X0 + W; ++x) {
            // Integer division makes 8 x 8 squares that alternate between two greys, counted from
            // the rectangle's own corner.
            const double G = ((x - X0) / 8 + (y - Y0) / 8) % 2 ? 0.62 : 0.82;
            C.At(x, y) = {G, G, G};
        }
}

// Maps picture coordinates to canvas coordinates: canvas = M * picture + T.
struct Affine {
    double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;

    // Scale S and clockwise rotation Deg about picture point (Px, Py), which lands on (X, Y).
    static Affine Place(double S, double Deg, double Px, double Py, double X, double Y)
    {
        const double Co = std::cos(Deg * Pi / 180) * S, Si = std::sin(Deg * Pi / 180) * S;
        // The translation makes the pivot land on (X, Y): A * Px + B * Py + Tx = Co * Px - Si * Py
        // + X - (Co * Px - Si * Py) = X. With S = 2, Deg = 0, pivot (10, 10) and target (100, 50),
        // this gives Tx = 80 and Ty = 30.
        return {Co, -Si, Si, Co, X - (Co * Px - Si * Py), Y - (Si * Px + Co * Py)};
    }
};

// Bilinear in premultiplied colour; outside the picture is transparent.
void Sample(const art::Image& I, double X, double Y, Rgb& C, double& A)
{
    // Shifting by half a pixel puts texel centres on whole numbers, so X = 3.5 reads texel 3
    // alone.
    X -= 0.5, Y -= 0.5;
    const int X0 = int(std::floor(X)), Y0 = int(std::floor(Y));
    const double Fx = X - X0, Fy = Y - Y0;
    C = {0, 0, 0}, A = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int x = X0 + i, y = Y0 + j;
            // Neighbours outside the image add nothing, so the picture fades to transparent over
            // the half pixel beyond its edge.
            if (x < 0 || y < 0 || x >= I.Width || y >= I.Height)
                continue;
            // These are the bilinear weights; the four of them sum to 1 when all four texels are
            // inside.
            const double W = (i ? Fx : 1 - Fx) * (j ? Fy : 1 - Fy);
            const uint8_t* P = I.At(x, y);
            // Each texel's colour is weighted by its own alpha, so transparent texels add no
            // colour and do not darken the edges.
            const double Pa = P[3] / 255.0 * W;
            C.R += P[0] / 255.0 * Pa, C.G += P[1] / 255.0 * Pa, C.B += P[2] / 255.0 * Pa, A += Pa;
        }
}

// The number of samples per axis for antialiasing, giving 4 x 4 samples per canvas pixel in Draw
// and Shape.
constexpr int Sub = 4;

void Draw(Canvas& Cv, const art::Image& I, const Affine& M, double Alpha = 1)
{
    const double Det = M.A * M.D - M.B * M.C;
    // This inverts the 2 x 2 part so canvas offsets map back to picture coordinates. For matrices
    // built by Place, Det = Co² + Si² = S².
    const double Ia = M.D / Det, Ib = -M.B / Det, Ic = -M.C / Det, Id = M.A / Det;
    double X0 = 1e9, Y0 = 1e9, X1 = -1e9, Y1 = -1e9;
    // The bounding box of the four transformed corners limits the pixels swept. Bit 0 of k picks
    // the left or right edge, and bit 1 picks the top or bottom.
    for (int k = 0; k < 4; ++k) {
        const double U = k & 1 ? I.Width : 0, V = k & 2 ? I.Height : 0;
        const double X = M.A * U + M.B * V + M.Tx, Y = M.C * U + M.D * V + M.Ty;
        X0 = std::min(X0, X), Y0 = std::min(Y0, Y), X1 = std::max(X1, X), Y1 = std::max(Y1, Y);
    }
    for (int y = int(std::floor(Y0)); y <= int(std::ceil(Y1)); ++y)
        for (int x = int(std::floor(X0)); x <= int(std::ceil(X1)); ++x) {
            Rgb Sum{0, 0, 0};
            double SumA = 0;
            for (int sy = 0; sy < Sub; ++sy)
                for (int sx = 0; sx < Sub; ++sx) {
                    // Sample points sit at the centres of a 4 x 4 grid inside pixel (x, y); the
                    // translation is removed before the inverse is applied.
                    const double Px = x + (sx + 0.5) / Sub - M.Tx, Py = y + (sy + 0.5) / Sub - M.Ty;
                    Rgb C;
                    double A;
                    Sample(I, Ia * Px + Ib * Py, Ic * Px + Id * Py, C, A);
                    Sum.R += C.R, Sum.G += C.G, Sum.B += C.B, SumA += A;
                }
            // Dividing by N averages the 16 samples and scales by Alpha in one step. With Alpha =
            // 0.7 and all samples opaque, SumA = 16 and the blended alpha is 16 / (16 / 0.7) =
            // 0.7.
            const double N = Sub * Sub / Alpha;
            Cv.Blend(x, y, {Sum.R / N, Sum.G / N, Sum.B / N}, SumA / N);
        }
}

// Fills the shape given by a signed distance (canvas pixels, negative inside) over a box.
template <class F> void Shape(Canvas& Cv, int X0, int Y0, int X1, int Y1, Rgb C, double Alpha, F&& Distance)
{
    // The box is half-open and need not fit the canvas, because Blend drops outside pixels.
    for (int y = Y0; y < Y1; ++y)
        for (int x = X0; x < X1; ++x) {
            double Cov = 0;
            // Each sample's coverage ramps from 1 to 0 as the distance goes from -1/8 to +1/8
            // pixel, one sample spacing. A sample exactly on the edge therefore counts one half.
            for (int sy = 0; sy < Sub; ++sy)
                for (int sx = 0; sx < Sub; ++sx)
                    Cov += Clamp01(0.5 - Distance(x + (sx + 0.5) / Sub, y + (sy + 0.5) / Sub) * Sub);
            // Alpha scales the mean coverage, and the colour is premultiplied by the result before
            // blending.
            const double A = Alpha * Cov / (Sub * Sub);
            Cv.Blend(x, y, {C.R * A, C.G * A, C.B * A}, A);
        }
}


// The three emblem bitmaps are built once and shared by every Emblem call and by main's PNG
// writers.
struct Layers {
    art::Image A = art::EmblemLayer(0), B = art::EmblemLayer(1), C = art::EmblemLayer(2);
};

// The emblem as Artwork.h lays it out, frame F of the loop, its top left at (X, Y), S stage
// pixels per emblem unit (0.34 in the movie).
void Emblem(Canvas& Cv, const Layers& L, int F, double X, double Y, double S)
{
    // In adapts an emblem-unit distance to Shape's canvas pixels. The point is moved into emblem
    // units, and the distance is scaled back by S, so the antialiasing ramp keeps its width in
    // pixels at any scale.
    const auto In = [&](auto&& D) { return [&, D](double Px, double Py) { return D((Px - X) / S, (Py - Y) / S) * S; }; };
    // The emblem is 435 by 247 units. The box starts one pixel before the scaled extent and ends
    // up to two after it, which covers the antialiased edges and the truncation by int.
    const int X0 = int(X) - 1, Y0 = int(Y) - 1, X1 = int(X + 435 * S) + 2, Y1 = int(Y + 247 * S) + 2;
    // The absolute distance to a rounded box centred at (217.5, 123.5), with half extents 210.5
    // and 116.5, is zero along the box edge and so traces an outline.
    const auto Screen = [](double U, double V) { return std::abs(RoundBox(U, V, 217.5, 123.5, 210.5, 116.5, 33)); };
    // Subtracting 7 and then 4 gives a dark band 14 units wide and a light band 8 units wide, both
    // centred on the outline, so dark shows on both sides of the light frame.
    Shape(Cv, X0, Y0, X1, Y1, Hex(0x0A1E3F), 1, In([&](double U, double V) { return Screen(U, V) - 7; }));
    Shape(Cv, X0, Y0, X1, Y1, Hex(0xD6E6F8), 1, In([&](double U, double V) { return Screen(U, V) - 4; }));
    const auto Line = [&](double Ax, double Ay, double Bx, double By) {
        // The bar's height sets its end radius. By matters only through R, and the bar is drawn
        // along y = Ay + R.
        const double R = (By - Ay) / 2;
        Shape(Cv, X0, Y0, X1, Y1, Hex(0x0A1E3F), 1, In([=](double U, double V) { return Capsule(U, V, Ax + R, Ay + R, Bx - R, Ay + R, R + 2.5); }));
        Shape(Cv, X0, Y0, X1, Y1, Hex(0xFFD23F), 1, In([=](double U, double V) { return Capsule(U, V, Ax + R, Ay + R, Bx - R, Ay + R, R - 2.5); }));
    };
    // Here R = 12, so the capsule runs from (244, 148) to (392, 148), with a dark outline of
    // radius 14.5 under a yellow core of radius 9.5.
    Line(232, 136, 404, 160);
    Line(256, 172, 380, 196);

    // The bitmap layers are drawn at 1.75 times the stage scale, with the emblem centre placed 122
    // and 123.5 emblem units from the top left.
    const double Bs = 1.75 * S, Bx = X + 122 * S, By = Y + 123.5 * S;
    const double Cx = art::EmblemCentreX, Cy = art::EmblemCentreY;
    Draw(Cv, L.A, Affine::Place(Bs, 0, Cx, Cy, Bx, By));
    // The middle layer's opacity swings between 0.4 and 1 once every 55 frames, and is fully
    // opaque at frame 0.
    Draw(Cv, L.B, Affine::Place(Bs, 0, Cx, Cy, Bx, By), 0.7 + 0.3 * std::cos(2 * Pi * F / 55));
    // The top layer turns once every 110 frames, reaching 180 degrees at frame 55.
    Draw(Cv, L.C, Affine::Place(Bs, 360.0 * F / 110, Cx, Cy, Bx, By));
}

// Seven-segment digits and colons in red, standing in for the movie's Arial clock text.
void ClockText(Canvas& Cv, double X, double Y, double S)
{
    // Only digits and colons may appear here, since each digit indexes Seg by its value.
    const char Text[] = "12:34:56";
    //                         a  b  c  d  e  f  g
    static const bool Seg[10][7] = {{1, 1, 1, 1, 1, 1, 0}, {0, 1, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 1},
                                    {1, 1, 1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 1, 1}, {1, 0, 1, 1, 0, 1, 1},
                                    {1, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1},
                                    {1, 1, 1, 1, 0, 1, 1}};
    // Digit width, digit height and segment radius, in plate units.
    const double W = 13, H = 25, R = 1.7;
    const int X0 = int(X), Y0 = int(Y), X1 = int(X + 230 * S), Y1 = int(Y + 70 * S);
    double Pen = 75;  // plate units; the text is centred in the text area
    for (const char* P = Text; *P; ++P) {
        if (*P == ':') {
            // The dots sit 4.5 units right of the pen at heights 25 and 37, with radius 2.1. A
            // colon advances 9.7 units and a digit 19.5, so the eight characters span 6 * 19.5 + 2
            // * 9.7 = 136.4 units.
            for (double Dy : {25.0, 37.0})
                Shape(Cv, X0, Y0, X1, Y1, Hex(0xFF0000), 1, [=](double Px, double Py) {
                    return (std::hypot((Px - X) / S - (Pen + 4.5), (Py - Y) / S - Dy) - 2.1) * S;
                });
            Pen += 9.7;
            continue;
        }
        // This digit's row of Seg says which segments are lit, in the same a to g order as Ends.
        const bool* G = Seg[*P - '0'];
        const double L = Pen + 3, T = 19;
        // Segment end points within the digit's box, whose top left is (L, T) and whose size is W
        // by H. Segment g crosses the middle at T + H / 2.
        const double Ends[7][4] = {{L, T, L + W, T},         {L + W, T, L + W, T + H / 2},     {L + W, T + H / 2, L + W, T + H},
                                   {L, T + H, L + W, T + H}, {L, T + H / 2, L, T + H},        {L, T, L, T + H / 2},
                                   {L, T + H / 2, L + W, T + H / 2}};
        for (int k = 0; k < 7; ++k)
            if (G[k]) {
                const double* E = Ends[k];
                // E points into Ends, which outlives this call, because Shape runs the lambda
                // before returning.
                Shape(Cv, X0, Y0, X1, Y1, Hex(0xFF0000), 1, [=](double Px, double Py) {
                    return Capsule((Px - X) / S, (Py - Y) / S, E[0], E[1], E[2], E[3], R) * S;
                });
            }
        Pen += 19.5;
    }
}

// Draws the plate bitmap at scale S with its top left on (X, Y), then the clock text in the same
// plate coordinates.
void Plate(Canvas& Cv, const art::Image& P, double X, double Y, double S)
{
    Draw(Cv, P, Affine::Place(S, 0, 0, 0, X, Y));
    ClockText(Cv, X, Y, S);
}

TPicture Rgba(const art::Image& I)
{
    TPicture T;
    T.Width = I.Width, T.Height = I.Height, T.Channels = 4, T.Pixels = I.Rgba;
    return T;
}

// Two 1024 x 100 stages (over video, over white), then a close-up over video with frames of the
// loop, then the layers alone over a checkerboard.
Canvas Preview(const Layers& L, const art::Image& P)
{
    // The canvas is 1024 x 620: two 100-row stages, a 280-row close-up, then a 140-row strip for
    // the parts alone.
    Canvas C(1024, 620);
    const auto Stage = [&](int Y) {
        Plate(C, P, 16, Y + 17.5, 1);
        // At scale 0.34 the emblem is 435 * 0.34 ≈ 148 pixels wide, so x = 1024 - 148 - 8 leaves 8
        // pixels before the right edge.
        Emblem(C, L, 0, 1024 - 148 - 8, Y + 8, 0.34);
    };
    FillVideo(C, 0, 0, 1024, 100);
    Stage(0);
    Fill(C, 0, 100, 1024, 100, {1, 1, 1});
    Stage(100);

    FillVideo(C, 0, 200, 1024, 280);
    Emblem(C, L, 0, 16, 214, 1.02);
    Plate(C, P, 460, 214, 2);
    // Frames 18, 55 and 92 show different points of the loop. At frame 55 the top layer is half
    // way round and the middle layer is fully opaque.
    for (int k = 0; k < 3; ++k)
        Emblem(C, L, k * 37 + 18, 460 + k * 186, 370, 0.34);

    FillChecker(C, 0, 480, 1024, 140);
    const art::Image* Each[] = {&L.A, &L.B, &L.C};
    // The layers are drawn unscaled, 136 pixels apart, on the checkerboard so their transparency
    // shows.
    for (int k = 0; k < 3; ++k)
        Draw(C, *Each[k], Affine::Place(1, 0, 0, 0, 16 + k * 136, 490));
    Draw(C, P, Affine::Place(1, 0, 0, 0, 440, 490));
    Emblem(C, L, 0, 760, 490, 0.34);
    return C;
}

}  // namespace

int main(int argc, char** argv)
{
    // Help goes to stdout with status 0; any other bad call prints usage to stderr with status 2.
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // A leading '-' is treated as an unknown option, not as a directory name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::string Dir = argv[1];
    // The trailing '/' lets each file name be appended directly.
    if (!Dir.empty() && Dir.back() != '/')
        Dir += '/';
    std::error_code Made;
    // Creates OUTDIR and any missing parents; an existing directory is not an error.
    std::filesystem::create_directories(Dir, Made);
    if (Made) {
        std::fprintf(stderr, "artpreview: %s: %s\n", argv[1], Made.message().c_str());
        return 1;
    }

    const Layers L;
    const art::Image P = art::ClockPlate();
    // Each picture is made by its lambda only when its turn comes, so the preview is drawn only
    // after the earlier files were written.
    const std::pair<const char*, std::function<TPicture()>> Files[] = {
        {"emblem-0.png", [&] { return Rgba(L.A); }},
        {"emblem-1.png", [&] { return Rgba(L.B); }},
        {"emblem-2.png", [&] { return Rgba(L.C); }},
        {"clock-plate.png", [&] { return Rgba(P); }},
        {"preview.png", [&] { return Preview(L, P).Picture(); }},
    };
    // A failure removes the files this run created before it, and only those.
    std::vector<std::string> Created;
    for (const auto& [Name, Draw] : Files) {
        const std::string Path = Dir + Name;
        // Checked before writing, because after a successful write the path always exists.
        const bool Existed = std::filesystem::exists(Path, Made);
        try {
            WritePng(Path, Draw());
        } catch (const std::exception& E) {
            // Files that existed before the run stay in place, even though this run may have
            // rewritten them.
            for (const std::string& C : Created)
                std::remove(C.c_str());
            std::fprintf(stderr, "artpreview: %s\n", E.what());  // it names the file
            return 1;
        }
        // A path is recorded only after its write succeeded.
        if (!Existed)
            Created.push_back(Path);
    }
    return 0;
}

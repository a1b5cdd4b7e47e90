// The bitmap filters on a layer's premultiplied pixels. Blurs are box blurs on 8-bit values, each
// pass truncating its average; shadows, glows and bevels work on the blurred alpha of the layer.
#include <algorithm>
#include <array>
#include <cmath>

#include "Layer.h"

namespace swf::render {

namespace {

// One 8-bit channel over a rectangle placed at (X, Y).
struct Plane {
    // X and Y place the plane's top-left corner on the target. V holds W * H values row by row, so
    // At takes coordinates relative to that corner while Get takes target coordinates.
    int X = 0, Y = 0, W = 0, H = 0;
    std::vector<uint8_t> V;
    uint8_t At(int Col, int Row) const { return V[size_t(Row) * W + Col]; }
    // The value at a point of the target (0 outside).
    uint8_t Get(int PX, int PY) const
    {
        const int C = PX - X, R = PY - Y;
        return C >= 0 && R >= 0 && C < W && R < H ? At(C, R) : 0;
    }
};

// Copies one byte of every pixel of L into a plane of the same place and size. Shift 24 gives
// alpha and 0, 8 or 16 a colour byte, because the cast keeps only the low eight bits.
Plane ChannelOf(const Layer& L, int Shift)
{
    Plane P{L.X, L.Y, L.W, L.H, std::vector<uint8_t>(L.Px.size())};
    for (size_t I = 0; I < L.Px.size(); ++I)
        P.V[I] = uint8_t(L.Px[I] >> Shift);
    return P;
}

// A box Width pixels wide along rows, centred on each pixel: the pixels it covers whole count
// whole, those it covers half (at the ends of an even width) count half; the sum is divided by
// Width and truncated. The plane grows by Width / 2 on both sides.
void BlurRows(Plane& P, int Width)
{
    if (Width <= 1 || P.W <= 0 || P.H <= 0)
        return;
    // Reach is how far the box extends on either side of its centre, and each output row is 2 *
    // Reach wider than the input. For Width 3, Reach is 1, and a one-pixel row of 255 becomes
    // three pixels of 255 * 2 / 6 = 85.
    const int Reach = Width / 2, NW = P.W + 2 * Reach;
    const bool Even = Width % 2 == 0;
    const uint32_t Divisor = 2 * uint32_t(Width);  // the sum is kept in half weights
    std::vector<uint8_t> Out(size_t(NW) * P.H);
    // Each row is written at offset 2 * Reach with zeros around it. Only those cells are rewritten
    // for each row, so the zero margins stay zero.
    std::vector<uint32_t> Padded(size_t(P.W) + 4 * size_t(Reach) + 2, 0);
    for (int R = 0; R < P.H; ++R) {
        const uint8_t* In = &P.V[size_t(R) * P.W];
        for (int I = 0; I < P.W; ++I)
            Padded[size_t(I + 2 * Reach)] = In[I];
        uint8_t* O = &Out[size_t(R) * NW];
        // Output I is centred on input I - Reach, which is Padded[I + Reach].
        auto V = [&](int K) { return K >= 0 && K < int(Padded.size()) ? Padded[size_t(K)] : 0u; };
        uint32_t Inner = 0;  // the pixels within Reach - 1 (even) or Reach (odd) of the centre
        // Half is how far the whole-weight pixels reach. For Width 4, Reach is 2 and Half is 1: C
        // - 1 to C + 1 weigh 1 and C - 2 and C + 2 weigh a half each, four pixels in all, and the
        // half-weight sum is divided by 8.
        const int Half = Even ? Reach - 1 : Reach;
        // Primes the window for the first output, which is centred on Padded[Reach].
        for (int K = Reach - Half; K <= Reach + Half; ++K)
            Inner += V(K);
        for (int I = 0; I < NW; ++I) {
            const int C = I + Reach;
            uint32_t Sum = 2 * Inner;
            if (Even)
                Sum += V(C - Reach) + V(C + Reach);
            O[I] = uint8_t(Sum / Divisor);
            // Slides the window one pixel right by adding the pixel entering at C + Half + 1 and
            // removing the one leaving at C - Half.
            Inner += V(C + Half + 1);
            Inner -= V(C - Half);
        }
    }
    // The plane also grows Reach pixels to the left, so its origin moves left and the values keep
    // their target positions.
    P.X -= Reach;
    P.W = NW;
    P.V.swap(Out);
}

Plane Transposed(const Plane& P)
{
    // Swaps rows with columns along with X/Y and W/H. A row blur of the result therefore blurs the
    // original columns, and its growth of X lands on the original Y.
    Plane T{P.Y, P.X, P.H, P.W, std::vector<uint8_t>(P.V.size())};
    for (int R = 0; R < P.H; ++R)
        for (int C = 0; C < P.W; ++C)
            T.V[size_t(C) * P.H + R] = P.V[size_t(R) * P.W + C];
    return T;
}

void BlurPlane(Plane& P, int Width, int Height, int Passes)
{
    // Each pass is a horizontal blur followed by a vertical one. A Height of 1 or less skips the
    // vertical blur and both transposes, and zero passes leave the plane unchanged.
    for (int I = 0; I < Passes; ++I) {
        BlurRows(P, Width);
        if (Height > 1) {
            Plane T = Transposed(P);
            BlurRows(T, Height);
            P = Transposed(T);
        }
    }
}

Argb Straight(uint32_t Rgb, uint8_t Alpha)
{
    // Splits a 0xRRGGBB colour into its channels and premultiplies it by Alpha.
    return Premultiply(Rgba{uint8_t(Rgb >> 16), uint8_t(Rgb >> 8), uint8_t(Rgb), Alpha});
}

uint8_t Strengthened(uint32_t A, double Strength)
{
    // Multiplies the alpha by the strength, floors it and holds it to 0..255: 200 at strength 2
    // gives 255, and 100 at strength 0.5 gives 50.
    return uint8_t(std::clamp<long>(std::lround(std::floor(A * Strength)), 0, 255));
}

// The colours of a gradient filter at 256 positions, premultiplied.
std::array<Argb, 256> GradientLut(const FilterParams& F)
{
    std::array<Argb, 256> Lut{};
    // Stops past MaxStops are ignored. With no stops every entry stays zero, which is transparent.
    const int N = std::min<int>(F.Stops, FilterParams::MaxStops);
    if (N == 0)
        return Lut;
    for (int I = 0; I < 256; ++I) {
        // K becomes the first stop whose ratio is at least I. Positions up to the first ratio
        // therefore take the first colour, and positions past the last ratio take the last colour.
        int K = 0;
        while (K < N && F.Ratios[K] < I)
            ++K;
        Rgba C;
        auto Of = [&](int S) {
            return Rgba{uint8_t(F.Colors[S] >> 16), uint8_t(F.Colors[S] >> 8), uint8_t(F.Colors[S]), F.Alphas[S]};
        };
        if (K == 0) {
            C = Of(0);
        } else if (K >= N) {
            C = Of(N - 1);
        } else {
            const Rgba A = Of(K - 1), B = Of(K);
            // Span is at least 1, so two stops with the same ratio never divide by zero.
            const int Span = std::max(1, F.Ratios[K] - F.Ratios[K - 1]);
            const int T = I - F.Ratios[K - 1];
            // A linear mix rounded to nearest. With ratios 0 and 255 and alphas 0 and 255,
            // position 128 gives (255 * 128 + 127) / 255 = 128.
            auto Mix = [&](uint8_t U, uint8_t V) { return uint8_t((U * (Span - T) + V * T + Span / 2) / Span); };
            C = Rgba{Mix(A.R, B.R), Mix(A.G, B.G), Mix(A.B, B.B), Mix(A.A, B.A)};
        }
        Lut[I] = Premultiply(C);
    }
    return Lut;
}

// The blur passes of a filter: its quality, at most 15; a shadow, glow or bevel has one at least.
int PassesOf(const FilterParams& F) { return std::clamp(F.Quality, F.Type == FilterParams::Blur ? 0 : 1, 15); }

struct Box {
    int X0, Y0, X1, Y1;  // X1, Y1 past the end
};
Box Union(Box A, Box B) { return {std::min(A.X0, B.X0), std::min(A.Y0, B.Y0), std::max(A.X1, B.X1), std::max(A.Y1, B.Y1)}; }

// A new layer over B, each pixel from Pixel(x, y) in target coordinates.
template <class F>
Layer Made(Box B, F Pixel)
{
    Layer Out;
    Out.X = B.X0;
    Out.Y = B.Y0;
    // A box whose far edge lies before its near edge makes an empty layer rather than a negative
    // size.
    Out.W = std::max(0, B.X1 - B.X0);
    Out.H = std::max(0, B.Y1 - B.Y0);
    Out.Px.resize(size_t(Out.W) * Out.H);
    for (int R = 0; R < Out.H; ++R)
        for (int C = 0; C < Out.W; ++C)
            Out.Px[size_t(R) * Out.W + C] = Pixel(Out.X + C, Out.Y + R);
    return Out;
}

Argb Get(const Layer& L, int PX, int PY)
{
    const int C = PX - L.X, R = PY - L.Y;
    return C >= 0 && R >= 0 && C < L.W && R < L.H ? L.At(C, R) : 0;
}

Argb Over(Argb Top, Argb Under) { return BlendPixel(Blend::Normal, Top, Under); }

// Shadows and glows: the blurred alpha, moved by the offset, coloured by Colour(alpha).
template <class ColourOf>
void Shadow(Layer& L, const FilterParams& F, double Scale, double Distance, ColourOf Colour)
{
    Plane A = ChannelOf(L, 24);
    BlurPlane(A, BoxSize(F.BlurX, Scale), BoxSize(F.BlurY, Scale), PassesOf(F));
    // Angle is in radians, as std::cos takes it. The offset is rounded to whole target pixels and
    // moves the whole blurred plane.
    const int Dx = int(std::lround(std::cos(F.Angle) * Distance * Scale));
    const int Dy = int(std::lround(std::sin(F.Angle) * Distance * Scale));
    A.X += Dx;
    A.Y += Dy;
    const Box Src{L.X, L.Y, L.X + L.W, L.Y + L.H};
    if (F.Inner) {
        // An inner shadow keeps the source box and uses the inverted blurred alpha, so it is
        // strongest where the shifted shape does not cover. It is then scaled by the source alpha
        // so it stays inside the object. The lambda reads the old L, because the assignment
        // happens only after Made returns.
        L = Made(Src, [&](int X, int Y) {
            const Argb S = Get(L, X, Y);
            const uint32_t Sa = AlphaOf(S);
            const Argb Sh = ScaleArgb(Colour(Strengthened(255 - A.Get(X, Y), F.Strength)), Sa);
            return F.Knockout || F.HideObject ? Sh : Over(Sh, S);
        });
        return;
    }
    // An outer shadow's layer covers both the source and the shifted blurred plane.
    const Box Around = Union(Src, {A.X, A.Y, A.X + A.W, A.Y + A.H});
    L = Made(Around, [&](int X, int Y) {
        const Argb S = Get(L, X, Y);
        const Argb Sh = Colour(Strengthened(A.Get(X, Y), F.Strength));
        // Knockout cuts the object's shape out of the shadow and leaves the object itself out.
        if (F.Knockout)
            return ScaleArgb(Sh, 255 - AlphaOf(S));
        return F.HideObject ? Sh : Over(S, Sh);
    });
}

// Bevels: the blurred alpha seen from both sides of the light's direction; Colour(v) colours the
// difference v in -255..255 (positive: lit).
template <class ColourOf>
void Bevel(Layer& L, const FilterParams& F, double Scale, ColourOf Colour)
{
    Plane A = ChannelOf(L, 24);
    BlurPlane(A, BoxSize(F.BlurX, Scale), BoxSize(F.BlurY, Scale), PassesOf(F));
    const int Dx = int(std::lround(std::cos(F.Angle) * F.Distance * Scale));
    const int Dy = int(std::lround(std::sin(F.Angle) * F.Distance * Scale));
    // Outer and full bevels grow by the offset around the blurred plane, because each pixel
    // samples the plane at both plus and minus the offset.
    const int Gx = std::abs(Dx), Gy = std::abs(Dy);
    const Box Src{L.X, L.Y, L.X + L.W, L.Y + L.H};
    const Box Around = F.BevelSide == FilterParams::Side::Inner
                           ? Src
                           : Union(Src, {A.X - Gx, A.Y - Gy, A.X + A.W + Gx, A.Y + A.H + Gy});
    L = Made(Around, [&](int X, int Y) {
        const Argb S = Get(L, X, Y);
        const uint32_t Sa = AlphaOf(S);
        // Alpha toward the light minus alpha away from it. Samples of 200 and 50 give V = 150,
        // which at strength 1 is lit by 150. Flat areas give 0 and no colour.
        const int V = int(A.Get(X + Dx, Y + Dy)) - int(A.Get(X - Dx, Y - Dy));
        const int Lit = std::clamp(int(std::floor(V * F.Strength)), -255, 255);
        Argb B = Colour(Lit);
        // Inner keeps the bevel where the object is, Outer keeps it where the object is not, and
        // Full keeps it everywhere.
        if (F.BevelSide == FilterParams::Side::Inner)
            B = ScaleArgb(B, Sa);
        else if (F.BevelSide == FilterParams::Side::Outer)
            B = ScaleArgb(B, 255 - Sa);
        if (F.Knockout)
            return F.BevelSide == FilterParams::Side::Full ? ScaleArgb(B, 255 - Sa) : B;
        if (F.HideObject)
            return B;
        // An outer bevel lies under the object; the other kinds lie on top of it.
        return F.BevelSide == FilterParams::Side::Outer ? Over(S, B) : Over(B, S);
    });
}

void ColorMatrix(Layer& L, const FilterParams& F)
{
    for (Argb& P : L.Px) {
        const Rgba C = Unpremultiply(P);
        const double In[4] = {double(C.R), double(C.G), double(C.B), double(C.A)};
        uint8_t Out[4];
        for (int Row = 0; Row < 4; ++Row) {
            // Each row of the 4 by 5 matrix (R, G, B, A) makes one straight channel from the four
            // inputs plus its fifth entry, an offset in 0..255 units. The result is clamped and
            // rounded.
            const double* M = &F.Matrix[size_t(Row) * 5];
            const double V = M[0] * In[0] + M[1] * In[1] + M[2] * In[2] + M[3] * In[3] + M[4];
            Out[Row] = uint8_t(std::lround(std::clamp(V, 0.0, 255.0)));
        }
        P = Premultiply(Rgba{Out[0], Out[1], Out[2], Out[3]});
    }
}

void Convolution(Layer& L, const FilterParams& F)
{
    // A zero size, or a kernel with fewer than MatrixX * MatrixY entries, leaves the layer
    // unchanged.
    if (F.MatrixX <= 0 || F.MatrixY <= 0 || F.Kernel.size() < size_t(F.MatrixX) * F.MatrixY)
        return;
    const double Divisor = F.Divisor == 0 ? 1 : F.Divisor;
    const Rgba Fill{uint8_t(F.Color >> 16), uint8_t(F.Color >> 8), uint8_t(F.Color), F.Alpha};
    // A straight-colour copy, so the sums keep reading the original pixels while L is overwritten.
    std::vector<Rgba> In(L.Px.size());
    for (size_t I = 0; I < L.Px.size(); ++I)
        In[I] = Unpremultiply(L.Px[I]);
    auto At = [&](int C, int R) {
        // Positions outside the layer read as the fill colour, or with ClampEdges as the nearest
        // edge pixel.
        if (C < 0 || R < 0 || C >= L.W || R >= L.H) {
            if (!F.ClampEdges)
                return Fill;
            C = std::clamp(C, 0, L.W - 1);
            R = std::clamp(R, 0, L.H - 1);
        }
        return In[size_t(R) * L.W + C];
    };
    // For a 3 by 3 kernel Cx is 1 and the offsets run -1..1. For a width of 4, Cx is 2 and they
    // run -2..1.
    const int Cx = F.MatrixX / 2, Cy = F.MatrixY / 2;
    for (int R = 0; R < L.H; ++R)
        for (int C = 0; C < L.W; ++C) {
            double Sum[4] = {0, 0, 0, 0};
            for (int J = 0; J < F.MatrixY; ++J)
                for (int I = 0; I < F.MatrixX; ++I) {
                    const double K = F.Kernel[size_t(J) * F.MatrixX + I];
                    const Rgba P = At(C + I - Cx, R + J - Cy);
                    Sum[0] += K * P.R;
                    Sum[1] += K * P.G;
                    Sum[2] += K * P.B;
                    Sum[3] += K * P.A;
                }
            // Divided, biased, clamped and then truncated by the cast. The layer keeps its size.
            auto Out = [&](int I) { return uint8_t(std::clamp(Sum[I] / Divisor + F.Bias, 0.0, 255.0)); };
            const Rgba Was = In[size_t(R) * L.W + C];
            L.Px[size_t(R) * L.W + C] = Premultiply(Rgba{Out(0), Out(1), Out(2), F.PreserveAlpha ? Was.A : Out(3)});
        }
}

}  // namespace

int BoxSize(double Amount, double Scale)
{
    const double W = Amount * Scale;
    // Any amount not above one pixel, NaN included, gives a box of 1, which BlurRows leaves
    // unblurred.
    if (!(W > 1))
        return 1;
    // Capped at 1024 and rounded half up: Amount 2.3 at Scale 1 gives 3, and Amount 4 at Scale 1.5
    // gives 6.
    return int(std::min(W, 1024.0) + 0.5);
}

void BoxBlur(Layer& L, int Width, int Height, int Passes)
{
    if (L.Empty())
        return;
    Plane Ch[4];
    // Each byte is blurred as its own plane. All four planes grow alike, so Ch[0]'s place and size
    // serve for the whole layer.
    for (int I = 0; I < 4; ++I) {
        Ch[I] = ChannelOf(L, 8 * I);
        BlurPlane(Ch[I], Width, Height, Passes);
    }
    L.X = Ch[0].X;
    L.Y = Ch[0].Y;
    L.W = Ch[0].W;
    L.H = Ch[0].H;
    L.Px.assign(Ch[0].V.size(), 0);
    for (size_t I = 0; I < L.Px.size(); ++I) {
        const uint32_t A = Ch[3].V[I];
        // Truncating each plane separately can leave a colour above its alpha, so each colour is
        // held to at most the alpha to keep the pixel a valid premultiplied value.
        L.Px[I] = A << 24 | std::min<uint32_t>(Ch[2].V[I], A) << 16 | std::min<uint32_t>(Ch[1].V[I], A) << 8 |
                  std::min<uint32_t>(Ch[0].V[I], A);
    }
}

// Whether what F makes of L stays within MaxFilterSide pixels each way (else it is left out).
static bool FilterFits(const Layer& L, const FilterParams& F, double Scale)
{
    if (F.Type == FilterParams::ColorMatrix || F.Type == FilterParams::Convolution)
        return true;
    const long Passes = PassesOf(F);
    // Each pass grows each side by half the box. Width 100 with BlurX 4 at Scale 1 and 3 passes
    // becomes 100 + 2 * 2 * 3 = 112.
    long W = L.W + 2L * (BoxSize(F.BlurX, Scale) / 2) * Passes, H = L.H + 2L * (BoxSize(F.BlurY, Scale) / 2) * Passes;
    if (F.Type != FilterParams::Blur && F.Type != FilterParams::Glow) {
        const double Reach = 2 * std::abs(F.Distance) * Scale;
        // Testing before the conversion to long also rejects NaN and very large distances.
        if (!(Reach < MaxFilterSide))
            return false;
        W += long(Reach) + 1;
        H += long(Reach) + 1;
    }
    return W <= MaxFilterSide && H <= MaxFilterSide;
}

void ApplyFilter(Layer& L, const FilterParams& F, double Scale)
{
    if (L.Empty() || !FilterFits(L, F, Scale))
        return;
    switch (F.Type) {
    case FilterParams::Blur:
        BoxBlur(L, BoxSize(F.BlurX, Scale), BoxSize(F.BlurY, Scale), PassesOf(F));
        return;
    case FilterParams::DropShadow:
    case FilterParams::Glow: {
        const Argb C = Straight(F.Color, F.Alpha);
        // A glow is a drop shadow with no offset, coloured by the strengthened alpha.
        Shadow(L, F, Scale, F.Type == FilterParams::Glow ? 0 : F.Distance, [C](uint8_t A) { return ScaleArgb(C, A); });
        return;
    }
    case FilterParams::GradientGlow: {
        const std::array<Argb, 256> Lut = GradientLut(F);
        Shadow(L, F, Scale, F.Distance, [&Lut](uint8_t A) { return Lut[A]; });
        return;
    }
    case FilterParams::Bevel: {
        const Argb Light = Straight(F.HighlightColor, F.HighlightAlpha), Dark = Straight(F.Color, F.Alpha);
        Bevel(L, F, Scale, [&](int V) { return V >= 0 ? ScaleArgb(Light, uint32_t(V)) : ScaleArgb(Dark, uint32_t(-V)); });
        return;
    }
    case FilterParams::GradientBevel: {
        const std::array<Argb, 256> Lut = GradientLut(F);
        // Maps -255..255 onto the table in reverse: V 255 reads entry 0, V 0 reads entry 127, and
        // V -255 reads entry 255.
        Bevel(L, F, Scale, [&Lut](int V) { return Lut[size_t((255 - V) / 2)]; });
        return;
    }
    case FilterParams::ColorMatrix:
        ColorMatrix(L, F);
        return;
    case FilterParams::Convolution:
        Convolution(L, F);
        return;
    case FilterParams::DisplacementMap:
        return;  // its map bitmap is not with the values
    }
}

}  // namespace swf::render

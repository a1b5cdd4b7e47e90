/*
 * Blends premultiplied pixels in each blend mode, composites layers onto a canvas, crops a canvas
 * to its visible pixels, and colour-transforms layers. Composite calls BlendPixel for each covered
 * canvas pixel after any clip-mask scaling. PerChannel builds most of the modes from a single
 * colour formula plus the union alpha. Canvas rows are read as four bytes per pixel, with alpha in
 * the fourth byte.
 */
#include "Layer.h"

#include <algorithm>
#include <cstring>

namespace swf::render {

Blend BlendFrom(uint8_t Stored)
{
    // Only 1 through HardLight are accepted; 0 and larger numbers give Normal.
    return Stored >= 1 && Stored <= uint8_t(Blend::HardLight) ? Blend(Stored) : Blend::Normal;
}

Layer CopyOpaquePart(const Canvas& C)
{
    const int W = C.Width(), H = C.Height();
    // Starts from an inverted box so that the first row with a visible pixel sets every edge. X1
    // stays -1 when no alpha byte is nonzero.
    int X0 = W, Y0 = H, X1 = -1, Y1 = -1;
    for (int Y = 0; Y < H; ++Y) {
        const uint8_t* Row = C.Data() + size_t(Y) * C.Stride();
        int First = -1, Last = -1;
        for (int X = 0; X < W; ++X)
            if (Row[4 * X + 3]) {
                First = X;
                break;
            }
        if (First < 0)
            continue;
        // The search from the right stops at First, where a visible pixel is known to be, so Last
        // is always found.
        for (int X = W - 1; X >= First; --X)
            if (Row[4 * X + 3]) {
                Last = X;
                break;
            }
        X0 = std::min(X0, First);
        X1 = std::max(X1, Last);
        Y0 = std::min(Y0, Y);
        Y1 = Y;
    }
    Layer L;
    if (X1 < 0)
        return L;
    L.X = X0;
    L.Y = Y0;
    L.W = X1 - X0 + 1;
    L.H = Y1 - Y0 + 1;
    L.Px.resize(size_t(L.W) * L.H);
    for (int Y = 0; Y < L.H; ++Y)
        std::memcpy(&L.Px[size_t(Y) * L.W], C.Data() + size_t(Y0 + Y) * C.Stride() + 4 * X0, size_t(L.W) * 4);
    return L;
}

namespace {

inline uint32_t Ch(Argb P, int Shift) { return (P >> Shift) & 0xFF; }

inline uint32_t Clamp255(int V) { return uint32_t(std::clamp(V, 0, 255)); }

// Source and destination parts that do not overlap: s * (1 - da) + d * (1 - sa).
inline int Outside(uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da)
{
    return int(Div255(S * (255 - Da)) + Div255(D * (255 - Sa)));
}

template <class F>
Argb PerChannel(Argb S, Argb D, F Colour)
{
    const uint32_t Sa = AlphaOf(S), Da = AlphaOf(D);
    // The union of the two coverages: alphas 255 and 128 give 255, and 128 and 128 give 128 + 128
    // - 64 = 192.
    const uint32_t A = Sa + Da - Div255(Sa * Da);
    Argb Out = A << 24;
    for (int Shift = 0; Shift < 24; Shift += 8)
        Out |= std::min(Clamp255(Colour(Ch(S, Shift), Sa, Ch(D, Shift), Da)), A) << Shift;
    return Out;
}

int HardLight(uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da)
{
    int Mixed;
    // A dark source multiplies the destination by twice the source; a light source screens it
    // instead.
    if (2 * S <= Sa)
        Mixed = int(Div255(2 * S * D));
    else
        Mixed = int(Div255(Sa * Da)) - int(Div255(2 * (Da - D) * (Sa - S)));
    return Mixed + Outside(S, Sa, D, Da);
}

}  // namespace

Argb BlendPixel(Blend Mode, Argb S, Argb D)
{
    const uint32_t Sa = AlphaOf(S);
    switch (Mode) {
    case Blend::Normal:
    case Blend::Layer:
        break;
    case Blend::Multiply:
        return PerChannel(S, D, [](uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da) {
            return int(Div255(S * D)) + Outside(S, Sa, D, Da);
        });
    case Blend::Screen:
        return PerChannel(S, D, [](uint32_t S, uint32_t, uint32_t D, uint32_t) { return int(S + D - Div255(S * D)); });
    case Blend::Lighten:
        return PerChannel(S, D, [](uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da) {
            return int(Div255(std::max(S * Da, D * Sa))) + Outside(S, Sa, D, Da);
        });
    case Blend::Darken:
        return PerChannel(S, D, [](uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da) {
            return int(Div255(std::min(S * Da, D * Sa))) + Outside(S, Sa, D, Da);
        });
    case Blend::Difference:
        return PerChannel(S, D, [](uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da) {
            // Subtracts twice the smaller of the two cross-weighted colours.
            return int(S + D) - 2 * int(Div255(std::min(S * Da, D * Sa)));
        });
    case Blend::Add:
        return PerChannel(S, D, [](uint32_t S, uint32_t, uint32_t D, uint32_t) { return int(S + D); });
    case Blend::Subtract:
        return PerChannel(S, D, [](uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da) {
            return int(D) - int(S) + int(Div255(S * (255 - Da)));
        });
    case Blend::Invert: {
        const uint32_t Da = AlphaOf(D);
        Argb Out = Da << 24;
        for (int Shift = 0; Shift < 24; Shift += 8) {
            const uint32_t Dc = std::min(Ch(D, Shift), Da);
            // The result keeps the destination's alpha. Each colour turns toward its inverse Da -
            // Dc where the source covers and stays as it was where it does not. Dc is held at Da
            // first so the inverse cannot wrap below zero.
            Out |= (Div255((Da - Dc) * Sa) + Div255(Dc * (255 - Sa))) << Shift;
        }
        return Out;
    }
    case Blend::Alpha:
        return ScaleArgb(D, Sa);
    case Blend::Erase:
        return ScaleArgb(D, 255 - Sa);
    case Blend::Overlay:
        return PerChannel(S, D, [](uint32_t S, uint32_t Sa, uint32_t D, uint32_t Da) {
            // Overlay is hard light with the source and destination swapped.
            return HardLight(D, Da, S, Sa);
        });
    case Blend::HardLight:
        return PerChannel(S, D, HardLight);
    }
    // Source over.
    Argb Out = 0;
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out |= std::min<uint32_t>(255, Ch(S, Shift) + Div255(Ch(D, Shift) * (255 - Sa))) << Shift;
    return Out;
}

void Composite(Canvas& C, const Layer& L, Blend Mode, const Mask* Clip)
{
    // The layer's rectangle is cut to the canvas, so only pixels inside both are visited.
    const int X0 = std::max(0, L.X), Y0 = std::max(0, L.Y);
    const int X1 = std::min(C.Width(), L.X + L.W), Y1 = std::min(C.Height(), L.Y + L.H);
    // Alpha acts on the whole of the layer's rectangle: where it is transparent it clears.
    for (int Y = Y0; Y < Y1; ++Y) {
        uint8_t* Row = C.Data() + size_t(Y) * C.Stride();
        // The mask row is indexed by canvas x, not by the layer's own column.
        const uint8_t* M = Clip ? Clip->Row(Y) : nullptr;
        for (int X = X0; X < X1; ++X) {
            Argb S = L.At(X - L.X, Y - L.Y);
            if (M) {
                if (M[X] == 0)
                    continue;
                if (M[X] != 255)
                    S = ScaleArgb(S, M[X]);
            }
            // Alpha mode is the one mode that still acts on a transparent source pixel.
            if (S == 0 && Mode != Blend::Alpha)
                continue;
            uint8_t* P = Row + 4 * X;
            // Bytes 3 down to 0 form the ARGB word, and the result is written back in the same
            // byte order.
            const Argb D = MakeArgb(P[3], P[2], P[1], P[0]);
            const Argb Out = BlendPixel(Mode, S, D);
            P[0] = uint8_t(Out);
            P[1] = uint8_t(Out >> 8);
            P[2] = uint8_t(Out >> 16);
            P[3] = uint8_t(Out >> 24);
        }
    }
}

void TransformColours(Layer& L, const ColorXform& Cx)
{
    // An identity transform skips the per-pixel unpremultiply and premultiply.
    if (Cx.IsIdentity())
        return;
    for (Argb& P : L.Px)
        P = Cx.ApplyPremultiplied(P);
}

}  // namespace swf::render

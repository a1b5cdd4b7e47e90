#include "Canvas.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace swf::render {

static size_t CheckedArea(int W, int H)
{
    if (W < 0 || H < 0)
        throw std::invalid_argument("negative render target size");
    return static_cast<size_t>(W) * static_cast<size_t>(H);
}

Mask::Mask(int Width, int Height) : W(Width), H(Height), Cov(CheckedArea(Width, Height), 0) {}

void Mask::Clear(uint8_t Value) { std::fill(Cov.begin(), Cov.end(), Value); }

void Mask::AddSpan(int X, int Y, int Len, uint8_t Coverage)
{
    uint8_t* P = Cov.data() + static_cast<size_t>(Y) * W + X;
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    for (int I = 0; I < Len; ++I) {
        const uint32_t C = M ? Div255(uint32_t(Coverage) * M[I]) : Coverage;
        P[I] = static_cast<uint8_t>(P[I] + Div255((255u - P[I]) * C));
    }
}

Canvas::Canvas(int Width, int Height) : W(Width), H(Height), Bytes(CheckedArea(Width, Height) * 4, 0) {}

Argb Canvas::Pixel(int X, int Y) const
{
    const uint8_t* P = Bytes.data() + static_cast<size_t>(Y) * Stride() + 4 * X;
    return MakeArgb(P[3], P[2], P[1], P[0]);
}

void Canvas::Clear(swf::Rgba Straight)
{
    const Argb C = Premultiply(Straight);
    const uint8_t Px[4] = {static_cast<uint8_t>(BlueOf(C)), static_cast<uint8_t>(GreenOf(C)),
                           static_cast<uint8_t>(RedOf(C)), static_cast<uint8_t>(AlphaOf(C))};
    if (Px[0] == Px[1] && Px[1] == Px[2] && Px[2] == Px[3]) {
        std::memset(Bytes.data(), Px[0], Bytes.size());  // white, black, transparent
        return;
    }
    for (size_t I = 0; I < Bytes.size(); I += 4)
        std::memcpy(Bytes.data() + I, Px, 4);
}

// Div255(C * K) of every channel, two channels at a time in 16-bit lanes: C * K + 128 plus its
// high byte stays below 65536, so the lanes do not carry into each other.
static uint32_t ScalePacked(uint32_t P, uint32_t K)
{
    constexpr uint32_t Lanes = 0x00FF00FF, Half = 0x00800080;
    uint32_t Lo = (P & Lanes) * K + Half;
    uint32_t Hi = ((P >> 8) & Lanes) * K + Half;
    Lo = ((Lo + ((Lo >> 8) & Lanes)) >> 8) & Lanes;
    Hi = ((Hi + ((Hi >> 8) & Lanes)) >> 8) & Lanes;
    return Lo | Hi << 8;
}

// Source-over of S scaled by K onto the pixel at D (bytes B, G, R, A: the words 0xAARRGGBB of a
// little-endian machine).
static void BlendPixel(uint8_t* D, Argb S, uint32_t K)
{
    if (K != 255)
        S = ScalePacked(S, K);
    const uint32_t Inv = 255 - AlphaOf(S);
    const uint32_t A = AlphaOf(S);
    if constexpr (std::endian::native == std::endian::little) {
        if (Inv == 0) {
            std::memcpy(D, &S, 4);
            return;
        }
        // A valid premultiplied colour has no channel above its alpha; then no sum passes 255.
        if (RedOf(S) <= A && GreenOf(S) <= A && BlueOf(S) <= A) {
            uint32_t Dst;
            std::memcpy(&Dst, D, 4);
            Dst = S + ScalePacked(Dst, Inv);
            std::memcpy(D, &Dst, 4);
            return;
        }
    }
    if (Inv == 0) {
        D[0] = static_cast<uint8_t>(BlueOf(S));
        D[1] = static_cast<uint8_t>(GreenOf(S));
        D[2] = static_cast<uint8_t>(RedOf(S));
        D[3] = 255;
        return;
    }
    // The clamp guards against invalid colours.
    auto Mix = [Inv](uint32_t Src, uint8_t Dst) { return static_cast<uint8_t>(std::min(255u, Src + Div255(Dst * Inv))); };
    D[0] = Mix(BlueOf(S), D[0]);
    D[1] = Mix(GreenOf(S), D[1]);
    D[2] = Mix(RedOf(S), D[2]);
    D[3] = Mix(AlphaOf(S), D[3]);
}

void Canvas::BlendSpan(int X, int Y, int Len, uint8_t Coverage, const Argb* Colors)
{
    if (Rec && Rec->Take(X, Y, Len)) {
        for (int I = 0; I < Len; ++I)
            Rec->Colors.push_back(Coverage == 0 ? 0 : Coverage == 255 ? Colors[I] : ScaleArgb(Colors[I], Coverage));
    }
    uint8_t* D = Bytes.data() + static_cast<size_t>(Y) * Stride() + 4 * X;
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    for (int I = 0; I < Len; ++I, D += 4) {
        const uint32_t K = M ? Div255(uint32_t(Coverage) * M[I]) : Coverage;
        if (K != 0 && Colors[I] != 0)
            BlendPixel(D, Colors[I], K);
    }
}

bool Recording::Take(int X, int Y, int Len)
{
    if (FFull || Colors.size() + size_t(Len) > FCap) {
        FFull = true;
        Runs = {};
        Colors = {};
        return false;
    }
    Runs.push_back({X, Y, Len});
    return true;
}

void Canvas::Play(const Recording& R)
{
    const Argb* S = R.Colors.data();
    for (const Recording::Run& Run : R.Runs) {
        uint8_t* D = Bytes.data() + static_cast<size_t>(Run.Y) * Stride() + 4 * Run.X;
        for (int I = 0; I < Run.Len; ++I, D += 4, ++S)
            if (*S != 0)
                BlendPixel(D, *S, 255);
    }
}

void Canvas::BlendSpan(int X, int Y, int Len, uint8_t Coverage, Argb Color)
{
    if (Rec && Color != 0 && Coverage != 0 && Rec->Take(X, Y, Len)) {
        Rec->Colors.insert(Rec->Colors.end(), size_t(Len), Coverage == 255 ? Color : ScaleArgb(Color, Coverage));
    }
    if (Color == 0)
        return;
    uint8_t* D = Bytes.data() + static_cast<size_t>(Y) * Stride() + 4 * X;
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    for (int I = 0; I < Len; ++I, D += 4) {
        const uint32_t K = M ? Div255(uint32_t(Coverage) * M[I]) : Coverage;
        if (K != 0)
            BlendPixel(D, Color, K);
    }
}

}  // namespace swf::render

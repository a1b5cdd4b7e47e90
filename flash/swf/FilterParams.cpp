/*
 * Turns the raw bytes of a filter record into FilterParams. DecodeFilter starts from DefaultFilter
 * for the record's id and reads only the fields that kind of record holds, so every other field
 * keeps its default. Ids with no case here, such as the displacement map, read no bytes. A record
 * too short for its kind throws SwfError from the Reader, whose context is "filter".
 */
#include "FilterParams.h"

#include <algorithm>

#include "ByteIO.h"

namespace swf {

namespace {

// Raw 16.16 and 8.8 values: 0x00040000 is 4.0 and 0x0180 is 1.5.
double FromFixed(int32_t V) { return V / 65536.0; }
double FromFixed8(int16_t V) { return V / 256.0; }

void ReadRgba(Reader& R, uint32_t& Color, uint8_t& Alpha)
{
    const uint32_t Red = R.UI8(), Green = R.UI8(), Blue = R.UI8();
    // Packs the stored R, G, B order into 0xRRGGBB and keeps alpha apart. Bytes FF 80 00 C0 give
    // 0xFF8000 and 0xC0.
    Color = Red << 16 | Green << 8 | Blue;
    Alpha = R.UI8();
}

// (A bevel record holds its highlight colour before its shadow colour.)
// The flag byte that ends the shadow, glow and bevel records: inner, knockout, composite source,
// (bevels: on top,) then the passes.
void ReadFlags(Reader& R, FilterParams& P, bool HasOnTop)
{
    const uint8_t B = R.UI8();
    P.Inner = B & 0x80;
    P.Knockout = B & 0x40;
    // HideObject is the inverse of the composite-source bit.
    P.HideObject = !(B & 0x20);
    // Bevel-type records spend bit 0x10 on the on-top flag, leaving four bits for the passes
    // instead of five.
    P.Quality = HasOnTop ? B & 0x0F : B & 0x1F;
    if (HasOnTop)
        P.BevelSide = (B & 0x10) ? FilterParams::Side::Full : P.Inner ? FilterParams::Side::Inner : FilterParams::Side::Outer;
}

}  // namespace

FilterParams DefaultFilter(FilterParams::Kind K)
{
    FilterParams P;
    P.Type = K;
    switch (K) {
    case FilterParams::Glow:
        P.Color = 0xFF0000;
        P.BlurX = P.BlurY = 6;
        P.Strength = 2;
        break;
    case FilterParams::Convolution:
    case FilterParams::DisplacementMap:
        P.Alpha = 0;
        break;
    default:
        break;
    }
    return P;
}

FilterParams DecodeFilter(const Filter& F)
{
    // Fields the record does not hold keep the values DefaultFilter gives.
    FilterParams P = DefaultFilter(static_cast<FilterParams::Kind>(F.Id));
    Reader R(F.Data, 0, "filter");
    switch (F.Id) {
    case FilterParams::DropShadow:
    case FilterParams::Glow:
        ReadRgba(R, P.Color, P.Alpha);
        P.BlurX = FromFixed(R.Fixed());
        P.BlurY = FromFixed(R.Fixed());
        if (F.Id == FilterParams::DropShadow) {
            P.Angle = FromFixed(R.Fixed());
            P.Distance = FromFixed(R.Fixed());
        }
        P.Strength = FromFixed8(R.Fixed8());
        ReadFlags(R, P, false);
        break;
    case FilterParams::Blur:
        P.BlurX = FromFixed(R.Fixed());
        P.BlurY = FromFixed(R.Fixed());
        // Blur keeps its passes in the top five bits of its last byte.
        P.Quality = R.UI8() >> 3;
        break;
    case FilterParams::Bevel:
    case FilterParams::GradientGlow:
    case FilterParams::GradientBevel:
        if (F.Id == FilterParams::Bevel) {
            ReadRgba(R, P.HighlightColor, P.HighlightAlpha);
            ReadRgba(R, P.Color, P.Alpha);
        } else {
            // All N colours and then all N ratios are read so the reader stays in step, but only
            // the first MaxStops are kept. With N = 20, Stops is 16 and four colours and four
            // ratios are dropped.
            const size_t N = R.UI8();
            P.Stops = uint8_t(std::min(N, FilterParams::MaxStops));
            for (size_t I = 0; I < N; ++I) {
                uint32_t C;
                uint8_t A;
                ReadRgba(R, C, A);
                if (I < FilterParams::MaxStops)
                    P.Colors[I] = C, P.Alphas[I] = A;
            }
            for (size_t I = 0; I < N; ++I) {
                const uint8_t Ratio = R.UI8();
                if (I < FilterParams::MaxStops)
                    P.Ratios[I] = Ratio;
            }
        }
        P.BlurX = FromFixed(R.Fixed());
        P.BlurY = FromFixed(R.Fixed());
        P.Angle = FromFixed(R.Fixed());
        P.Distance = FromFixed(R.Fixed());
        P.Strength = FromFixed8(R.Fixed8());
        ReadFlags(R, P, true);
        break;
    case FilterParams::Convolution: {
        P.MatrixX = R.UI8();
        P.MatrixY = R.UI8();
        P.Divisor = R.Float();
        P.Bias = R.Float();
        // One FLOAT per cell, read in order into Kernel.
        P.Kernel.resize(size_t(P.MatrixX) * P.MatrixY);
        for (double& W : P.Kernel)
            W = R.Float();
        ReadRgba(R, P.Color, P.Alpha);
        const uint8_t B = R.UI8();
        // Only the two low bits of the flag byte are used: 0x02 clamps edges and 0x01 preserves
        // alpha.
        P.ClampEdges = B & 0x02;
        P.PreserveAlpha = B & 0x01;
        break;
    }
    case FilterParams::ColorMatrix:
        for (double& M : P.Matrix)
            M = R.Float();
        break;
    default:
        break;
    }
    return P;
}

}  // namespace swf

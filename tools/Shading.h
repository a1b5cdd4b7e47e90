// Arithmetic of the pictures the tools draw in code (the movies' artwork and its preview, the
// setup background): clamping, blends, colours with channels 0..1, and signed distances.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace shading {

inline double Clamp01(double V) { return V < 0 ? 0 : V > 1 ? 1 : V; }
inline double Mix(double A, double B, double T) { return A + (B - A) * T; }
// 0 below E0, 1 above E1, and a smooth S-curve between.
inline double SmoothStep(double E0, double E1, double X)
{
    const double T = Clamp01((X - E0) / (E1 - E0));
    return T * T * (3 - 2 * T);
}

struct Rgb {
    double R, G, B;
};

// 0xRRGGBB.
constexpr Rgb Hex(uint32_t C) { return {((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0}; }
inline Rgb Mix(Rgb A, Rgb B, double T) { return {Mix(A.R, B.R, T), Mix(A.G, B.G, T), Mix(A.B, B.B, T)}; }

// Signed distances in pixels from (X, Y), negative inside: a box around (Cx, Cy) reaching Hw and
// Hh from it with corners of radius R, and a capsule of radius R around the segment A to B.
inline double RoundBox(double X, double Y, double Cx, double Cy, double Hw, double Hh, double R)
{
    const double Qx = std::abs(X - Cx) - Hw + R, Qy = std::abs(Y - Cy) - Hh + R;
    return std::hypot(std::max(Qx, 0.0), std::max(Qy, 0.0)) + std::min(std::max(Qx, Qy), 0.0) - R;
}

inline double Capsule(double X, double Y, double Ax, double Ay, double Bx, double By, double R)
{
    const double Qx = X - Ax, Qy = Y - Ay, Dx = Bx - Ax, Dy = By - Ay;
    const double H = Clamp01((Qx * Dx + Qy * Dy) / (Dx * Dx + Dy * Dy));
    return std::hypot(Qx - Dx * H, Qy - Dy * H) - R;
}

}  // namespace shading

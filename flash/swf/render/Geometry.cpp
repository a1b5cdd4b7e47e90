/*
 * Builds transforms from the file's matrix and colour-transform records, combines and inverts
 * them, maps boxes through them, and applies colour transforms to pixels. Matrix and CxForm fields
 * are fixed point and become doubles, and parts whose flags are absent keep the identity defaults.
 * Colour transforms work on straight colour, so a premultiplied pixel is unpremultiplied first and
 * premultiplied again afterwards.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

#include "Pixels.h"

namespace swf::render {

Transform2D Transform2D::FromMatrix(const swf::Matrix& M)
{
    Transform2D T;
    // Scale and rotate-skew are 16.16 fixed point, so 65536 is 1.0. Without their flags they keep
    // the identity's 1 and 0. The translation is kept in its stored units.
    if (M.HasScale) {
        T.A = M.ScaleX / 65536.0;
        T.D = M.ScaleY / 65536.0;
    }
    if (M.HasRotate) {
        T.B = M.RotateSkew0 / 65536.0;
        T.C = M.RotateSkew1 / 65536.0;
    }
    T.Tx = M.TranslateX;
    T.Ty = M.TranslateY;
    return T;
}

std::optional<Transform2D> Transform2D::Inverse() const
{
    const double Det = Determinant();
    // A non-finite or near-zero determinant means the transform has no usable inverse.
    if (!std::isfinite(Det) || std::fabs(Det) < 1e-12)
        return std::nullopt;
    Transform2D I;
    I.A = D / Det;
    I.B = -B / Det;
    I.C = -C / Det;
    I.D = A / Det;
    // The inverse translation is the original translation mapped by the inverse's linear part,
    // then negated.
    I.Tx = -(I.A * Tx + I.C * Ty);
    I.Ty = -(I.B * Tx + I.D * Ty);
    return I;
}

Transform2D Transform2D::operator*(const Transform2D& I) const
{
    return {A * I.A + C * I.B, B * I.A + D * I.B, A * I.C + C * I.D, B * I.C + D * I.D,
            A * I.Tx + C * I.Ty + Tx, B * I.Tx + D * I.Ty + Ty};
}

MappedBox MapBox(const Transform2D& M, const swf::Rect& Local)
{
    const Point Corners[] = {M.Apply({double(Local.XMin), double(Local.YMin)}), M.Apply({double(Local.XMax), double(Local.YMin)}),
                             M.Apply({double(Local.XMin), double(Local.YMax)}), M.Apply({double(Local.XMax), double(Local.YMax)})};
    MappedBox B{Corners[0].X, Corners[0].X, Corners[0].Y, Corners[0].Y};
    for (const Point& P : Corners) {
        B.XMin = std::min(B.XMin, P.X);
        B.XMax = std::max(B.XMax, P.X);
        B.YMin = std::min(B.YMin, P.Y);
        B.YMax = std::max(B.YMax, P.Y);
    }
    return B;
}

swf::Rect MapRect(const Transform2D& M, const swf::Rect& Local)
{
    const MappedBox B = MapBox(M, Local);
    // std::round takes halves away from zero, and values beyond the int32 range are held at plus
    // or minus 2147483647.
    auto Whole = [](double V) { return int32_t(std::clamp(std::round(V), -2147483647.0, 2147483647.0)); };
    return swf::Rect{Whole(B.XMin), Whole(B.XMax), Whole(B.YMin), Whole(B.YMax)};
}

ColorXform ColorXform::FromCxForm(const swf::CxForm& X)
{
    ColorXform C;
    if (X.HasMult) {
        // Multipliers are 8.8 fixed point, so 256 is 1.0. Adds are already in 0..255 units.
        C.RMult = X.RedMult / 256.0;
        C.GMult = X.GreenMult / 256.0;
        C.BMult = X.BlueMult / 256.0;
        C.AMult = X.AlphaMult / 256.0;
    }
    if (X.HasAdd) {
        C.RAdd = X.RedAdd;
        C.GAdd = X.GreenAdd;
        C.BAdd = X.BlueAdd;
        C.AAdd = X.AlphaAdd;
    }
    return C;
}

bool ColorXform::IsIdentity() const { return *this == ColorXform{}; }

ColorXform ColorXform::operator*(const ColorXform& I) const
{
    return {RMult * I.RMult, GMult * I.GMult, BMult * I.BMult, AMult * I.AMult,
            RMult * I.RAdd + RAdd, GMult * I.GAdd + GAdd, BMult * I.BAdd + BAdd, AMult * I.AAdd + AAdd};
}

// std::lround(V * Mult + Add) clamped to 0..255, without the library call.
static uint8_t Channel(double V, double Mult, double Add)
{
    const double X = V * Mult + Add;
    // This test also sends NaN to 0. For example, 127.5 has integer part 127 and a fraction of at
    // least a half, so it rounds to 128.
    if (!(X >= 0.5))
        return 0;
    if (X >= 254.5)
        return 255;
    const uint32_t I = uint32_t(X);
    return static_cast<uint8_t>(I + (X - I >= 0.5));
}

swf::Rgba ColorXform::Apply(swf::Rgba S) const
{
    return {Channel(S.R, RMult, RAdd), Channel(S.G, GMult, GAdd), Channel(S.B, BMult, BAdd), Channel(S.A, AMult, AAdd)};
}

uint32_t ColorXform::ApplyPremultiplied(uint32_t Argb) const
{
    return Premultiply(Apply(Unpremultiply(Argb)));
}

}  // namespace swf::render

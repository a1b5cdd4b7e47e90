/*
 * Holds an image as premultiplied ARGB words. Every write of a straight colour goes through Store,
 * which premultiplies it and forces alpha to 255 when the bitmap is not transparent. Get turns
 * stored words back into straight colour. Drawing, filling, scrolling and per-pixel operations all
 * work on this one pixel vector. The operations that read from another bitmap first clip through
 * ClipCopy, and they copy the source first when it is the bitmap itself. Coordinates outside the
 * bitmap are ignored by writes and read as 0.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace swf::render {

namespace {

// Bit is one of the Channel constants, and any other value gives 0.
uint32_t ChannelOf(uint32_t Straight, uint32_t Bit)
{
    switch (Bit) {
    case Channel::Red: return (Straight >> 16) & 0xFF;
    case Channel::Green: return (Straight >> 8) & 0xFF;
    case Channel::Blue: return Straight & 0xFF;
    case Channel::Alpha: return Straight >> 24;
    default: return 0;
    }
}

uint32_t WithChannel(uint32_t Straight, uint32_t Bit, uint32_t V)
{
    // Any Bit other than red, green or blue is treated as alpha. V must be 255 or less, or it
    // spills into the next channel.
    const int Shift = Bit == Channel::Red ? 16 : Bit == Channel::Green ? 8 : Bit == Channel::Blue ? 0 : 24;
    return (Straight & ~(0xFFu << Shift)) | (V << Shift);
}

bool Compare(Comparison Op, uint32_t A, uint32_t B)
{
    switch (Op) {
    case Comparison::Less: return A < B;
    case Comparison::LessOrEqual: return A <= B;
    case Comparison::Greater: return A > B;
    case Comparison::GreaterOrEqual: return A >= B;
    case Comparison::Equal: return A == B;
    case Comparison::NotEqual: return A != B;
    }
    return false;
}

// Source-over of premultiplied S onto D, what shows through scaled by (255 - alpha) / 255 and
// rounded down.
Argb Over(Argb S, Argb D)
{
    // Example: a source alpha of 128 over an opaque destination gives Rest 127 and an alpha of 128
    // + 255 * 127 / 255 = 255.
    const uint32_t Rest = 255 - AlphaOf(S);
    return MakeArgb(AlphaOf(S) + AlphaOf(D) * Rest / 255, RedOf(S) + RedOf(D) * Rest / 255,
                    GreenOf(S) + GreenOf(D) * Rest / 255, BlueOf(S) + BlueOf(D) * Rest / 255);
}

}  // namespace

Bitmap::Bitmap(int Width, int Height, bool Transparent, uint32_t Fill)
    : FWidth(Width), FHeight(Height), FTransparent(Transparent)
{
    // The area is multiplied in size_t so that large sizes do not overflow int.
    FPixels.assign(size_t(Width) * size_t(Height), Store(Fill));
}

void Bitmap::Clear()
{
    FWidth = FHeight = 0;
    // Swapping with an empty vector releases the storage, where clear() would keep it.
    std::vector<Argb>().swap(FPixels);
}

Argb Bitmap::Store(uint32_t Straight) const
{
    return Premultiplied(FTransparent ? Straight : Straight | 0xFF000000u);
}

Argb Bitmap::Premultiplied(uint32_t Straight)
{
    const uint32_t A = Straight >> 24;
    // An opaque colour is already premultiplied, so it is returned unchanged.
    if (A == 255)
        return Straight;
    return MakeArgb(A, Div255(((Straight >> 16) & 0xFF) * A), Div255(((Straight >> 8) & 0xFF) * A),
                    Div255((Straight & 0xFF) * A));
}

uint32_t Bitmap::Read(Argb Stored)
{
    const uint32_t A = AlphaOf(Stored);
    // An alpha of 0 reads as 0, because its colour cannot be recovered.
    if (A == 255 || A == 0)
        return A ? Stored : 0;
    // Halves round down.
    auto Un = [A](uint32_t V) { return std::min<uint32_t>(255, (V * 255 + (A - 1) / 2) / A); };
    return MakeArgb(A, Un(RedOf(Stored)), Un(GreenOf(Stored)), Un(BlueOf(Stored)));
}

uint32_t Bitmap::Get(int X, int Y) const
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return 0;
    // On an opaque bitmap every stored alpha is 255, so the stored word already is the straight
    // colour.
    return FTransparent ? Read(StoredAt(X, Y)) : StoredAt(X, Y);
}

void Bitmap::Set(int X, int Y, uint32_t Straight)
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return;
    FPixels[size_t(Y) * FWidth + X] = Store(Straight);
}

void Bitmap::Put(int X, int Y, Argb Premultiplied)
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return;
    // On an opaque bitmap, a partly transparent pixel is unpremultiplied and then stored at full
    // alpha. It is not composited with what lies under it.
    FPixels[size_t(Y) * FWidth + X] =
        FTransparent || AlphaOf(Premultiplied) == 255 ? Premultiplied : Store(Read(Premultiplied));
}

void Bitmap::SetRgb(int X, int Y, uint32_t Rgb)
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return;
    // The current alpha is kept and the new colour is premultiplied by it. On a pixel with alpha 0
    // the colour is therefore lost.
    Set(X, Y, (Rgb & 0xFFFFFF) | (AlphaOf(StoredAt(X, Y)) << 24));
}

PixelRect Normalized(PixelRect R)
{
    if (R.W < 0) {
        // The new edge is computed in long and clamped, since X + W can go below INT32_MIN.
        R.X = int(std::max<long>(long(R.X) + R.W, INT32_MIN));
        // Negating INT32_MIN would overflow, so that width becomes INT32_MAX instead.
        R.W = R.W == INT32_MIN ? INT32_MAX : -R.W;
    }
    if (R.H < 0) {
        R.Y = int(std::max<long>(long(R.Y) + R.H, INT32_MIN));
        R.H = R.H == INT32_MIN ? INT32_MAX : -R.H;
    }
    return R;
}

PixelRect Bitmap::Clip(PixelRect R) const
{
    R = Normalized(R);
    const int X0 = std::max(R.X, 0), Y0 = std::max(R.Y, 0);
    // Example: {-5, 2, 10, 3} on an 8 by 8 bitmap gives X0 0 and X1 5, so the result is {0, 2, 5,
    // 3}.
    const int X1 = int(std::min<long>(long(R.X) + R.W, FWidth)), Y1 = int(std::min<long>(long(R.Y) + R.H, FHeight));
    if (X1 <= X0 || Y1 <= Y0)
        return {};
    return {X0, Y0, X1 - X0, Y1 - Y0};
}

void Bitmap::FillRect(PixelRect R, uint32_t Straight)
{
    R = Clip(R);
    const Argb C = Store(Straight);
    for (int Y = R.Y; Y < R.Y + R.H; ++Y)
        std::fill_n(FPixels.begin() + (size_t(Y) * FWidth + R.X), R.W, C);
}

bool Bitmap::FloodFill(int X, int Y, uint32_t Straight)
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return false;
    const Argb Old = StoredAt(X, Y), New = Store(Straight);
    // Colours are compared as stored words. Filling with the colour already there changes nothing
    // and returns false.
    if (Old == New)
        return false;
    // Scanline fill: each popped point fills its run and queues the rows above and below.
    std::vector<std::pair<int, int>> Todo{{X, Y}};
    while (!Todo.empty()) {
        auto [PX, PY] = Todo.back();
        Todo.pop_back();
        Argb* Row = FPixels.data() + size_t(PY) * FWidth;
        // The point may have been filled by another run since it was queued.
        if (Row[PX] != Old)
            continue;
        int L = PX, R = PX;
        while (L > 0 && Row[L - 1] == Old)
            --L;
        while (R + 1 < FWidth && Row[R + 1] == Old)
            ++R;
        std::fill(Row + L, Row + R + 1, New);
        for (int NY : {PY - 1, PY + 1}) {
            if (NY < 0 || NY >= FHeight)
                continue;
            const Argb* Next = FPixels.data() + size_t(NY) * FWidth;
            for (int I = L; I <= R; ++I)
                if (Next[I] == Old && (I == L || Next[I - 1] != Old))
                    Todo.emplace_back(I, NY);
        }
    }
    return true;
}

void Bitmap::Scroll(int Dx, int Dy)
{
    // A shift of the full width or height or more leaves the bitmap as it is.
    if (FPixels.empty() || std::abs(long(Dx)) >= FWidth || std::abs(long(Dy)) >= FHeight)
        return;
    // Source and target overlap, so rows are read from a snapshot. Pixels that the shift uncovers
    // keep their old content: with Dx 2 on a width of 5, source columns 0 to 2 land in columns 2
    // to 4, and columns 0 and 1 stay.
    const std::vector<Argb> Old = FPixels;
    for (int Y = std::max(0, Dy); Y < std::min(FHeight, FHeight + Dy); ++Y) {
        const int X0 = std::max(0, Dx), X1 = std::min(FWidth, FWidth + Dx);
        std::copy(Old.begin() + (size_t(Y - Dy) * FWidth + (X0 - Dx)), Old.begin() + (size_t(Y - Dy) * FWidth + (X1 - Dx)),
                  FPixels.begin() + (size_t(Y) * FWidth + X0));
    }
}

// The rectangle is clipped to the source and then to the destination, and each cut moves both
// origins together. Example: R {-3, 0, 10, 4} with Dx 0 starts at source column 0 and destination
// column 3.
std::optional<CopyArea> ClipCopy(const Bitmap& Src, PixelRect R, const Bitmap& Dst, int Dx, int Dy)
{
    R = Normalized(R);
    long X0 = R.X, Y0 = R.Y, X1 = long(R.X) + R.W, Y1 = long(R.Y) + R.H;
    long TX = Dx, TY = Dy;
    // Inside the source.
    if (X0 < 0) {
        TX -= X0;
        X0 = 0;
    }
    if (Y0 < 0) {
        TY -= Y0;
        Y0 = 0;
    }
    X1 = std::min<long>(X1, Src.Width());
    Y1 = std::min<long>(Y1, Src.Height());
    // Inside the destination.
    if (TX < 0) {
        X0 -= TX;
        TX = 0;
    }
    if (TY < 0) {
        Y0 -= TY;
        TY = 0;
    }
    X1 = std::min<long>(X1, X0 + (Dst.Width() - TX));
    Y1 = std::min<long>(Y1, Y0 + (Dst.Height() - TY));
    if (X1 <= X0 || Y1 <= Y0)
        return std::nullopt;
    return CopyArea{{int(X0), int(Y0), int(X1 - X0), int(Y1 - Y0)}, int(TX), int(TY)};
}

void Bitmap::CopyPixels(const Bitmap& Src, PixelRect R, int Dx, int Dy, const Bitmap* Alpha, int Ax, int Ay,
                        bool MergeAlpha)
{
    R = Normalized(R);
    const std::optional<CopyArea> C = ClipCopy(Src, R, *this, Dx, Dy);
    if (!C)
        return;
    if (Alpha && !Alpha->FTransparent)
        Alpha = nullptr;
    // When copying from itself, the source is a snapshot, so pixels already written are not read
    // again.
    const std::vector<Argb> From = &Src == this ? FPixels : std::vector<Argb>();
    const std::vector<Argb>& S = &Src == this ? From : Src.FPixels;
    for (int Y = 0; Y < C->From.H; ++Y) {
        for (int X = 0; X < C->From.W; ++X) {
            const int SX = C->From.X + X, SY = C->From.Y + Y;
            Argb P = S[size_t(SY) * Src.FWidth + SX];
            if (Alpha) {
                // The alpha bitmap's pixel at the same place relative to its point; where it has
                // none, nothing is copied.
                const long AX = long(Ax) + (SX - R.X), AY = long(Ay) + (SY - R.Y);
                if (AX < 0 || AY < 0 || AX >= Alpha->FWidth || AY >= Alpha->FHeight)
                    continue;
                // An opaque pixel takes the alpha bitmap's alpha; one partly transparent its own alpha
                // times that, shifted down, on its colour unpremultiplied.
                const uint32_t Mask = AlphaOf(Alpha->StoredAt(int(AX), int(AY)));
                swf::Rgba Straight = Unpremultiply(P);
                // Example: a pixel alpha of 128 and a mask of 255 give 128 * 255 >> 8 = 127.
                Straight.A = uint8_t(AlphaOf(P) == 255 ? Mask : AlphaOf(P) * Mask >> 8);
                P = Premultiply(Straight);
            }
            Argb& D = FPixels[size_t(C->ToY + Y) * FWidth + C->ToX + X];
            // An opaque destination always composites and keeps alpha 255. A transparent one is
            // overwritten unless MergeAlpha is set.
            if (!FTransparent)
                D = Over(P, D) | 0xFF000000u;
            else
                D = MergeAlpha ? Over(P, D) : P;
        }
    }
}

void Bitmap::CopyChannel(const Bitmap& Src, PixelRect R, int Dx, int Dy, uint32_t From, uint32_t To)
{
    const std::optional<CopyArea> C = ClipCopy(Src, R, *this, Dx, Dy);
    // Writing alpha into an opaque bitmap does nothing. The channel values are straight, because
    // they go through Get and Set.
    if (!C || (To == Channel::Alpha && !FTransparent))
        return;
    const Bitmap Copy = &Src == this ? *this : Bitmap();
    const Bitmap& S = &Src == this ? Copy : Src;
    for (int Y = 0; Y < C->From.H; ++Y) {
        for (int X = 0; X < C->From.W; ++X) {
            const uint32_t V = ChannelOf(S.Get(C->From.X + X, C->From.Y + Y), From);
            const int TX = C->ToX + X, TY = C->ToY + Y;
            Set(TX, TY, WithChannel(Get(TX, TY), To, V));
        }
    }
}

void Bitmap::Transform(PixelRect R, const ColorXform& Cx)
{
    R = Clip(R);
    for (int Y = R.Y; Y < R.Y + R.H; ++Y) {
        for (int X = R.X; X < R.X + R.W; ++X) {
            const uint32_t P = Get(X, Y);
            auto Ch = [](uint32_t V, double Mult, double Add) {
                // Example: V 200 with Mult 0.5 and Add 10 gives 110. Results are clamped to
                // 0..255, and NaN gives 0.
                const double T = std::floor(V * Mult + Add);
                return uint32_t(std::clamp(std::isnan(T) ? 0.0 : T, 0.0, 255.0));
            };
            Set(X, Y, MakeArgb(Ch(P >> 24, Cx.AMult, Cx.AAdd), Ch((P >> 16) & 0xFF, Cx.RMult, Cx.RAdd),
                               Ch((P >> 8) & 0xFF, Cx.GMult, Cx.GAdd), Ch(P & 0xFF, Cx.BMult, Cx.BAdd)));
        }
    }
}

void Bitmap::Merge(const Bitmap& Src, PixelRect R, int Dx, int Dy, const uint32_t (&Mult)[4])
{
    const std::optional<CopyArea> C = ClipCopy(Src, R, *this, Dx, Dy);
    if (!C)
        return;
    const Bitmap Copy = &Src == this ? *this : Bitmap();
    const Bitmap& S = &Src == this ? Copy : Src;
    static constexpr uint32_t Bits[4] = {Channel::Red, Channel::Green, Channel::Blue, Channel::Alpha};
    for (int Y = 0; Y < C->From.H; ++Y) {
        for (int X = 0; X < C->From.W; ++X) {
            const uint32_t SP = S.Get(C->From.X + X, C->From.Y + Y);
            const int TX = C->ToX + X, TY = C->ToY + Y;
            uint32_t DP = Get(TX, TY);
            for (int I = 0; I < 4; ++I) {
                // Mult is in red, green, blue, alpha order and is capped at 256. Example: M 128
                // with a source of 255 and a destination of 0 gives 127.
                const uint32_t M = std::min<uint32_t>(Mult[I], 256);
                const uint32_t V = (ChannelOf(SP, Bits[I]) * M + ChannelOf(DP, Bits[I]) * (256 - M)) / 256;
                DP = WithChannel(DP, Bits[I], V);
            }
            Set(TX, TY, DP);
        }
    }
}

uint32_t Bitmap::Threshold(const Bitmap& Src, PixelRect R, int Dx, int Dy, Comparison Op, uint32_t Threshold,
                           uint32_t Color, uint32_t Mask, bool CopySource)
{
    const std::optional<CopyArea> C = ClipCopy(Src, R, *this, Dx, Dy);
    if (!C)
        return 0;
    const Bitmap Copy = &Src == this ? *this : Bitmap();
    const Bitmap& S = &Src == this ? Copy : Src;
    uint32_t Passed = 0;
    // Passing pixels get the premultiplied Color written directly, without going through Store.
    const Argb Word = Premultiplied(Color);
    for (int Y = 0; Y < C->From.H; ++Y) {
        for (int X = 0; X < C->From.W; ++X) {
            const Argb P = S.StoredAt(C->From.X + X, C->From.Y + Y);
            const int TX = C->ToX + X, TY = C->ToY + Y;
            // The comparison runs on the stored premultiplied words after masking. Failing pixels
            // are overwritten with the raw source only when CopySource is set, and kept otherwise.
            if (Compare(Op, P & Mask, Threshold & Mask)) {
                FPixels[size_t(TY) * FWidth + TX] = Word;
                ++Passed;
            } else if (CopySource) {
                FPixels[size_t(TY) * FWidth + TX] = P;
            }
        }
    }
    return Passed;
}

PixelRect Bitmap::ColorBounds(uint32_t Mask, uint32_t Color, bool Find) const
{
    int X0 = FWidth, Y0 = FHeight, X1 = -1, Y1 = -1;
    // On an opaque bitmap the alpha byte is left out of both the mask and the colour.
    const uint32_t M = FTransparent ? Mask : Mask & 0xFFFFFF, C = FTransparent ? Color & Mask : Color & 0xFFFFFF;
    for (int Y = 0; Y < FHeight; ++Y) {
        for (int X = 0; X < FWidth; ++X) {
            // With Find set, the bounds cover the pixels that match. Without it, they cover the
            // pixels that do not. When no pixel qualifies, the result is empty.
            if (((StoredAt(X, Y) & M) == C) != Find)
                continue;
            X0 = std::min(X0, X);
            Y0 = std::min(Y0, Y);
            X1 = std::max(X1, X);
            Y1 = std::max(Y1, Y);
        }
    }
    if (X1 < 0)
        return {};
    return {X0, Y0, X1 - X0 + 1, Y1 - Y0 + 1};
}

void Bitmap::Noise(int32_t Seed, int Low, int High, uint32_t Channels, bool Gray)
{
    constexpr int64_t Modulus = 2147483647;
    // This is a Lehmer generator, multiplier 16807 and modulus 2^31 - 1. A seed of 0 or less
    // becomes 1 - Seed, so 0 gives 1 and -5 gives 6.
    int64_t S = (Seed <= 0 ? 1 - int64_t(Seed) : int64_t(Seed)) % Modulus;
    if (S == 0)
        S = 1;
    Low = std::clamp(Low, 0, 255);
    High = std::clamp(High, 0, 255);
    // When High is below Low, Range is 0 or less and every value is Low.
    const int64_t Range = int64_t(High) - Low + 1;
    auto Next = [&]() {
        S = S * 16807 % Modulus;
        // Example: seed 1 gives S 16807, so with Low 0 and High 255 the first value is 16807 % 256
        // = 167.
        return uint32_t(Low + (Range > 0 ? S % Range : 0));
    };
    const bool Alpha = FTransparent && (Channels & Channel::Alpha);
    for (int Y = 0; Y < FHeight; ++Y) {
        for (int X = 0; X < FWidth; ++X) {
            uint32_t R = 0, G = 0, B = 0;
            if (Gray) {
                R = G = B = Next();
            } else {
                R = Channels & Channel::Red ? Next() : 0;
                G = Channels & Channel::Green ? Next() : 0;
                B = Channels & Channel::Blue ? Next() : 0;
            }
            // Draws are taken in the order red, green, blue (or the single gray), then alpha.
            // Changing that order changes the output for a given seed.
            const uint32_t A = Alpha ? Next() : 255;
            Set(X, Y, MakeArgb(A, R, G, B));
        }
    }
}

std::optional<Bitmap> Bitmap::Difference(const Bitmap& Other) const
{
    Bitmap D(FWidth, FHeight, true, 0);
    bool Same = true;
    for (int Y = 0; Y < FHeight; ++Y) {
        for (int X = 0; X < FWidth; ++X) {
            // Only this bitmap's area is compared, and pixels of Other that fall outside it read
            // as 0.
            const uint32_t A = Get(X, Y), B = Other.Get(X, Y);
            if (A == B)
                continue;
            Same = false;
            // Channel differences wrap modulo 256: 200 minus 50 gives 150, and 50 minus 200 gives
            // 106.
            auto Minus = [&](int Shift) { return ((A >> Shift) - (B >> Shift)) & 0xFF; };
            if ((A & 0xFFFFFF) != (B & 0xFFFFFF))
                D.Set(X, Y, MakeArgb(0xFF, Minus(16), Minus(8), Minus(0)));
            else
                D.Set(X, Y, Minus(24) << 24 | 0xFFFFFF);
        }
    }
    if (Same)
        return std::nullopt;
    return D;
}

bool Bitmap::AnyAlpha(PixelRect R, uint32_t Alpha) const
{
    // Alpha values are compared as stored, and an empty clipped rectangle gives false.
    R = Clip(R);
    for (int Y = R.Y; Y < R.Y + R.H; ++Y)
        for (int X = R.X; X < R.X + R.W; ++X)
            if (AlphaOf(StoredAt(X, Y)) >= Alpha)
                return true;
    return false;
}

}  // namespace swf::render

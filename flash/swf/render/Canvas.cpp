#include "Canvas.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

// Runs are blended four pixels at a time with SSE2: always where the target has it (x86-64),
// and on 32-bit x86 when the processor running the code has it, in functions built for it.
#if defined(__SSE2__)
#include <emmintrin.h>
#define TARNEL_BLEND_SSE2 1
#define TARNEL_SSE2_CODE
#elif defined(__i386__) && defined(__GNUC__)
#include <emmintrin.h>
#define TARNEL_BLEND_SSE2 1
#define TARNEL_SSE2_CODE __attribute__((target("sse2")))
#else
#define TARNEL_BLEND_SSE2 0
#endif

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

void Mask::AddCoverages(int X, int Y, int Len, const uint8_t* Coverage)
{
    uint8_t* P = Cov.data() + static_cast<size_t>(Y) * W + X;
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    for (int I = 0; I < Len; ++I) {
        const uint32_t C = M ? Div255(uint32_t(Coverage[I]) * M[I]) : Coverage[I];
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
static inline uint32_t ScalePacked(uint32_t P, uint32_t K)
{
    constexpr uint32_t Lanes = 0x00FF00FF, Half = 0x00800080;
    uint32_t Lo = (P & Lanes) * K + Half;
    uint32_t Hi = ((P >> 8) & Lanes) * K + Half;
    Lo = ((Lo + ((Lo >> 8) & Lanes)) >> 8) & Lanes;
    Hi = ((Hi + ((Hi >> 8) & Lanes)) >> 8) & Lanes;
    return Lo | Hi << 8;
}

// Source-over of S scaled by K onto the pixel at D (bytes B, G, R, A: the words 0xAARRGGBB of a
// little-endian machine). Per channel: S' = Div255(S * K), D' = min(255, S' + Div255(D * (255 - A'))).
[[gnu::always_inline]] static inline void BlendPixel(uint8_t* D, Argb S, uint32_t K)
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

#if TARNEL_BLEND_SSE2
// The same four pixels at a time, in 16-bit lanes (two pixels of four channels in each
// register), with the same arithmetic: Div255 of products up to 255 * 255 stays in the lanes,
// and the saturating byte add is the clamp (no sum of a valid colour reaches it). Each kernel
// does the whole groups of four of a run and says how many pixels it did.
namespace {

bool HaveSse2()
{
#if defined(__SSE2__)
    return std::endian::native == std::endian::little;
#else
    static const bool Has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return Has;
#endif
}

TARNEL_SSE2_CODE inline __m128i Div255x8(__m128i V)
{
    V = _mm_add_epi16(V, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(V, _mm_srli_epi16(V, 8)), 8);
}

// 255 minus the alpha of each of the two pixels, in all four lanes of the pixel.
TARNEL_SSE2_CODE inline __m128i InverseAlpha(__m128i P)
{
    const __m128i A = _mm_shufflehi_epi16(_mm_shufflelo_epi16(P, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_sub_epi16(_mm_set1_epi16(255), A);
}

// Source-over of four colours S (already scaled by their coverage) onto D.
TARNEL_SSE2_CODE inline __m128i Over4(__m128i S, __m128i D)
{
    const __m128i Z = _mm_setzero_si128();
    const __m128i SLo = _mm_unpacklo_epi8(S, Z), SHi = _mm_unpackhi_epi8(S, Z);
    const __m128i DLo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(D, Z), InverseAlpha(SLo)));
    const __m128i DHi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(D, Z), InverseAlpha(SHi)));
    return _mm_adds_epu8(S, _mm_packus_epi16(DLo, DHi));
}

// S scaled by four coverages K0..K3 (16-bit lanes 0..3 of K).
TARNEL_SSE2_CODE inline __m128i Scale4(__m128i S, __m128i K)
{
    const __m128i Z = _mm_setzero_si128();
    const __m128i Pairs = _mm_unpacklo_epi16(K, K);  // K0 K0 K1 K1 K2 K2 K3 K3
    const __m128i KLo = _mm_unpacklo_epi32(Pairs, Pairs), KHi = _mm_unpackhi_epi32(Pairs, Pairs);
    const __m128i Lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(S, Z), KLo));
    const __m128i Hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(S, Z), KHi));
    return _mm_packus_epi16(Lo, Hi);
}

// Four bytes in 16-bit lanes 0..3.
TARNEL_SSE2_CODE inline __m128i Bytes4(const uint8_t* P)
{
    uint32_t Four;
    std::memcpy(&Four, P, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(Four)), _mm_setzero_si128());
}

TARNEL_SSE2_CODE inline __m128i Load4(const void* P) { return _mm_loadu_si128(static_cast<const __m128i*>(P)); }
TARNEL_SSE2_CODE inline void Store4(void* P, __m128i V) { _mm_storeu_si128(static_cast<__m128i*>(P), V); }

// Len colours, each scaled by Coverage (times the clip M), onto D.
TARNEL_SSE2_CODE int ColoursSse2(uint8_t* D, const Argb* Colors, const uint8_t* M, uint32_t Coverage, int Len)
{
    const __m128i Flat = _mm_set1_epi16(short(Coverage));
    int I = 0;
    for (; I + 4 <= Len; I += 4) {
        __m128i S = Load4(Colors + I);
        if (M)
            S = Scale4(S, Div255x8(_mm_mullo_epi16(Bytes4(M + I), Flat)));
        else if (Coverage != 255)
            S = Scale4(S, Flat);
        Store4(D + 4 * I, Over4(S, Load4(D + 4 * I)));
    }
    return I;
}

// One colour over Len pixels scaled by Coverage (times the clip M); Scaled: the colour so
// scaled, for a run without a clip.
TARNEL_SSE2_CODE int ColourSse2(uint8_t* D, Argb Color, Argb Scaled, const uint8_t* M, uint32_t Coverage, int Len)
{
    const __m128i Colour = _mm_set1_epi32(int(Color)), Flat = _mm_set1_epi32(int(Scaled));
    const __m128i K = _mm_set1_epi16(short(Coverage));
    int I = 0;
    for (; I + 4 <= Len; I += 4) {
        const __m128i S = M ? Scale4(Colour, Div255x8(_mm_mullo_epi16(Bytes4(M + I), K))) : Flat;
        Store4(D + 4 * I, Over4(S, Load4(D + 4 * I)));
    }
    return I;
}

// One colour over Len pixels, each scaled by its own coverage (times the clip M).
TARNEL_SSE2_CODE int CoveragesSse2(uint8_t* D, Argb Color, const uint8_t* Coverage, const uint8_t* M, int Len)
{
    const __m128i Colour = _mm_set1_epi32(int(Color));
    int I = 0;
    for (; I + 4 <= Len; I += 4) {
        uint32_t Four;
        std::memcpy(&Four, Coverage + I, 4);
        if (Four == 0)
            continue;
        __m128i K = Bytes4(Coverage + I);
        if (M)
            K = Div255x8(_mm_mullo_epi16(K, Bytes4(M + I)));
        Store4(D + 4 * I, Over4(Scale4(Colour, K), Load4(D + 4 * I)));
    }
    return I;
}

// Recorded colours, scaled already, onto D.
TARNEL_SSE2_CODE int PlaySse2(uint8_t* D, const Argb* S, int Len)
{
    int I = 0;
    for (; I + 4 <= Len; I += 4)
        Store4(D + 4 * I, Over4(Load4(S + I), Load4(D + 4 * I)));
    return I;
}

// How many of the first bytes, in groups of 16, are the same.
TARNEL_SSE2_CODE size_t SameSse2(const uint8_t* A, const uint8_t* B, size_t N)
{
    size_t I = 0;
    for (; I + 16 <= N; I += 16)
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(Load4(A + I), Load4(B + I))) != 0xFFFF)
            break;
    return I;
}

}  // namespace
#endif

void Canvas::BlendSpan(int X, int Y, int Len, uint8_t Coverage, const Argb* Colors)
{
    if (Rec && Coverage != 0)
        Record(X, Y, Len, [&](int I) { return Colors[I]; }, [&](int) { return Coverage; });
    uint8_t* D = Bytes.data() + static_cast<size_t>(Y) * Stride() + 4 * X;
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    int I = 0;
#if TARNEL_BLEND_SSE2
    if (HaveSse2())
        I = ColoursSse2(D, Colors, M, Coverage, Len);
#endif
    for (; I < Len; ++I) {
        const uint32_t K = M ? Div255(uint32_t(Coverage) * M[I]) : Coverage;
        if (K != 0 && Colors[I] != 0)
            BlendPixel(D + 4 * I, Colors[I], K);
    }
}

void Canvas::BlendCoverages(int X, int Y, int Len, const uint8_t* Coverage, Argb Color)
{
    if (Rec && Color != 0)
        Record(X, Y, Len, [&](int) { return Color; }, [&](int I) { return Coverage[I]; });
    if (Color == 0)
        return;
    uint8_t* D = Bytes.data() + static_cast<size_t>(Y) * Stride() + 4 * X;
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    int I = 0;
#if TARNEL_BLEND_SSE2
    if (HaveSse2())
        I = CoveragesSse2(D, Color, Coverage, M, Len);
#endif
    for (; I < Len; ++I) {
        const uint32_t K = M ? Div255(uint32_t(Coverage[I]) * M[I]) : Coverage[I];
        if (K != 0)
            BlendPixel(D + 4 * I, Color, K);
    }
}

template <class ColourAt, class CoverageAt>
void Canvas::Record(int X, int Y, int Len, ColourAt Colour, CoverageAt Coverage)
{
    // What is blended at each pixel: the colour scaled by its coverage times the clip's, as
    // BlendPixel scales it; runs of the colours that show (a colour 0 blends nothing).
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    for (int I = 0; I < Len; ++I) {
        const uint32_t K = M ? Div255(uint32_t(Coverage(I)) * M[I]) : Coverage(I);
        const Argb C = K == 0 ? 0 : K == 255 ? Colour(I) : ScaleArgb(Colour(I), K);
        if (C == 0)
            continue;
        if (!Rec->Take(X + I, Y, 1))  // joins the run it follows
            return;
        Rec->Colors.push_back(C);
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
    // A run that goes on where the last one ended plays back as one.
    if (!Runs.empty() && Runs.back().Y == Y && Runs.back().X + Runs.back().Len == X)
        Runs.back().Len += Len;
    else
        Runs.push_back({X, Y, Len});
    return true;
}

void Canvas::Play(const Recording& R)
{
    const Argb* S = R.Colors.data();
    for (const Recording::Run& Run : R.Runs) {
        uint8_t* D = Bytes.data() + static_cast<size_t>(Run.Y) * Stride() + 4 * Run.X;
        int I = 0;
#if TARNEL_BLEND_SSE2
        if (HaveSse2()) {
            I = PlaySse2(D, S, Run.Len);
            D += 4 * I;
            S += I;
        }
#endif
        for (; I < Run.Len; ++I, D += 4, ++S)
            if (*S != 0)
                BlendPixel(D, *S, 255);
    }
}

// Whether N bytes are the same; a loop of our own, as some C libraries compare byte by byte.
static bool SameBytes(const uint8_t* A, const uint8_t* B, size_t N)
{
    size_t I = 0;
#if TARNEL_BLEND_SSE2
    if (HaveSse2())
        I = SameSse2(A, B, N);
#endif
    for (; I + 4 <= N; I += 4) {
        uint32_t X, Y;
        std::memcpy(&X, A + I, 4);
        std::memcpy(&Y, B + I, 4);
        if (X != Y)
            return false;
    }
    for (; I < N; ++I)
        if (A[I] != B[I])
            return false;
    return true;
}

void Canvas::Replay(Recording& R)
{
    auto Each = [&](auto&& Visit) {
        size_t At = 0;
        for (const Recording::Run& Run : R.Runs) {
            Visit(Bytes.data() + static_cast<size_t>(Run.Y) * Stride() + 4 * Run.X, size_t(Run.Len), At);
            At += size_t(Run.Len);
        }
    };
    if (R.Before.size() == R.Colors.size() && !R.Colors.empty()) {
        bool Same = true;
        Each([&](const uint8_t* D, size_t Len, size_t At) {
            Same = Same && SameBytes(D, reinterpret_cast<const uint8_t*>(R.Before.data() + At), 4 * Len);
        });
        if (Same) {
            Each([&](uint8_t* D, size_t Len, size_t At) { std::memcpy(D, R.After.data() + At, 4 * Len); });
            return;
        }
    }
    R.Before.resize(R.Colors.size());
    R.After.resize(R.Colors.size());
    Each([&](const uint8_t* D, size_t Len, size_t At) { std::memcpy(R.Before.data() + At, D, 4 * Len); });
    Play(R);
    Each([&](const uint8_t* D, size_t Len, size_t At) { std::memcpy(R.After.data() + At, D, 4 * Len); });
}

void Canvas::BlendSpan(int X, int Y, int Len, uint8_t Coverage, Argb Color)
{
    if (Rec && Color != 0 && Coverage != 0)
        Record(X, Y, Len, [&](int) { return Color; }, [&](int) { return Coverage; });
    if (Color == 0 || Coverage == 0)
        return;
    uint8_t* D = Bytes.data() + static_cast<size_t>(Y) * Stride() + 4 * X;
    const uint8_t* M = Clip ? Clip->Row(Y) + X : nullptr;
    int I = 0;
#if TARNEL_BLEND_SSE2
    if (HaveSse2())
        I = ColourSse2(D, Color, Coverage == 255 ? Color : ScalePacked(Color, Coverage), M, Coverage, Len);
#endif
    for (; I < Len; ++I) {
        const uint32_t K = M ? Div255(uint32_t(Coverage) * M[I]) : Coverage;
        if (K != 0)
            BlendPixel(D + 4 * I, Color, K);
    }
}

}  // namespace swf::render

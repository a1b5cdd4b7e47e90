// The control's portable parts: its saved-state format, read as the control writes it and as a
// host lays it out around a movie, and the movie as the control shows it (scale modes,
// alignment, background, looping, mouse points).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ColourTable.h"
#include "ControlMovie.h"
#include "OcxMovies.h"
#include "SavedState.h"

using namespace flashocx;

namespace {

std::vector<uint8_t> ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void PutU32(std::vector<uint8_t>& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out.push_back(uint8_t(V >> (8 * I)));
}

// The load stream a host builds from a saved state T and a movie: 0x66, T[1..3], the movie's
// length, the movie, T from offset 4.
std::vector<uint8_t> HostLayout(const std::vector<uint8_t>& T, const std::vector<uint8_t>& Movie)
{
    std::vector<uint8_t> S{0x66, T[1], T[2], T[3]};
    PutU32(S, uint32_t(Movie.size()));
    S.insert(S.end(), Movie.begin(), Movie.end());
    S.insert(S.end(), T.begin() + 4, T.end());
    return S;
}

ControlState Unusual()
{
    ControlState S;
    S.Quality = 5;
    S.ScaleMode = ExactFit;
    S.AlignMode = AlignLeft | AlignBottom;
    S.BackgroundColor = 0x123456;
    S.Loop = false;
    S.Menu = false;
    S.EmbedMovie = true;
    S.Playing = false;
    S.Movie = u"C:\\电影\\movie.swf";
    S.Base = u"file:///C:/base/";
    S.ExtentX = 1234;
    S.ExtentY = 567;
    return S;
}

TEST(SavedState, RoundTripsPropertiesAndMovie)
{
    const std::vector<uint8_t> Movie = ocxmovies::MouseMovie();
    for (const std::vector<uint8_t>& M : {std::vector<uint8_t>{}, Movie}) {
        const std::vector<uint8_t> Bytes = EncodeState(Unusual(), M);
        ASSERT_GE(Bytes.size(), 4u);
        EXPECT_EQ(Bytes[0], 0x66);
        const SavedState S = DecodeState(Bytes.data(), Bytes.size());
        EXPECT_EQ(S.Properties, Unusual());
        EXPECT_EQ(S.Movie, M);
    }
    // Defaults survive too.
    const std::vector<uint8_t> Plain = EncodeState(ControlState{}, {});
    EXPECT_EQ(DecodeState(Plain.data(), Plain.size()).Properties, ControlState{});
}

TEST(SavedState, ReadsTheHostsLayoutAroundItsOwnState)
{
    const std::vector<uint8_t> Movie = ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf");
    ASSERT_GT(Movie.size(), 1000u);
    const std::vector<uint8_t> T = EncodeState(Unusual(), {});
    const std::vector<uint8_t> S = HostLayout(T, Movie);
    ASSERT_EQ(S.size(), 8 + Movie.size() + T.size() - 4);
    SavedState Got = DecodeState(S.data(), S.size());
    EXPECT_EQ(Got.Movie, Movie);
    EXPECT_EQ(Got.Properties, Unusual());

    // A host's template may be longer than what Save wrote (zero filled): the rest is not read.
    std::vector<uint8_t> Padded = T;
    Padded.resize(T.size() + 100, 0);
    Got = DecodeState(HostLayout(Padded, Movie).data(), HostLayout(Padded, Movie).size());
    EXPECT_EQ(Got.Movie, Movie);

    // A template that embeds a movie of its own: the host's movie comes first and wins.
    const std::vector<uint8_t> Own = ocxmovies::MouseMovie();
    const std::vector<uint8_t> WithOwn = HostLayout(EncodeState(Unusual(), Own), Movie);
    Got = DecodeState(WithOwn.data(), WithOwn.size());
    EXPECT_EQ(Got.Movie, Movie);

    // The reader is asked for small pieces only, whatever the lengths say.
    size_t At = 0, Largest = 0;
    Got = DecodeState([&](uint8_t* Into, size_t Count) {
        Largest = std::max(Largest, Count);
        const size_t N = std::min<size_t>({Count, S.size() - At, 1000});  // a stream that gives little at a time
        std::copy_n(S.begin() + ptrdiff_t(At), N, Into);
        At += N;
        return N;
    });
    EXPECT_EQ(Got.Movie, Movie);
    EXPECT_LE(Largest, 64u * 1024);
}

TEST(SavedState, DamagedStatesAreRejected)
{
    const std::vector<uint8_t> Movie = ocxmovies::MouseMovie();
    const std::vector<uint8_t> Good = HostLayout(EncodeState(Unusual(), {}), Movie);
    // Cut anywhere: an error, never a state.
    for (size_t N = 0; N < Good.size(); N += (N < 16 || N + 64 > Good.size()) ? 1 : 37)
        EXPECT_THROW(DecodeState(Good.data(), N), StateError) << "cut at " << N;

    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Case> Cases;
    std::vector<uint8_t> B = Good;
    B[0] = 0x67;
    Cases.push_back({"another signature", B});
    B = Good;
    B[1] = 2;
    Cases.push_back({"another version", B});
    B = Good;
    B[4] = 0xFF, B[5] = 0xFF, B[6] = 0xFF, B[7] = 0x7F;
    Cases.push_back({"a movie length beyond the cap", B});
    B = Good;
    const uint32_t Longer = uint32_t(Movie.size() + 5000);
    B[4] = uint8_t(Longer), B[5] = uint8_t(Longer >> 8), B[6] = uint8_t(Longer >> 16), B[7] = 0;
    Cases.push_back({"a movie length beyond the stream", B});
    B = Good;
    const uint32_t Shorter = uint32_t(Movie.size() - 10);
    B[4] = uint8_t(Shorter), B[5] = uint8_t(Shorter >> 8), B[6] = uint8_t(Shorter >> 16), B[7] = 0;
    Cases.push_back({"a movie length short of the movie", B});
    // A property record whose size runs past its section.
    B = EncodeState(ControlState{}, {});
    B[16 + 1] = 0xFF;
    Cases.push_back({"a property running past its section", B});
    for (const Case& C : Cases)
        EXPECT_THROW(DecodeState(C.Bytes.data(), C.Bytes.size()), StateError) << C.What;

    // Unknown property ids are skipped.
    B = EncodeState(ControlState{}, {});
    const std::vector<uint8_t> Extra{200, 2, 0, 0, 0, 'x', 'y'};
    B.insert(B.end(), Extra.begin(), Extra.end());
    const uint32_t Size = uint32_t(B[12] | B[13] << 8 | B[14] << 16 | B[15] << 24) + uint32_t(Extra.size());
    B[12] = uint8_t(Size), B[13] = uint8_t(Size >> 8);
    EXPECT_EQ(DecodeState(B.data(), B.size()).Properties, ControlState{});
}

// ---- the movie as the control shows it

struct Shown {
    std::vector<uint8_t> Bgra;
    int W, H;
    uint32_t At(int X, int Y) const
    {
        const uint8_t* P = &Bgra[(size_t(Y) * W + X) * 4];
        return uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
    }
};

Shown Render(ControlMovie& M, const View& V, int W, int H)
{
    Shown S{{}, W, H};
    M.Render(V, W, H, S.Bgra);
    return S;
}

TEST(ControlMovie, ScaleModesAlignmentAndBackground)
{
    // The mouse movie: a red box at (100, 50), 200 x 100, on a 400 x 200 blue stage.
    ControlMovie M(ocxmovies::MouseMovie(), nullptr);
    constexpr uint32_t Red = 0xFF0000, Blue = 0x336699, Green = 0x00FF00;
    struct Case {
        const char* What;
        View V;
        int W, H;
        std::vector<std::tuple<int, int, uint32_t>> Pixels;
    } Cases[] = {
        // Show all in 800 x 200: the stage at scale 1, centred: x 200..600, box 300..500.
        {"show all", {ShowAll, 0, -1}, 800, 200, {{250, 100, Blue}, {400, 100, Red}, {100, 100, Blue}, {700, 100, Blue}}},
        {"show all, left", {ShowAll, AlignLeft, -1}, 800, 200, {{150, 100, Red}, {350, 100, Blue}, {450, 100, Blue}}},
        {"show all, right", {ShowAll, AlignRight, -1}, 800, 200, {{650, 100, Red}, {450, 100, Blue}}},
        // No border: scale 2, 800 x 400 centred in 800 x 200: box x 200..600, y -- 100..300 - 100.
        {"no border", {NoBorder, 0, -1}, 800, 200, {{400, 10, Red}, {400, 190, Red}, {100, 100, Blue}}},
        // Exact fit: x scale 2, y scale 1: box x 200..600, y 50..150.
        {"exact fit", {ExactFit, 0, -1}, 800, 200, {{210, 100, Red}, {590, 100, Red}, {190, 100, Blue}, {400, 40, Blue}}},
        // No scale: the stage 1:1 centred in 600 x 300: stage at (100, 50), box at (200..400, 100..200).
        {"no scale", {NoScale, 0, -1}, 600, 300, {{210, 110, Red}, {390, 190, Red}, {150, 75, Blue}, {50, 25, Blue}}},
        {"own background", {ShowAll, 0, int32_t(Green)}, 800, 200, {{100, 100, Green}, {250, 100, Green}, {400, 100, Red}}},
    };
    for (const Case& C : Cases) {
        const Shown S = Render(M, C.V, C.W, C.H);
        for (auto [X, Y, Want] : C.Pixels)
            EXPECT_EQ(S.At(X, Y), Want) << C.What << " at " << X << "," << Y;
        for (size_t I = 3; I < S.Bgra.size(); I += 4)
            ASSERT_EQ(S.Bgra[I], 255) << C.What << ": every pixel opaque";
    }
}

TEST(ControlMovie, MousePointsMapBackToTheStage)
{
    ControlMovie M(ocxmovies::MouseMovie(), nullptr);
    struct Case {
        View V;
        int W, H;
        double X, Y, StageX, StageY;
    } Cases[] = {
        {{ShowAll, 0, -1}, 800, 200, 200, 0, 0, 0},
        {{ShowAll, 0, -1}, 800, 200, 500, 150, 300, 150},
        {{ShowAll, 0, -1}, 200, 100, 100, 50, 200, 100},  // half size
        {{ExactFit, 0, -1}, 800, 100, 400, 50, 200, 100},
        {{NoScale, AlignLeft | AlignTop, -1}, 900, 900, 30, 40, 30, 40},
    };
    for (const Case& C : Cases) {
        const swf::render::Point P = M.TargetToStage(C.V, C.W, C.H, C.X, C.Y);
        EXPECT_DOUBLE_EQ(P.X, C.StageX);
        EXPECT_DOUBLE_EQ(P.Y, C.StageY);
    }
    // The movie takes such points: a press counts.
    const swf::render::Point P = M.TargetToStage(View{}, 400, 200, 10, 10);
    M.Player().MouseDown(P.X, P.Y);
    M.Player().MouseMove(P.X + 1, P.Y);
    EXPECT_EQ(M.Player().GetVariable("downs"), "1");
    EXPECT_EQ(M.Player().GetVariable("mx"), "11");
}

TEST(ControlMovie, EntersFrameOneAtOnceAndLoopsOrStops)
{
    for (bool Loop : {true, false}) {
        ControlMovie M(ocxmovies::ThreeFrames(), nullptr);
        EXPECT_EQ(M.Player().GetVariable("entered"), "1") << "frame 1 entered on loading";
        EXPECT_EQ(Render(M, View{}, 40, 20).At(20, 10), 0xFF0000u);
        M.Tick(Loop);
        EXPECT_EQ(Render(M, View{}, 40, 20).At(20, 10), 0x00FF00u);
        M.Tick(Loop);
        M.Tick(Loop);
        if (Loop) {
            EXPECT_EQ(M.Player().CurrentFrame(), 0);
            EXPECT_EQ(M.Player().GetVariable("entered"), "4");
            EXPECT_EQ(Render(M, View{}, 40, 20).At(20, 10), 0xFF0000u);
        } else {
            EXPECT_EQ(M.Player().CurrentFrame(), 2);
            EXPECT_FALSE(M.Player().Playing());
            EXPECT_EQ(Render(M, View{}, 40, 20).At(20, 10), 0x0000FFu);
        }
        EXPECT_EQ(M.Ticks(), 3u);
    }
    // Compressed movies load the same way; bytes that are no movie throw.
    ControlMovie C(ocxmovies::MouseMovie(true), nullptr);
    EXPECT_EQ(C.Player().GetVariable("downs"), "0");
    const std::vector<uint8_t> Junk{'F', 'W', 'S', 8, 1, 0, 0, 0};
    EXPECT_THROW(ControlMovie(Junk, nullptr), swf::SwfError);
}

}  // namespace

// The nearest entry as GDI finds it for a 32-bit pixel: the colour taken to the middle of its
// step of eight, the least squared distance, the first of equals.
uint8_t NearestEntry(const std::vector<TableEntry>& T, int R, int G, int B)
{
    R = (R & ~7) + 4;
    G = (G & ~7) + 4;
    B = (B & ~7) + 4;
    long Best = -1;
    uint8_t Found = 0;
    for (size_t I = 0; I < T.size(); ++I) {
        const long D = long(T[I].Red - R) * (T[I].Red - R) + long(T[I].Green - G) * (T[I].Green - G) +
                       long(T[I].Blue - B) * (T[I].Blue - B);
        if (Best < 0 || D < Best) {
            Best = D;
            Found = uint8_t(I);
        }
    }
    return Found;
}

TEST(ColourTable, MapsEachColourToTheEntryGdiChooses)
{
    uint32_t Noise = 7;
    auto Next = [&Noise] { return Noise = Noise * 1664525u + 1013904223u; };
    // A table of random colours with repeats (the first of equals wins), a small one, and one
    // whose entries sit on the steps' edges, where the step's middle decides.
    std::vector<std::vector<TableEntry>> Tables(3);
    for (int I = 0; I < 256; ++I) {
        const uint32_t C = Next();
        Tables[0].push_back({uint8_t(C >> 8), uint8_t(C >> 16), uint8_t(C >> 24), 0});
    }
    for (int I = 0; I < 64; ++I)
        Tables[0][size_t(100 + I)] = Tables[0][size_t(I)];
    for (int I = 0; I < 16; ++I)
        Tables[1].push_back({uint8_t(I * 17), uint8_t(255 - I * 17), uint8_t(I * 40 % 256), 0});
    for (int I = 0; I < 256; ++I)
        Tables[2].push_back({uint8_t(I / 32 * 32), uint8_t(I % 32 * 8), uint8_t(I & 8 ? 7 : 8), 0});
    for (const auto& T : Tables) {
        ColourTable Map(T.data(), T.size());
        EXPECT_TRUE(Map.Same(T.data(), T.size()));
        for (int K = 0; K < 20000; ++K) {
            const uint32_t C = Next();
            const int R = int(C >> 24), G = int(C >> 16 & 255), B = int(C >> 8 & 255);
            ASSERT_EQ(Map.Index(uint8_t(R), uint8_t(G), uint8_t(B)), NearestEntry(T, R, G, B)) << R << "," << G << "," << B;
        }
        // Rows of pixels into rows of entries, the alpha byte ignored and the row filler left alone.
        const int W = 5, H = 3;
        std::vector<uint8_t> Bgra(size_t(W * H * 4)), Out(size_t(8 * H), 0xEE);
        for (uint8_t& V : Bgra)
            V = uint8_t(Next() >> 24);
        Map.Convert(Bgra.data(), W, H, Out.data(), 8);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < 8; ++X) {
                const uint8_t* P = &Bgra[size_t((Y * W + X) * 4)];
                EXPECT_EQ(Out[size_t(Y * 8 + X)], X < W ? NearestEntry(T, P[2], P[1], P[0]) : 0xEE) << X << "," << Y;
            }
    }
    ColourTable Small(Tables[1].data(), Tables[1].size());
    EXPECT_FALSE(Small.Same(Tables[0].data(), Tables[0].size()));
    EXPECT_FALSE(Small.Same(Tables[0].data(), 16));
}

// The OSD frame's steps on small frames: the blank bitmap, loading, the captured picture's palette
// and pixels placed from the capture origin with clipping and the checkerboard, hiding, renewal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BmpFixture.h"
#include "OSDFrame.h"
#include "StreamHelpers.h"

using Bytes = std::vector<uint8_t>;

namespace {

// An OSD bitmap of W x H pixels: a palette of i * 3, pixels from Pixel(x, y).
Bytes OsdBitmap(int W, int H, uint8_t (*Pixel)(int, int), int Extra = 0)
{
    // Total counts the header and palette (OSDPixelOffset), W * H pixel bytes and Extra trailing
    // bytes. For example, 6 x 4 with Extra 5 gives OSDPixelOffset + 29, the TotalLength the load
    // test expects.
    const uint32_t Total = uint32_t(OSDPixelOffset + W * H + Extra);
    Bytes B(Total);
    // A fixed first byte comes first. The total length follows in three big-endian bytes, so only
    // its low 24 bits are stored. Width and height follow as big-endian 16-bit values.
    const uint8_t Header[8] = {0x3E,        uint8_t(Total >> 16), uint8_t(Total >> 8), uint8_t(Total),
                               uint8_t(W >> 8), uint8_t(W),       uint8_t(H >> 8),     uint8_t(H)};
    std::memcpy(B.data(), Header, 8);
    // The 1024 palette bytes hold i * 3 cut to 8 bits, so copies of the palette can be told apart
    // from zeros.
    for (int i = 0; i < 1024; ++i)
        B[8 + i] = static_cast<uint8_t>(i * 3);
    // Pixels are row-major with no row padding, one byte per pixel.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            B[OSDPixelOffset + y * W + x] = Pixel(x, y);
    return B;
}

// A frame of W x H loaded with pixels of 9.
void LoadNines(TOSDFrame& Frame)
{
    TMemoryStream S;
    Fill(S, OsdBitmap(Frame.Width(), Frame.Height(), [](int, int) -> uint8_t { return 9; }));
    // The header is read from the same stream first, and it always matches because the bitmap is
    // built from the frame's own width and height.
    Frame.Load(S, TOSDFrame::ReadHeader(S));
}

}  // namespace

TEST(OSDFrame, BlankBitmapIsWhiteAndConvertsToATransparentFrame)
{
    uint8_t Table[1024];
    for (int i = 0; i < 1024; ++i)
        Table[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : i / 4);  // a grey ramp
    for (int W : {1, 6, 8}) {
        SCOPED_TRACE(W);
        TMemoryStream Bmp, Osd;
        // Writing "old" first makes the exact size check below fail if MakeBlankBmp appended
        // instead of replacing the contents.
        Bmp.WriteBuffer("old", 3);
        MakeBlankBmp(W, 3, Table, Bmp);
        // Rows are padded to a multiple of 4 bytes: widths 1, 6 and 8 give strides 4, 8 and 8, so
        // 3, 2 and 0 padding bytes are covered.
        const int Stride = (W + 3) & ~3;
        ASSERT_EQ(Bmp.Size(), 14 + 40 + 1024 + Stride * 3);
        const Bytes B = Contents(Bmp);
        EXPECT_EQ(B[0], 'B');
        // Only the low 16 bits of the little-endian file size are compared, which is enough for
        // these small bitmaps.
        EXPECT_EQ(B[2] | B[3] << 8, int(B.size()));
        EXPECT_EQ(B[10] | B[11] << 8, 14 + 40 + 1024);
        EXPECT_EQ(B[28], 8);                          // bits per pixel
        EXPECT_EQ(B[34] | B[35] << 8, Stride * 3);    // image size
        EXPECT_EQ(B[46] | B[47] << 8, 256);           // colours used
        EXPECT_EQ(0, std::memcmp(B.data() + 54, Table, 1024));
        // Each row holds index 255 (white) in its first W columns and zeros in the padding.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < Stride; ++x)
                ASSERT_EQ(B[1078 + y * Stride + x], x < W ? 255 : 0) << x << ", " << y;

        ASSERT_TRUE(BmpToOSDBitmap(Bmp, Osd));
        const Bytes O = Contents(Osd);
        // The conversion drops the row padding and turns every white pixel into index 127.
        ASSERT_EQ(O.size(), size_t(OSDPixelOffset + W * 3));
        for (size_t i = OSDPixelOffset; i < O.size(); ++i)
            ASSERT_EQ(O[i], 127);
        EXPECT_EQ(O[8 + 255 * 4 + 1], RGBToY(255, 255, 255));
    }
    TMemoryStream Empty;
    // A zero width writes nothing at all.
    MakeBlankBmp(0, 3, Table, Empty);
    EXPECT_EQ(Empty.Size(), 0);
}

TEST(OSDFrame, LoadMeshesTheWorkingCopyAndKeepsIt)
{
    // The capture origin (0, 1) plays no part in Load.
    TOSDFrame Frame(6, 4, 0, 1);
    EXPECT_EQ(Frame.Block(), nullptr);
    TMemoryStream S;
    Fill(S, OsdBitmap(6, 4, [](int x, int y) { return static_cast<uint8_t>(10 + x + 10 * y); }, 5));
    const TOSDHeader H = TOSDFrame::ReadHeader(S);
    EXPECT_EQ(H.TotalLength, OSDPixelOffset + 24 + 5);
    EXPECT_EQ(H.Width, 6);
    EXPECT_EQ(H.Height, 4);
    // Load keeps its own block and returns a working copy, a separate buffer with identical bytes.
    // The header and palette are copied unchanged from the stream.
    const auto Work = Frame.Load(S, H);
    ASSERT_NE(Frame.Block(), nullptr);
    EXPECT_NE(Frame.Block(), Work.get());
    EXPECT_EQ(Frame.Size(), H.TotalLength);
    EXPECT_EQ(0, std::memcmp(Frame.Block(), Work.get(), size_t(H.TotalLength)));
    EXPECT_EQ(0, std::memcmp(Frame.Block(), S.Memory(), OSDPixelOffset));
    // With Mesh on, pixels where x + y is even become 127 and the others keep their source value.
    // For example, (0, 0) becomes 127 and (1, 0) stays 11.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Frame.Pixels()[y * 6 + x], (x + y) % 2 == 0 ? 127 : 10 + x + 10 * y) << x << ", " << y;

    // With Mesh off, (0, 0) keeps its source value 10.
    Frame.Mesh = false;
    Frame.Load(S, H);
    EXPECT_EQ(Frame.Pixels()[0], 10);
}

TEST(OSDFrame, LoadRefusesWhatCannotBeAWholeFrameAndChangesNothing)
{
    TOSDFrame Frame(6, 4, 0, 0);
    LoadNines(Frame);
    uint8_t* Block = Frame.Block();
    const Bytes Before(Block, Block + Frame.Size());
    TMemoryStream S;
    // A 6 x 3 header on a 6 x 4 frame raises EOSDFrame. A bitmap one byte short raises EReadError,
    // and so does a two-byte stream, which is too short for a header.
    Fill(S, OsdBitmap(6, 3, [](int, int) -> uint8_t { return 1; }));
    EXPECT_THROW(Frame.Load(S, TOSDFrame::ReadHeader(S)), EOSDFrame);
    Bytes Cut = OsdBitmap(6, 4, [](int, int) -> uint8_t { return 1; });
    Cut.pop_back();
    Fill(S, Cut);
    EXPECT_THROW(Frame.Load(S, TOSDFrame::ReadHeader(S)), EReadError);
    Fill(S, Bytes{0x3E, 0x04});
    EXPECT_THROW(TOSDFrame::ReadHeader(S), EReadError);
    // After the three refused loads, the block pointer and every byte are unchanged.
    EXPECT_EQ(Frame.Block(), Block);
    EXPECT_EQ(Bytes(Block, Block + Frame.Size()), Before);

    // LoadEmpty sets the size to 0 but keeps the same block.
    Frame.LoadEmpty();  // a total length of 0: the bytes stay, nothing to submit
    EXPECT_EQ(Frame.Size(), 0);
    EXPECT_EQ(Frame.Block(), Block);
}

TEST(OSDFrame, CaptureIsClippedAtTheFramesEdgesAndMeshed)
{
    // A 10 x 8 frame with the capture origin at (2, 3); pictures smaller, equal, larger.
    const struct {
        // (3, 2) fits inside. (8, 5) just reaches the right and bottom edges, since 10 - 2 = 8 and
        // 8 - 3 = 5. (9, 6) and (13, 11) are clipped. (1, 1) is a single pixel, and (5, 0) has no
        // rows to place.
        int W, H;
    } Sizes[] = {{3, 2}, {8, 5}, {9, 6}, {13, 11}, {1, 1}, {5, 0}};
    for (const auto& Z : Sizes) {
        SCOPED_TRACE(std::to_string(Z.W) + " x " + std::to_string(Z.H));
        TOSDFrame Frame(10, 8, 2, 3);
        LoadNines(Frame);
        BmpFixture F;
        F.Width = Z.W;
        F.Height = Z.H;
        F.Colour = [](int i, uint8_t& b, uint8_t& g, uint8_t& r) { b = 0, g = 0, r = static_cast<uint8_t>(i); };
        // Colour i is pure red of level i. Picture pixel (1, 0) is 255 and the others are 20 + x +
        // 16 * y.
        F.Pixel = [](int x, int y) { return static_cast<uint8_t>(x == 1 && y == 0 ? 255 : 20 + x + 16 * y); };
        TMemoryStream Bmp;
        Fill(Bmp, F.Build());
        Frame.Capture(Bmp);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                // c and r are the picture coordinates of frame pixel (x, y).
                const int c = x - 2, r = y - 3;
                uint8_t Want = (x + y) % 2 == 0 ? 127 : 9;  // as loaded
                if (c >= 0 && r >= 0 && c < Z.W && r < Z.H)
                    Want = (c + r) % 2 == 0 ? 127 : F.Pixel(c, r) == 255 ? 127 : F.Pixel(c, r);
                ASSERT_EQ(Frame.Pixels()[y * 10 + x], Want) << x << ", " << y;
            }
        // The picture's colour table became the palette.
        EXPECT_EQ(Frame.Palette()[200 * 4 + 1], RGBToY(200, 0, 0));
        EXPECT_EQ(Frame.Palette()[127 * 4], 0);
    }
}

TEST(OSDFrame, CaptureOfNothingOrOfWhatIsNotAnIndexedPictureChangesNothing)
{
    TOSDFrame Frame(4, 4, 0, 0);
    LoadNines(Frame);
    const Bytes Before(Frame.Block(), Frame.Block() + Frame.Size());
    TMemoryStream Bmp;
    // An empty stream and then a 24-bit picture are both captured without changing any byte.
    Frame.Capture(Bmp);
    BmpFixture F;
    F.BitCount = 24;
    Fill(Bmp, F.Build());
    Frame.Capture(Bmp);
    EXPECT_EQ(Bytes(Frame.Block(), Frame.Block() + Frame.Size()), Before);

    // Without a frame a capture reads the picture and keeps nothing.
    TOSDFrame None(4, 4, 0, 0);
    Fill(Bmp, BmpFixture{}.Build());
    // With no block loaded, the picture is still consumed, but no block appears.
    EXPECT_NO_THROW(None.Capture(Bmp));
    EXPECT_EQ(None.Block(), nullptr);
}

TEST(OSDFrame, HideRenewAndClear)
{
    TOSDFrame Frame(4, 2, 0, 0);
    Frame.Hide();  // no frame: nothing
    LoadNines(Frame);
    // Hide after a load sets every pixel to 127, including those the checkerboard left alone.
    Frame.Hide();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Frame.Pixels()[i], 127);

    uint8_t* Old = Frame.Block();
    const Bytes Before(Old, Old + Frame.Size());
    // Renew hands the old block to the caller and leaves the frame holding a new block with the
    // same bytes.
    const auto Taken = Frame.Renew();
    EXPECT_EQ(Taken.get(), Old);
    EXPECT_NE(Frame.Block(), Old);
    EXPECT_EQ(Bytes(Frame.Block(), Frame.Block() + Frame.Size()), Before);

    Frame.Clear();
    EXPECT_EQ(Frame.Block(), nullptr);
    EXPECT_EQ(Frame.Size(), 0);
}

TEST(OSDFrame, LoadPaletteNeedsAFrameAndAWholePalette)
{
    TOSDFrame Frame(2, 2, 0, 0);
    TMemoryStream P;
    Fill(P, Bytes(1024, 0x42));
    // Without a frame, LoadPalette does nothing. Later, 1023 bytes are refused, leaving palette
    // byte 0 at 0 * 3, while a whole 1024 bytes replaces the palette.
    Frame.LoadPalette(P);  // no frame yet: nothing
    LoadNines(Frame);
    Fill(P, Bytes(1023, 0x42));
    Frame.LoadPalette(P);
    EXPECT_EQ(Frame.Palette()[0], 0);
    Fill(P, Bytes(1024, 0x42));
    Frame.LoadPalette(P);
    EXPECT_EQ(Bytes(Frame.Palette(), Frame.Palette() + 1024), Bytes(1024, 0x42));
}

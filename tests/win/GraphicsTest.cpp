// The 8-bit halftone bitmap, its canvas and its BMP file image, read back by the OSD converter.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "Graphics.h"
#include "StreamHelpers.h"
#include "UnitOSDFunctions.h"

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to uint32_t before the 24-bit shift,
// so a byte of 0x80 or more does not shift into an int's sign bit.
uint32_t U32(const std::vector<uint8_t>& B, size_t At)
{
    return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& B, size_t At) { return static_cast<uint16_t>(B[At] | B[At + 1] << 8); }

// Returns the exact bytes that SaveToStream writes for the bitmap.
std::vector<uint8_t> Saved(TBitmap& Bitmap)
{
    TMemoryStream S;
    Bitmap.SaveToStream(S);
    return Contents(S);
}

}  // namespace

// Each table entry is compared against the 256 entries of the system's halftone palette, so index
// n means the same colour in both.
TEST(Halftone, TableIsThePlatformsHalftonePalette)
{
    const RGBQUAD* Table = HalftoneColorTable();
    HDC Screen = GetDC(nullptr);
    HPALETTE Palette = CreateHalftonePalette(Screen);
    ReleaseDC(nullptr, Screen);
    PALETTEENTRY Entries[256];
    ASSERT_EQ(GetPaletteEntries(Palette, 0, 256, Entries), 256u);
    DeleteObject(Palette);
    for (int I = 0; I < 256; ++I) {
        EXPECT_EQ(Table[I].rgbRed, Entries[I].peRed) << I;
        EXPECT_EQ(Table[I].rgbGreen, Entries[I].peGreen) << I;
        EXPECT_EQ(Table[I].rgbBlue, Entries[I].peBlue) << I;
        // The reserved byte must be zero because the table is copied straight into the BMP colour
        // table.
        EXPECT_EQ(Table[I].rgbReserved, 0) << I;
    }
    EXPECT_EQ(Table[0].rgbRed | Table[0].rgbGreen | Table[0].rgbBlue, 0) << "entry 0 black";
    EXPECT_EQ(Table[255].rgbRed & Table[255].rgbGreen & Table[255].rgbBlue, 255) << "entry 255 white";
}

TEST(Bitmap, NewAreaIsWhiteAndResizingKeepsTheTopLeft)
{
    TBitmap Bitmap;
    EXPECT_TRUE(Bitmap.Empty());
    // pf8bit is the default, and setting it again is accepted; any other pixel format throws.
    EXPECT_EQ(Bitmap.PixelFormat(), pf8bit);
    Bitmap.SetPixelFormat(pf8bit);
    EXPECT_THROW(Bitmap.SetPixelFormat(pf24bit), EInvalidGraphic);
    EXPECT_THROW(Bitmap.SetSize(-1, 4), EInvalidGraphic);

    Bitmap.SetWidth(7);
    Bitmap.SetHeight(3);
    // Newly created pixels are 255, which is the white entry of the halftone table.
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 7; ++X)
            ASSERT_EQ(Bitmap.ScanLine(Y)[X], 255) << X << "," << Y;
    Bitmap.ScanLine(0)[0] = 10;
    Bitmap.ScanLine(2)[6] = 20;
    // Growing the bitmap keeps existing pixels at the same coordinates. The new column 7..8 and
    // the new row 3 come out white.
    Bitmap.SetSize(9, 4);
    EXPECT_EQ(Bitmap.ScanLine(0)[0], 10);
    EXPECT_EQ(Bitmap.ScanLine(2)[6], 20);
    EXPECT_EQ(Bitmap.ScanLine(0)[8], 255);
    EXPECT_EQ(Bitmap.ScanLine(3)[0], 255);
    // Shrinking keeps only the top-left pixel, the one at (0, 0).
    Bitmap.SetSize(1, 1);
    EXPECT_EQ(Bitmap.ScanLine(0)[0], 10);
    // Row 1 lies outside a height of 1, so ScanLine throws.
    EXPECT_THROW(Bitmap.ScanLine(1), EInvalidGraphic);
}

TEST(Bitmap, CanvasDrawsIntoTheIndexedPixels)
{
    TBitmap Bitmap;
    Bitmap.SetSize(10, 6);
    TCanvas& Canvas = Bitmap.Canvas();
    ASSERT_NE(Canvas.Handle(), nullptr);
    Canvas.Brush.Color = clBlack;
    // Right and bottom are exclusive, so the fill covers x 2..4 and y 1..2.
    Canvas.FillRect({2, 1, 5, 3});
    Canvas.Pen.Color = clRed;
    Canvas.MoveTo(0, 5);
    // LineTo leaves out its end point, so the line covers x 0..9 of row 5 and stays inside the
    // width of 10.
    Canvas.LineTo(10, 5);
    for (int X = 0; X < 10; ++X)
        EXPECT_EQ(Bitmap.ScanLine(5)[X], 249) << "pure red is halftone entry 249, x " << X;
    for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 10; ++X) {
            const bool Inside = X >= 2 && X < 5 && Y >= 1 && Y < 3;
            ASSERT_EQ(Bitmap.ScanLine(Y)[X], Inside ? 0 : 255) << X << "," << Y;
        }
    // Pixel turns the stored index back into an RGB colour through the table.
    EXPECT_EQ(Canvas.Pixel(3, 2), RGB(0, 0, 0));
    EXPECT_EQ(Canvas.Pixel(0, 0), RGB(255, 255, 255));
}

TEST(Bitmap, FileImageLayout)
{
    // Odd and even widths: rows padded with zero bytes to a multiple of 4.
    const int Widths[] = {1, 2, 3, 4, 5, 641, 642, 643, 644};
    for (int W : Widths) {
        SCOPED_TRACE(testing::Message() << "width " << W);
        TBitmap Bitmap;
        Bitmap.SetSize(W, 3);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < W; ++X)
                Bitmap.ScanLine(Y)[X] = static_cast<uint8_t>(X * 7 + Y * 50);
        const std::vector<uint8_t> B = Saved(Bitmap);
        // Example: W 5 gives (4 - 1) % 4 = 3 filler bytes and a stride of 8, while W 4 gives (4 -
        // 0) % 4 = 0 and a stride of 4.
        const int Filler = (4 - W % 4) % 4;
        const uint32_t Stride = static_cast<uint32_t>(W + Filler);
        // 1078 = 14-byte file header + 40-byte info header + 256 × 4-byte colour table.
        ASSERT_EQ(B.size(), 1078u + 3 * Stride);
        EXPECT_EQ(B[0], 'B');
        EXPECT_EQ(B[1], 'M');
        EXPECT_EQ(U32(B, 2), B.size());
        EXPECT_EQ(U32(B, 6), 0u);
        // The offset of the pixel data, which comes right after the colour table.
        EXPECT_EQ(U32(B, 10), 1078u);
        EXPECT_EQ(U32(B, 14), 40u);
        EXPECT_EQ(U32(B, 18), static_cast<uint32_t>(W));
        EXPECT_EQ(U32(B, 22), 3u) << "positive height: bottom row first";
        EXPECT_EQ(U16(B, 26), 1);
        EXPECT_EQ(U16(B, 28), 8);
        EXPECT_EQ(U32(B, 30), 0u) << "uncompressed";
        // The image size counts padded rows: 3 × Stride.
        EXPECT_EQ(U32(B, 34), 3 * Stride);
        EXPECT_EQ(U32(B, 46), 256u) << "colours used";
        EXPECT_EQ(std::memcmp(B.data() + 54, HalftoneColorTable(), 1024), 0);
        for (int Row = 0; Row < 3; ++Row) {
            // File row 0 holds bitmap row 2, because rows are stored bottom first.
            const int Y = 2 - Row;
            const size_t At = 1078 + Row * Stride;
            for (int X = 0; X < W; ++X)
                ASSERT_EQ(B[At + X], static_cast<uint8_t>(X * 7 + Y * 50)) << "row " << Row << " x " << X;
            for (int F = 0; F < Filler; ++F)
                EXPECT_EQ(B[At + W + F], 0) << "filler";
        }
    }
}

TEST(Bitmap, EmptyBitmapWritesNothing)
{
    TBitmap Bitmap;
    EXPECT_TRUE(Saved(Bitmap).empty());
    // A zero height with a nonzero width still has no area, so nothing is written.
    Bitmap.SetSize(640, 0);
    EXPECT_TRUE(Saved(Bitmap).empty());
    // The converter then reports no palette, as the capture expects of a control without area.
    TMemoryStream S, P;
    Bitmap.SaveToStream(S);
    EXPECT_FALSE(BmpToOSDPalette(S, P));
}

TEST(Bitmap, FileImageReadsBackThroughTheOSDConverter)
{
    // An odd-width picture with indices above 127 (the converter keeps the low 7 bits).
    TBitmap Bitmap;
    Bitmap.SetSize(5, 3);
    // Indices 128, 129, 200, 254 and 255 test the masking: 200 & 0x7F = 72 and 255 & 0x7F = 127.
    const uint8_t Picture[3][5] = {{0, 1, 2, 3, 200}, {255, 127, 128, 129, 254}, {10, 20, 30, 40, 50}};
    for (int Y = 0; Y < 3; ++Y)
        std::memcpy(Bitmap.ScanLine(Y), Picture[Y], 5);
    TMemoryStream Bmp, Osd;
    Bitmap.SaveToStream(Bmp);
    ASSERT_TRUE(BmpToOSDBitmap(Bmp, Osd));
    const std::vector<uint8_t> O = Contents(Osd);
    // The output has one byte per pixel with no row padding: 5 × 3 = 15.
    ASSERT_EQ(O.size(), static_cast<size_t>(OSDPixelOffset + 15));
    EXPECT_EQ(O[0], OSDBitmapType);
    // Width and height are stored big-endian in 16 bits, at offsets 4 and 6.
    EXPECT_EQ(O[4] << 8 | O[5], 5);
    EXPECT_EQ(O[6] << 8 | O[7], 3);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X)
            EXPECT_EQ(O[OSDPixelOffset + Y * 5 + X], Picture[Y][X] & 0x7F) << X << "," << Y;
    // Palette entries follow the halftone table: black and white at 0 and 255 (entry 127 is the
    // transparent one).
    const uint8_t* Pal = O.data() + OSDHeaderSize;
    // Each palette entry is four bytes. Byte 0 is 0xFF for entry 0 and 0x00 for the transparent
    // entry 127. Byte 1 holds RGBToY of the table colour.
    EXPECT_EQ(Pal[0], 0xFF);
    EXPECT_EQ(Pal[1], RGBToY(0, 0, 0));
    EXPECT_EQ(Pal[255 * 4 + 1], RGBToY(255, 255, 255));
    EXPECT_EQ(Pal[127 * 4], 0x00);
}

TEST(Bitmap, BlankFrameBitmapBecomesAFullyTransparentOSD)
{
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf8bit);
    Bitmap.SetWidth(640);
    Bitmap.SetHeight(480);
    TMemoryStream Bmp, Osd;
    Bitmap.SaveToStream(Bmp);
    ASSERT_TRUE(BmpToOSDBitmap(Bmp, Osd));
    ASSERT_EQ(Osd.Size(), 308232);
    const uint8_t* Pixels = Osd.Memory() + OSDPixelOffset;
    for (int I = 0; I < 640 * 480; ++I)
        ASSERT_EQ(Pixels[I], OSDTransparentIndex) << "pixel " << I;
}

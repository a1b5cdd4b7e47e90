// Bitmap characters to pixels: JPEG as the SWF tags carry it (whole, split from its tables, with
// the EOI SOI habit, with an alpha plane), lossless, and damaged data.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "Bitmaps.h"
#include "Encoder.h"

using namespace swf;
using namespace swf::image;

namespace {

// 16 x 8 pixels, the left half red, the right half blue, as JPEG at quality 95. With Split, the
// tables go into their own stream and the image stream is abbreviated (as DefineBits stores it).
struct Encoded {
    std::vector<uint8_t> Image, Tables;
};

std::vector<uint8_t> Take(unsigned char* Buffer, unsigned long Size)
{
    std::vector<uint8_t> Out(Buffer, Buffer + Size);
    std::free(Buffer);
    return Out;
}

Encoded MakeJpeg(bool Split)
{
    jpeg_compress_struct C;
    jpeg_error_mgr E;
    C.err = jpeg_std_error(&E);
    jpeg_create_compress(&C);
    C.image_width = 16;
    C.image_height = 8;
    C.input_components = 3;
    C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_set_quality(&C, 95, TRUE);
    Encoded Out;
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    if (Split) {
        jpeg_mem_dest(&C, &Buffer, &Size);
        jpeg_write_tables(&C);
        Out.Tables = Take(Buffer, Size);
        Buffer = nullptr;
        Size = 0;
    }
    jpeg_mem_dest(&C, &Buffer, &Size);
    jpeg_start_compress(&C, Split ? FALSE : TRUE);
    std::vector<uint8_t> Row(16 * 3);
    for (int X = 0; X < 16; ++X) {
        Row[X * 3] = X < 8 ? 255 : 0;
        Row[X * 3 + 2] = X < 8 ? 0 : 255;
    }
    while (C.next_scanline < C.image_height) {
        JSAMPROW R = Row.data();
        jpeg_write_scanlines(&C, &R, 1);
    }
    jpeg_finish_compress(&C);
    Out.Image = Take(Buffer, Size);
    jpeg_destroy_compress(&C);
    return Out;
}

void ExpectRedBlue(const Pixels& P, uint8_t Alpha = 255)
{
    ASSERT_EQ(P.Width, 16);
    ASSERT_EQ(P.Height, 8);
    const uint32_t Left = P.Argb[3 * 16 + 2], Right = P.Argb[3 * 16 + 13];
    EXPECT_EQ(Left >> 24, Alpha);
    EXPECT_NEAR(double(Left >> 16 & 0xFF), Alpha, 12);
    EXPECT_NEAR(double(Left & 0xFF), 0, 12);
    EXPECT_NEAR(double(Right >> 16 & 0xFF), 0, 12);
    EXPECT_NEAR(double(Right & 0xFF), Alpha, 12);
}

std::vector<uint8_t> Cat(std::vector<uint8_t> A, const std::vector<uint8_t>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

}  // namespace

TEST(Bitmaps, JpegInTheFormsSwfTagsUse)
{
    const Encoded Whole = MakeJpeg(false), Split = MakeJpeg(true);
    ExpectRedBlue(DecodeJpeg(Whole.Image));
    // DefineBits: the abbreviated image with the movie's JPEGTables.
    const JpegTables Tables{Split.Tables};
    ExpectRedBlue(DecodeBitmap(DefineBits{1, Split.Image}, &Tables));
    // DefineBitsJPEG2 with tables and image in one stream, joined by EOI SOI, and with a
    // leading EOI SOI.
    std::vector<uint8_t> Joined = Cat(Split.Tables, Split.Image);
    ExpectRedBlue(DecodeBitmap(DefineBitsJpeg{2, 2, Joined, {}}));
    ExpectRedBlue(DecodeBitmap(DefineBitsJpeg{2, 3, Cat({0xFF, 0xD9, 0xFF, 0xD8}, Whole.Image), {}}));

    // The size from the header alone, in every form, so that a bitmap can be refused undecoded.
    EXPECT_EQ(PixelCount(DefineBits{1, Split.Image}, &Tables), 16u * 8u);
    EXPECT_EQ(PixelCount(DefineBitsJpeg{2, 2, Joined, {}}), 16u * 8u);
    DefineBitsLossless Huge;
    Huge.Width = Huge.Height = 65535;
    EXPECT_EQ(PixelCount(Huge), 65535ull * 65535ull);
}

TEST(Bitmaps, Jpeg3AlphaIsPremultiplied)
{
    const Encoded Whole = MakeJpeg(false);
    std::vector<uint8_t> Alpha(16 * 8, 128);
    uLongf Size = compressBound(uLong(Alpha.size()));
    std::vector<uint8_t> Z(Size);
    compress2(Z.data(), &Size, Alpha.data(), uLong(Alpha.size()), 9);
    Z.resize(Size);
    ExpectRedBlue(DecodeBitmap(DefineBitsJpeg{3, 4, Whole.Image, Z}), 128);
    Z.resize(Z.size() / 2);
    EXPECT_THROW(DecodeBitmap(DefineBitsJpeg{3, 4, Whole.Image, Z}), SwfError);
}

TEST(Bitmaps, EveryLosslessFormat)
{
    auto Zip = [](const std::vector<uint8_t>& Raw) {
        uLongf Size = compressBound(uLong(Raw.size()));
        std::vector<uint8_t> Z(Size);
        compress2(Z.data(), &Size, Raw.data(), uLong(Raw.size()), 9);
        Z.resize(Size);
        return Z;
    };
    auto Lossless = [&](int Version, uint8_t Format, uint16_t W, uint16_t H, uint8_t Table, std::vector<uint8_t> Raw) {
        DefineBitsLossless B;
        B.Version = Version;
        B.Id = 1;
        B.Format = Format;
        B.Width = W;
        B.Height = H;
        B.ColorTableSize = Table;
        B.ZlibData = Zip(Raw);
        return B;
    };
    struct Case {
        const char* Name;
        DefineBitsLossless Bitmap;
        std::vector<uint32_t> Want;
    } Cases[] = {
        // Colour-mapped, 3 x 2: rows padded to 4 bytes; an index past the table is transparent.
        {"format 3, RGB table", Lossless(1, 3, 3, 2, 1, {10, 20, 30, 40, 50, 60, 0, 1, 0, 9, 1, 1, 5, 9, 9}),
         {0xFF0A141E, 0xFF28323C, 0xFF0A141E, 0xFF28323C, 0xFF28323C, 0}},
        {"format 3, premultiplied RGBA table", Lossless(2, 3, 3, 1, 1, {10, 20, 30, 40, 0, 0, 0, 0, 1, 0, 7, 9}),
         {0, 0x280A141E, 0}},
        // 15-bit big-endian pixels 0RRRRRGG GGGBBBBB, each 5 bits widened to 8; rows padded.
        {"format 4", Lossless(1, 4, 1, 2, 0, {0x7C, 0x00, 9, 9, 0x03, 0xFF, 9, 9}), {0xFFFF0000, 0xFF00FFFF}},
        // 32-bit: X R G B without alpha, A R G B (premultiplied) with it.
        {"format 5, XRGB", Lossless(1, 5, 2, 1, 0, {0, 1, 2, 3, 77, 4, 5, 6}), {0xFF010203, 0xFF040506}},
        {"format 5, ARGB", Lossless(2, 5, 2, 1, 0, {128, 100, 50, 0, 0, 0, 0, 0}), {0x80643200, 0}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Pixels P = DecodeBitmap(C.Bitmap);
        EXPECT_EQ(P.Width, C.Bitmap.Width);
        EXPECT_EQ(P.Height, C.Bitmap.Height);
        EXPECT_EQ(P.Argb, C.Want);
        DefineBitsLossless Short = C.Bitmap;
        Short.Height += 1;  // more rows than the data holds
        EXPECT_THROW(DecodeBitmap(Short), SwfError);
    }
    DefineBitsLossless Unknown = Cases[0].Bitmap;
    Unknown.Format = 6;
    EXPECT_THROW(DecodeBitmap(Unknown), SwfError);
}

TEST(Bitmaps, LosslessAndDamagedData)
{
    const std::vector<uint8_t> Rgba = {255, 0, 0, 255, 0, 0, 255, 0};
    const Pixels P = DecodeBitmap(MakeLossless2(5, 2, 1, Rgba));
    EXPECT_EQ(P.Width, 2);
    EXPECT_EQ(P.Argb, (std::vector<uint32_t>{0xFFFF0000, 0x00000000}));

    const Encoded Whole = MakeJpeg(false);
    const std::vector<uint8_t> Cut(Whole.Image.begin(), Whole.Image.begin() + 40);
    const std::vector<uint8_t> Garbage = {0xFF, 0xD8, 0x12, 0x34, 0x56};
    const std::vector<uint8_t> Png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto& Bad : {Cut, Garbage, Png, std::vector<uint8_t>{}}) {
        if (Bad != Cut) {  // a cut stream still has its header
            EXPECT_FALSE(PixelCount(DefineBitsJpeg{2, 9, Bad, {}}));
        }
        try {
            DecodeBitmap(DefineBitsJpeg{2, 9, Bad, {}});
            ADD_FAILURE() << "decoded " << Bad.size() << " bad bytes";
        } catch (const SwfError& E) {
            EXPECT_NE(std::string(E.what()).find(Bad == Png ? "PNG" : "JPEG"), std::string::npos) << E.what();
        }
    }
    EXPECT_THROW(DecodeBitmap(ShowFrame{}), SwfError);
}

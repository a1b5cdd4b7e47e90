// The product icon: the committed file is what makeicon writes, in the layout Windows reads (an
// icon directory of 16, 32 and 48 pixels, 32-bit bitmaps with their masks), and makeicon as a
// user runs it.
#include <gtest/gtest.h>

#include "SetupIcon.h"
#include "ToolRun.h"

namespace {

const std::string Committed = std::string(SOURCE_DIR) + "/setup/resources/tarnel.ico";

// These are little-endian reads through at(), so reading past the end throws std::out_of_range,
// and gtest reports that as a test failure.
uint32_t U16(const std::vector<uint8_t>& D, size_t At) { return D.at(At) | D.at(At + 1) << 8; }
uint32_t U32(const std::vector<uint8_t>& D, size_t At) { return U16(D, At) | U16(D, At + 2) << 16; }

// One image of an .ico file, read back: its pixels (rows top-down) and whether its mask hides each.
struct Read {
    // Size is the width and height in pixels, and Bits the bits per pixel from the directory
    // entry.
    int Size = 0, Bits = 0;
    std::vector<uint8_t> Bgra;
    std::vector<bool> Masked;

    // Four bytes per pixel in blue, green, red, alpha order, with rows top-down once ReadIco has
    // flipped them.
    const uint8_t* At(int x, int y) const { return Bgra.data() + (size_t(y) * Size + x) * 4; }
    bool Hidden(int x, int y) const { return Masked[size_t(y) * Size + x]; }
};

// Checks the icon directory header (reserved 0, type 1) and reads each 16-byte entry starting at
// offset 6. Checks use EXPECT, so one bad field is reported and reading goes on.
std::vector<Read> ReadIco(const std::vector<uint8_t>& D)
{
    std::vector<Read> Images;
    EXPECT_EQ(U16(D, 0), 0u);
    EXPECT_EQ(U16(D, 2), 1u) << "an icon";
    const uint32_t Count = U16(D, 4);
    for (uint32_t i = 0; i < Count; ++i) {
        const size_t Entry = 6 + 16 * i;
        Read R;
        R.Size = D.at(Entry);
        EXPECT_EQ(D.at(Entry + 1), R.Size);
        EXPECT_EQ(U16(D, Entry + 4), 1u) << "planes";
        R.Bits = U16(D, Entry + 6);
        // Bytes and Offset locate the image data, which must lie inside the file.
        const uint32_t Bytes = U32(D, Entry + 8), Offset = U32(D, Entry + 12);
        EXPECT_LE(size_t(Offset) + Bytes, D.size());
        EXPECT_EQ(U32(D, Offset), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(U32(D, Offset + 4), uint32_t(R.Size));
        // In an icon, the bitmap header gives twice the real height, covering the colour rows and
        // the mask rows together.
        EXPECT_EQ(U32(D, Offset + 8), uint32_t(2 * R.Size)) << "colour and mask";
        EXPECT_EQ(U16(D, Offset + 14), uint32_t(R.Bits));
        // Mask rows hold one bit per pixel, padded to 4 bytes. Sizes 16 and 32 need 4 bytes per
        // row and 48 needs 8, so the 48-pixel image takes 40 + 9216 + 384 = 9640 bytes.
        const size_t MaskStride = (size_t(R.Size) + 31) / 32 * 4;
        EXPECT_EQ(Bytes, 40 + size_t(R.Size) * R.Size * 4 + MaskStride * R.Size);
        const size_t Colour = Offset + 40, Mask = Colour + size_t(R.Size) * R.Size * 4;
        // Bitmap rows are stored bottom-up, so appending from the last row turns them top-down.
        for (int y = R.Size - 1; y >= 0; --y)  // bottom-up
            R.Bgra.insert(R.Bgra.end(), D.begin() + Colour + size_t(y) * R.Size * 4,
                          D.begin() + Colour + size_t(y + 1) * R.Size * 4);
        for (int y = R.Size - 1; y >= 0; --y)
            for (int x = 0; x < R.Size; ++x)
                R.Masked.push_back(D.at(Mask + y * MaskStride + x / 8) & (0x80 >> (x % 8)));
        Images.push_back(std::move(R));
    }
    return Images;
}

}  // namespace

TEST(ProductIcon, SixteenThirtyTwoAndFortyEightPixelsWithMasks)
{
    const std::vector<uint8_t> Icon = setupart::ProductIcon();
    EXPECT_EQ(setupart::ProductIcon(), Icon) << "same bytes every run";
    const std::vector<Read> Images = ReadIco(Icon);
    ASSERT_EQ(Images.size(), 3u);
    const int Sizes[] = {16, 32, 48};
    for (size_t i = 0; i < Images.size(); ++i) {
        const Read& R = Images[i];
        SCOPED_TRACE(R.Size);
        EXPECT_EQ(R.Size, Sizes[i]);
        EXPECT_EQ(R.Bits, 32);
        const int S = R.Size;
        // Corners: transparent and masked; the screen and the subtitle bar: opaque, unmasked.
        for (auto [x, y] : {std::pair{0, 0}, {S - 1, 0}, {0, S - 1}, {S - 1, S - 1}}) {
            EXPECT_EQ(R.At(x, y)[3], 0) << x << "," << y;
            EXPECT_TRUE(R.Hidden(x, y));
        }
        // Pixels are BGRA, so index 0 is blue and index 2 is red. The screen probe at (S/2, 3S/10)
        // must be blue and the bar probe at (S/2, 6S/10) yellow; for S = 32 these points are (16,
        // 9) and (16, 19).
        const uint8_t* Screen = R.At(S / 2, S * 3 / 10);
        EXPECT_EQ(Screen[3], 255);
        EXPECT_FALSE(R.Hidden(S / 2, S * 3 / 10));
        EXPECT_GT(Screen[0], Screen[2] + 80) << "blue screen";
        const uint8_t* Bar = R.At(S / 2, S * 6 / 10);
        EXPECT_EQ(Bar[3], 255);
        EXPECT_GT(Bar[2], 200) << "yellow subtitle";
        EXPECT_GT(Bar[1], 150);
        EXPECT_LT(Bar[0], 120);
        // The mask hides exactly the pixels less than half opaque.
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                ASSERT_EQ(R.Hidden(x, y), R.At(x, y)[3] < 128) << x << "," << y;
    }
}

TEST(MakeIcon, ChecksWritesAndExplainsItself)
{
    FreshDir();
    const std::string Tool = MAKEICON_PATH;
    ToolRun R = Exec(Tool + " --check '" + Committed + "'");
    EXPECT_EQ(R.Status, 0) << R.Err;
    // The committed file also equals ProductIcon() directly, not only by the tool's own check.
    EXPECT_EQ(ReadFile(Committed), setupart::ProductIcon());

    const std::string Copy = Dir() + "icon.ico";
    R = Exec(Tool + " --write '" + Copy + "'");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Copy), ReadFile(Committed));

    // One changed pixel, a cut file: both found.
    std::vector<uint8_t> Changed = ReadFile(Copy);
    Changed[Changed.size() / 2] ^= 1;
    WriteFile(Copy, Changed);
    R = Exec(Tool + " --check '" + Copy + "'");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("differs from what the tool writes"), std::string::npos) << R.Err;
    Changed = ReadFile(Committed);
    // Dropping the last byte of an otherwise correct file must also fail the check.
    Changed.pop_back();
    WriteFile(Copy, Changed);
    EXPECT_EQ(Exec(Tool + " --check '" + Copy + "'").Status, 1);

    R = Exec(Tool + " --check '" + Dir() + "missing.ico'");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("missing.ico"), std::string::npos) << R.Err;

    R = Exec(Tool + " --write '" + Dir() + "'");
    EXPECT_EQ(R.Status, 1) << "a folder is no output";

    // An unknown option gives status 2 with the usage on stderr, while --help gives status 0 with
    // the usage on stdout.
    R = Exec(Tool + " --paint x.ico");
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("usage: makeicon"), std::string::npos);
    R = Exec(Tool + " --help");
    EXPECT_EQ(R.Status, 0);
    EXPECT_NE(R.Out.find("usage: makeicon"), std::string::npos);
}

// The host tools as a user runs them: exit codes, messages, and the files they leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Artwork.h"
#include "BmpFixture.h"
#include "Png.h"
#include "StreamHelpers.h"
#include "ToolRun.h"
#include "UnitOSDFunctions.h"

namespace {

// Each test starts in a fresh, empty folder, so checks that a file does not exist are not fooled
// by earlier tests.
class Tools : public testing::Test {
protected:
    void SetUp() override { FreshDir(); }
    // Paths to the built tool binaries, given at compile time.
    const std::string Convert = OSDCONVERT_PATH, View = OSDVIEW_PATH, Preview = ARTPREVIEW_PATH;
};

}  // namespace

TEST_F(Tools, OsdconvertWritesWhatTheConvertersGive)
{
    BmpFixture F;
    F.Width = 5;
    F.Height = 3;
    const std::string In = Dir() + "in.bmp";
    WriteFile(In, F.Build());

    TMemoryStream Src, Expected;
    Fill(Src, F.Build());
    // The tool's output must match, byte for byte, what the library converter writes for the same
    // input.
    BmpToOSDBitmap(Src, Expected);
    ToolRun R = Exec(Convert + " bitmap " + In + " " + Dir() + "out.osd");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Dir() + "out.osd"), Contents(Expected));

    BmpToOSDPalette(Src, Expected);
    R = Exec(Convert + " palette " + In + " " + Dir() + "out.pal");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Dir() + "out.pal"), Contents(Expected));

    R = Exec(Convert + " yuv 255 0 0");
    EXPECT_EQ(R.Status, 0);
    // 81 90 239 is the YUV triple for pure red. OsdviewDrawsColoursAlphaAndBackgrounds uses the
    // same triple for its red entry.
    EXPECT_EQ(R.Out, "81 90 239\n");
}

TEST_F(Tools, OsdconvertErrorsNameTheFileAndLeaveNoOutput)
{
    BmpFixture F;
    const std::vector<uint8_t> Good = F.Build();
    // The first 60 bytes of a valid BMP are too few for the reader, which fails with a stream read
    // error.
    WriteFile(Dir() + "short.bmp", std::vector<uint8_t>(Good.begin(), Good.begin() + 60));
    std::vector<uint8_t> Hostile = Good;
    // Offset 46 is the BMP info header's colours-used field, little-endian, so 0x01 0x02 is 513.
    // That is more than a palette can hold.
    Hostile[46] = 0x01, Hostile[47] = 0x02;  // colours used 513
    WriteFile(Dir() + "hostile.bmp", Hostile);
    // A 24-bit BMP has no palette, so the palette command must refuse it.
    F.BitCount = 24;
    WriteFile(Dir() + "rgb.bmp", F.Build());

    // Status is kept as text and compared through to_string, so a mismatch shows both values as
    // plain strings.
    struct Case { std::string Args, Status, Message; };
    const Case Cases[] = {
        {"bitmap " + Dir() + "short.bmp " + Dir() + "o", "1", "short.bmp: Stream read error"},
        {"bitmap " + Dir() + "hostile.bmp " + Dir() + "o", "1", "hostile.bmp: BMP info header: colours used"},
        {"bitmap " + Dir() + "missing.bmp " + Dir() + "o", "1", "missing.bmp"},
        {"bitmap " + Dir() + " " + Dir() + "o", "1", Dir() + ": is a folder, not a file"},
        {"palette " + Dir() + "rgb.bmp " + Dir() + "o", "1", "rgb.bmp: not a 7- or 8-bit bitmap"},
        {"palette " + Dir() + "short.bmp " + Dir() + "o", "1", "short.bmp: Stream read error"},
        {"yuv 1 2 256", "2", "\"256\" is not a number"},
        {"yuv 1 x 3", "2", "\"x\" is not a number"},
        {"bitmap onlyone", "2", "usage:"},
        {"", "2", "usage:"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args);
        const ToolRun R = Exec(Convert + " " + C.Args);
        EXPECT_EQ(std::to_string(R.Status), C.Status);
        EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
        // After every failure, including usage errors, the output path "o" must not exist.
        EXPECT_FALSE(Exists(Dir() + "o")) << "no output file after a failure";
    }
}

TEST_F(Tools, OsdviewDrawsColoursAlphaAndBackgrounds)
{
    // 3 x 1 OSD bitmap: opaque red (entry 1), transparent (127), opaque white (2).
    std::vector<uint8_t> Osd(1032 + 3, 0);
    // Bytes 2 to 3 hold the total file length big-endian: 0x040B is 1035, that is 1032 + 3 pixels.
    // The lying-length test changes exactly these bytes.
    const uint8_t Header[8] = {0x3E, 0x00, 0x04, 0x0B, 0x00, 0x03, 0x00, 0x01};
    std::copy(Header, Header + 8, Osd.begin());
    auto Entry = [&](int i, uint8_t A, uint8_t Y, uint8_t U, uint8_t V) {
        // Palette entries are 4 bytes (A, Y, U, V) and start after the 8-byte header. 256 entries
        // end at 1032, where the pixel indexes begin.
        uint8_t* E = Osd.data() + 8 + 4 * i;
        E[0] = A, E[1] = Y, E[2] = U, E[3] = V;
    };
    Entry(1, 0xFF, 81, 90, 239);
    Entry(127, 0x00, 235, 128, 128);
    Entry(2, 0xFF, 235, 128, 128);
    // The pixels use entries 1, 127 and 2, one per pixel from left to right.
    Osd[1032] = 1, Osd[1033] = 127, Osd[1034] = 2;
    WriteFile(Dir() + "t.osd", Osd);

    TPicture Blue;
    Blue.Width = Blue.Height = 2;
    // 2 x 2 RGB pixels, 3 bytes each, all pure blue.
    Blue.Pixels = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
    WritePng(Dir() + "blue.png", Blue);

    struct Case { std::string Over; uint8_t Behind[3]; };
    // An empty Over means no --over option, and the default background is grey 0x66.
    const Case Cases[] = {{"black", {0, 0, 0}}, {"", {0x66, 0x66, 0x66}}, {Dir() + "blue.png", {0, 0, 255}}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Over);
        const ToolRun R = Exec(View + " " + Dir() + "t.osd " + Dir() + "t.png" + (C.Over.empty() ? "" : " --over " + C.Over));
        ASSERT_EQ(R.Status, 0) << R.Err;
        const TPicture P = ReadPng(Dir() + "t.png");
        ASSERT_EQ(P.Width, 3);
        ASSERT_EQ(P.Height, 1);
        // Red comes back through a YUV to RGB conversion, so a difference of up to 2 is allowed.
        // Black, grey, blue and white must be exact.
        EXPECT_NEAR(P.At(0, 0)[0], 255, 2);
        EXPECT_NEAR(P.At(0, 0)[1], 0, 2);
        EXPECT_NEAR(P.At(0, 0)[2], 0, 2);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(P.At(1, 0)[c], C.Behind[c]) << "transparent pixel shows the background";
            EXPECT_EQ(P.At(2, 0)[c], 255);
        }
    }
}

TEST_F(Tools, OsdviewRejectsDamagedBitmaps)
{
    std::vector<uint8_t> Osd(1032 + 4, 0);
    // 0x040C is 1036 = 1032 + 4, matching the 4 pixel bytes of this file.
    const uint8_t Header[8] = {0x3E, 0x00, 0x04, 0x0C, 0x00, 0x02, 0x00, 0x02};
    std::copy(Header, Header + 8, Osd.begin());
    WriteFile(Dir() + "ok.osd", Osd);
    // Dropping the last pixel byte makes the file shorter than its header says.
    WriteFile(Dir() + "short.osd", std::vector<uint8_t>(Osd.begin(), Osd.end() - 1));
    std::vector<uint8_t> Lying = Osd;
    // Raises the stored length to 1037 while the file still holds 1036 bytes.
    Lying[3] = 0x0D;
    WriteFile(Dir() + "lying.osd", Lying);

    struct Case { std::string Args, Message; };
    const Case Cases[] = {
        {Dir() + "short.osd " + Dir() + "o.png", "short.osd: truncated"},
        {Dir() + "lying.osd " + Dir() + "o.png", "lying.osd: header length 1037 does not match"},
        {Dir() + "none.osd " + Dir() + "o.png", "none.osd: No such file or directory"},
        {Dir() + " " + Dir() + "o.png", Dir() + ": is a folder, not a file"},
        {Dir() + "ok.osd " + Dir() + "o.png --over " + Dir() + "none.png", "none.png: No such file or directory"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args);
        const ToolRun R = Exec(View + " " + C.Args);
        EXPECT_EQ(R.Status, 1);
        EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
        EXPECT_FALSE(Exists(Dir() + "o.png"));
    }
    // With no output path the tool only exits with 2 and prints usage.
    const ToolRun R = Exec(View + " " + Dir() + "ok.osd");
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("usage:"), std::string::npos) << R.Err;
}

TEST_F(Tools, ArtpreviewWritesTheBitmapsAsTheyAre)
{
    const ToolRun R = Exec(Preview + " " + Dir());
    ASSERT_EQ(R.Status, 0) << R.Err;
    const art::Image Want[] = {art::EmblemLayer(0), art::EmblemLayer(1), art::EmblemLayer(2), art::ClockPlate()};
    const char* Names[] = {"emblem-0.png", "emblem-1.png", "emblem-2.png", "clock-plate.png"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(Names[k]);
        const TPicture P = ReadPng(Dir() + Names[k], 4);
        EXPECT_EQ(P.Width, Want[k].Width);
        EXPECT_EQ(P.Height, Want[k].Height);
        // The bitmaps must be written unchanged, so the pixels are compared exactly against the
        // art functions' RGBA data.
        EXPECT_TRUE(P.Pixels == Want[k].Rgba);
    }
    const TPicture P = ReadPng(Dir() + "preview.png");
    EXPECT_GT(P.Width, 0);
    EXPECT_GT(P.Height, 0);
}

TEST_F(Tools, ArtpreviewErrors)
{
    ToolRun R = Exec(Preview);
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("usage: artpreview OUTDIR"), std::string::npos) << R.Err;
    R = Exec(Preview + " " + Dir() + " extra");
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("usage:"), std::string::npos) << R.Err;

    // A folder that is not there yet is made.
    R = Exec(Preview + " " + Dir() + "new/deeper");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_TRUE(Exists(Dir() + "new/deeper/emblem-0.png"));

    // The last file cannot be written: the ones this run made before it go, a file that was there
    // before stays (rewritten), and what stood in the way stays.
    WriteFile(Dir() + "emblem-1.png", {1, 2, 3});
    // A folder with the same name as the last output makes writing preview.png fail.
    ASSERT_EQ(std::system(("mkdir '" + Dir() + "preview.png'").c_str()), 0);
    R = Exec(Preview + " " + Dir());
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find(Dir() + "preview.png: is a folder"), std::string::npos) << R.Err;
    // emblem-0 and clock-plate were made only by this run, so they are removed. emblem-1 existed
    // before and stays.
    EXPECT_FALSE(Exists(Dir() + "emblem-0.png"));
    EXPECT_TRUE(Exists(Dir() + "emblem-1.png"));
    EXPECT_FALSE(Exists(Dir() + "clock-plate.png"));
    EXPECT_TRUE(std::filesystem::is_directory(Dir() + "preview.png"));
}

TEST_F(Tools, TestpictureWritesTheTelevisionTestPicture)
{
    const std::string Picture = std::string(TESTPICTURE_PATH);
    ToolRun R = Exec(Picture + " " + Dir() + "tv.png");
    ASSERT_EQ(R.Status, 0) << R.Err;
    const TPicture P = ReadPng(Dir() + "tv.png");
    ASSERT_EQ(P.Width, 640);
    ASSERT_EQ(P.Height, 480);
    // Takes the first three channels of the pixel at (x, y).
    auto Rgb = [&](int x, int y) { return std::vector<uint8_t>(P.At(x, y), P.At(x, y) + 3); };
    EXPECT_EQ(Rgb(10, 10), (std::vector<uint8_t>{191, 191, 191}));   // white bar at 75 %
    EXPECT_EQ(Rgb(100, 10), (std::vector<uint8_t>{191, 191, 0}));    // yellow
    EXPECT_EQ(Rgb(630, 10), (std::vector<uint8_t>{0, 0, 191}));      // blue
    EXPECT_EQ(Rgb(0, 470), (std::vector<uint8_t>{16, 16, 16}));      // the ramp from black
    EXPECT_EQ(Rgb(639, 470), (std::vector<uint8_t>{235, 235, 235})); // to white
    EXPECT_EQ(Rgb(320, 200 - 141), (std::vector<uint8_t>{235, 235, 235}));  // the ring

    R = Exec(Picture);
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("usage: testpicture OUT.png"), std::string::npos) << R.Err;
}

TEST_F(Tools, DemobmpWritesAnEightBitBitmap)
{
    const std::string Demo = DEMOBMP_PATH;
    ToolRun R = Exec(Demo + " " + Dir() + "demo.bmp");
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::vector<uint8_t> Bmp = ReadFile(Dir() + "demo.bmp");
    // 14-byte file header, 40-byte info header, 256 x 4-byte palette, then 480 rows of 640
    // one-byte pixels. No row padding is needed because 640 is a multiple of 4.
    ASSERT_EQ(Bmp.size(), 14u + 40 + 1024 + 640 * 480);
    EXPECT_EQ(Bmp[28], 8);  // bits per pixel

    R = Exec(Demo + " --help");
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out.rfind("usage: demobmp OUT.bmp", 0), 0u) << R.Out;
    // --help must not be taken for an output file name.
    EXPECT_FALSE(Exists("--help"));
    R = Exec(Demo);
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("usage: demobmp"), std::string::npos) << R.Err;
}

// Every tool that writes a file, given an output it must not touch: a folder (with a file in it),
// a device, a path in a folder that is not there and one where nothing can be created. Each fails
// with exit 1, names the output once, and leaves everything as it was, with no file of its own.
TEST_F(Tools, OutputsThatAreNotFilesAreLeftAsTheyWere)
{
    BmpFixture F;
    WriteFile(Dir() + "in.bmp", F.Build());
    // The same valid 2 x 2 OSD file used in OsdviewRejectsDamagedBitmaps.
    std::vector<uint8_t> Osd(1032 + 4, 0);
    const uint8_t Header[8] = {0x3E, 0x00, 0x04, 0x0C, 0x00, 0x02, 0x00, 0x02};
    std::copy(Header, Header + 8, Osd.begin());
    WriteFile(Dir() + "in.osd", Osd);

    // Each command is given every target below as its last argument, the output path.
    const std::string Tools[] = {
        Convert + " bitmap " + Dir() + "in.bmp",
        Convert + " palette " + Dir() + "in.bmp",
        View + " " + Dir() + "in.osd",
        std::string(TESTPICTURE_PATH),
        std::string(DEMOBMP_PATH),
    };
    const std::string Folder = Dir() + "folder";
    struct Target {
        std::string Path, Message;
    } Targets[] = {
        {Folder, ": is a folder"},
        {"/dev/null", ": is not a regular file"},
        {Dir() + "missing/out", ": No such file or directory"},
        {"/proc/tarnel-out", ": "},
    };
    for (const std::string& Tool : Tools)
        for (const Target& T : Targets) {
            SCOPED_TRACE(Tool + " " + T.Path);
            // The folder and its file are made again before each run, so a tool that removed or
            // changed them fails the check below.
            std::filesystem::create_directories(Folder);
            WriteFile(Folder + "/kept", {7});
            const ToolRun R = Exec(Tool + " " + T.Path);
            EXPECT_EQ(R.Status, 1);
            const size_t At = R.Err.find(T.Path + T.Message);
            EXPECT_NE(At, std::string::npos) << R.Err;
            // Searching again from just after the first match makes a second mention of the path
            // fail the test.
            EXPECT_EQ(R.Err.find(T.Path, At + 1), std::string::npos) << "named once: " << R.Err;
            EXPECT_EQ(ReadFile(Folder + "/kept"), std::vector<uint8_t>{7});
            // /dev/null must still be a character device, so no tool may replace or remove it.
            EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
            // No ".tmp" name may be left in the test folder after a failed write.
            for (const auto& E : std::filesystem::directory_iterator(Dir()))
                EXPECT_EQ(E.path().filename().string().find(".tmp"), std::string::npos) << E.path();
        }
}

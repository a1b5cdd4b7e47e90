// swfplay as a user runs it: stdout holds exactly the traced lines and the --get lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Actions.h"
#include "Assembler.h"
#include "Encoder.h"
#include "Png.h"
#include "Tags.h"
#include "ToolRun.h"

using namespace swf;

namespace {

const std::string Tool = SWFPLAY_PATH;
const std::string BuiltIn = std::string(SOURCE_DIR) + "/osd/resources/ovixosd.swf";

// Three frames, each tracing "frame N" and getTimer() (the first "frame\r1"); the second then
// throws, the last stops.
std::vector<uint8_t> TracingMovie()
{
    Movie M;
    M.Header.FrameSize = Rect{0, 2000, 0, 1000};
    M.Header.FrameRate = 12 << 8;
    M.Header.FrameCount = 3;
    for (int F = 1; F <= 3; ++F) {
        Asm A;
        A.Push(F == 1 ? std::string("frame\r1") : "frame " + std::to_string(F)).Trace().GetTime().Trace();
        if (F == 2)
            A.Push("oops").Throw();
        if (F == 3)
            A.Stop();
        DoAction D;
        D.Actions.Actions = A.Take();
        M.Tags.emplace_back(D);
        M.Tags.emplace_back(ShowFrame{});
    }
    M.Tags.emplace_back(EndTag{});
    return EncodeMovie(M);
}

TEST(SwfPlay, PrintsTracesThenTheVariablesAskedFor)
{
    FreshDir();
    WriteFile(Dir() + "trace.swf", TracingMovie());
    ToolRun R = Exec(Tool + " " + Dir() + "trace.swf --frames 4 --clock 2026-12-11T08:05:09 --get missing");
    EXPECT_EQ(R.Status, 0) << R.Err;
    // An uncaught exception shows among the traces as Flash Player logs it; so does a carriage
    // return, as a line's end.
    EXPECT_EQ(R.Out, "frame\n1\n0\nframe 2\n83\nWarning: Uncaught exception, oops\nframe 3\n166\nmissing=undefined\n");
    EXPECT_EQ(R.Err, "");

    // The built-in movie: its size after the first frame, and a text set from outside.
    R = Exec(Tool + " " + BuiltIn + " --frames 3 --set 'osdstr=新的字幕' --get w --get h --get osdstr --get _root.w");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "w=1024\nh=100\nosdstr=新的字幕\n_root.w=1024\n");
}

TEST(SwfPlay, WritesEachFrameAsPng)
{
    FreshDir();
    ToolRun R = Exec(Tool + " " + BuiltIn + " --frames 2 --size 320x31 --png " + Dir() + "frames");
    ASSERT_EQ(R.Status, 0) << R.Err;
    for (const char* Name : {"frame-0001.png", "frame-0002.png"}) {
        TPicture P = ReadPng(Dir() + "frames/" + Name);
        EXPECT_EQ(P.Width, 320);
        EXPECT_EQ(P.Height, 31);
    }
    EXPECT_FALSE(Exists(Dir() + "frames/frame-0003.png"));

    // Only the frames asked for, at any stage quality.
    R = Exec(Tool + " " + BuiltIn + " --frames 4 --quality LOW --png " + Dir() + "some --png-frames 3,1");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_TRUE(Exists(Dir() + "some/frame-0001.png"));
    EXPECT_FALSE(Exists(Dir() + "some/frame-0002.png"));
    EXPECT_TRUE(Exists(Dir() + "some/frame-0003.png"));
    EXPECT_FALSE(Exists(Dir() + "some/frame-0004.png"));
}

TEST(SwfPlay, ErrorsSayWhatIsWrong)
{
    FreshDir();
    WriteFile(Dir() + "junk.swf", {'J', 'U', 'N', 'K', 1, 2, 3, 4, 5});
    struct Case {
        std::string Args;
        int Status;
        std::string Err;
    } Cases[] = {
        {Dir() + "missing.swf", 1, "swfplay: " + Dir() + "missing.swf: No such file or directory"},
        {Dir() + "junk.swf", 1, "swfplay: " + Dir() + "junk.swf: offset 0: not an SWF file"},
        {"", 2, "swfplay: no movie given\nusage: swfplay MOVIE.swf"},
        {BuiltIn + " --frames", 2, "swfplay: --frames needs a number of frames\nusage:"},
        {BuiltIn + " --size 10", 2, "swfplay: --size needs WIDTHxHEIGHT"},
        {BuiltIn + " --set novalue", 2, "swfplay: --set needs PATH=TEXT"},
        {BuiltIn + " --clock 2026-13-01T00:00:00", 2, "swfplay: --clock needs a local time"},
        {BuiltIn + " --loud", 2, "swfplay: unknown option --loud"},
        {BuiltIn + " --quality ultra", 2, "swfplay: --quality needs low, medium, high or best"},
        {BuiltIn + " --png-frames 2", 2, "swfplay: --png-frames needs --png DIR"},
        {BuiltIn + " --png x --png-frames 2,,3", 2, "swfplay: --png-frames needs frame numbers"},
        {BuiltIn + " --png x --png-frames 0", 2, "swfplay: --png-frames needs frame numbers"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args);
        ToolRun R = Exec(Tool + " " + C.Args);
        EXPECT_EQ(R.Status, C.Status);
        EXPECT_EQ(R.Err.rfind(C.Err, 0), 0u) << R.Err;
        EXPECT_EQ(R.Out, "");
    }
}

}  // namespace

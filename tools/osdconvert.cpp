// osdconvert: 8-bit BMP -> OSD bitmap or OSD palette, and RGB -> YUV, as the card sees them.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "UnitOSDFunctions.h"

namespace {

const char Usage[] =
    "usage: osdconvert bitmap IN.bmp OUT.osd    convert a whole 8-bit BMP into an OSD bitmap\n"
    "       osdconvert palette IN.bmp OUT.pal   convert its colour table into the 1024-byte OSD palette\n"
    "       osdconvert yuv R G B                print the Y U V of a colour (0..255 each)\n";

int Fail(const std::string& Where, const std::string& What)
{
    std::fprintf(stderr, "osdconvert: %s: %s\n", Where.c_str(), What.c_str());
    return 1;
}

// Accepts only a whole decimal number from 0 to 255. "12x" fails because End stops at 'x', an
// empty string fails, and "-1" or "256" fail the range test.
bool ParseByte(const char* Text, uint8_t& Value)
{
    char* End = nullptr;
    const long V = std::strtol(Text, &End, 10);
    if (!*Text || *End || V < 0 || V > 255)
        return false;
    Value = static_cast<uint8_t>(V);
    return true;
}

// Usage errors exit with 2, while Fail's conversion errors exit with 1.
int BadUsage(const std::string& What)
{
    std::fprintf(stderr, "osdconvert: %s\n%s", What.c_str(), Usage);
    return 2;
}

int Convert(bool WholeBitmap, const std::string& In, const std::string& Out)
{
    std::vector<uint8_t> Bytes;
    std::string Error;
    if (!ReadFileBytes(In, Bytes, Error))
        return Fail(In, Error);
    // WriteBuffer takes an int32_t count, so files above INT32_MAX bytes are refused before the
    // cast.
    if (Bytes.size() > uint32_t(INT32_MAX))
        return Fail(In, "too large for a bitmap");
    TMemoryStream Source, Target;
    try {
        Source.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
        // Rewinds after the write so the conversion reads from the first byte.
        Source.SetPosition(0);
        if (WholeBitmap) {
            BmpToOSDBitmap(Source, Target);
        } else if (!BmpToOSDPalette(Source, Target)) {
            // An unusable bitmap is reported by a false return, not by an exception, and nothing
            // is written.
            return Fail(In, "not a 7- or 8-bit bitmap (or empty): no palette written");
        }
    } catch (const Exception& E) {
        return Fail(In, E.Message());
    } catch (const std::bad_alloc&) {
        return Fail(In, "out of memory");
    }
    // The output is written only after a successful conversion, from the bytes the target stream
    // holds.
    if (!WriteFileBytes(Out, std::vector<uint8_t>(Target.Memory(), Target.Memory() + Target.Size()), Error))
        return Fail(Out, Error);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return BadUsage("no command given");
    const std::string Command = argv[1];
    if (Command == "-h" || Command == "--help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if ((Command == "bitmap" || Command == "palette") && argc == 4)
        return Convert(Command == "bitmap", argv[2], argv[3]);
    if (Command == "yuv" && argc == 5) {
        uint8_t R, G, B;
        // The nested ternary binds argv[2], argv[3] and argv[4] to R, G and B in turn.
        for (int i = 2; i < 5; ++i)
            if (!ParseByte(argv[i], i == 2 ? R : i == 3 ? G : B))
                return BadUsage(std::string("yuv: \"") + argv[i] + "\" is not a number from 0 to 255");
        std::printf("%d %d %d\n", RGBToY(R, G, B), RGBToU(R, G, B), RGBToV(R, G, B));
        return 0;
    }
    return BadUsage("wrong arguments for \"" + Command + "\"");
}

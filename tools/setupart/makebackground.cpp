// makebackground: writes the setup wizard's background picture as JPEG, or checks that the
// committed file is exactly what it writes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "SetupBackground.h"

namespace {

// Only the two modes are accepted, each with an optional --font FONT after the file name.
const char Usage[] =
    "usage: makebackground --write PICTURE.jpg [--font FONT]   draw the picture and write it\n"
    "       makebackground --check PICTURE.jpg [--font FONT]   exit 1 unless the file holds exactly what --write writes\n"
    "FONT defaults to /usr/share/fonts/truetype/wqy/wqy-microhei.ttc (package fonts-wqy-microhei).\n";

}  // namespace

// Exit status is 0 on success, 1 when drawing, checking or writing fails, and 2 on bad usage.
int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // --font is recognised only as the third of exactly four arguments. Any other argument count
    // except 3 is rejected on the next line.
    const bool FontGiven = argc == 5 && !std::strcmp(argv[3], "--font");
    if ((argc != 3 && !FontGiven) || (std::strcmp(argv[1], "--write") && std::strcmp(argv[1], "--check"))) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const bool Check = !std::strcmp(argv[1], "--check");
    const char* File = argv[2];
    std::vector<uint8_t> Jpeg;
    // A font FreeType cannot load raises an exception. It is reported with the picture's file name
    // and ends with status 1 before any file is touched.
    try {
        Jpeg = setupart::EncodeJpeg(setupart::DrawBackground(FontGiven ? argv[4] : setupart::DefaultFont),
                                    setupart::JpegQuality);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "makebackground: %s: cannot draw the picture: %s\n", File, E.what());
        return 1;
    }
    if (Check) {
        if (!CheckCommitted("makebackground", File, Jpeg, "background"))
            return 1;
        std::printf("makebackground: %s is up to date\n", File);
        return 0;
    }
    return WriteCommitted("makebackground", File, Jpeg) ? 0 : 1;
}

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

const char Usage[] =
    "usage: makebackground --write PICTURE.jpg [--font FONT]   draw the picture and write it\n"
    "       makebackground --check PICTURE.jpg [--font FONT]   exit 1 unless the file holds exactly what --write writes\n"
    "FONT defaults to /usr/share/fonts/truetype/wqy/wqy-microhei.ttc (package fonts-wqy-microhei).\n";

// Writes through a temporary file, so that a failed write leaves the old file as it was.
bool WriteFile(const std::string& Name, const std::vector<uint8_t>& Data, std::string& Error)
{
    const std::string Temp = Name + ".tmp";
    FILE* F = std::fopen(Temp.c_str(), "wb");
    if (!F) {
        Error = std::strerror(errno);
        return false;
    }
    const bool Ok = std::fwrite(Data.data(), 1, Data.size(), F) == Data.size();
    const int WriteErrno = errno;
    if (std::fclose(F) != 0 || !Ok) {
        Error = std::strerror(Ok ? errno : WriteErrno);
        std::remove(Temp.c_str());
        return false;
    }
    if (std::rename(Temp.c_str(), Name.c_str()) != 0) {
        Error = std::strerror(errno);
        std::remove(Temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    const bool FontGiven = argc == 5 && !std::strcmp(argv[3], "--font");
    if ((argc != 3 && !FontGiven) || (std::strcmp(argv[1], "--write") && std::strcmp(argv[1], "--check"))) {
        std::fputs(Usage, stderr);
        return 1;
    }
    const bool Check = !std::strcmp(argv[1], "--check");
    const char* File = argv[2];
    std::vector<uint8_t> Jpeg;
    try {
        Jpeg = setupart::EncodeJpeg(setupart::DrawBackground(FontGiven ? argv[4] : setupart::DefaultFont),
                                    setupart::JpegQuality);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "makebackground: %s: cannot draw the picture: %s\n", File, E.what());
        return 1;
    }
    if (Check) {
        std::vector<uint8_t> Committed;
        if (!ReadFileBytes(File, Committed)) {
            std::fprintf(stderr, "makebackground: %s: %s\n", File, std::strerror(errno));
            return 1;
        }
        if (Committed != Jpeg) {
            std::fprintf(stderr,
                         "makebackground: %s differs from what the tool writes (%zu bytes on disk, %zu written); "
                         "run `make background` and commit the result\n",
                         File, Committed.size(), Jpeg.size());
            return 1;
        }
        std::printf("makebackground: %s is up to date\n", File);
        return 0;
    }
    std::string Error;
    if (!WriteFile(File, Jpeg, Error)) {
        std::fprintf(stderr, "makebackground: %s: %s\n", File, Error.c_str());
        return 1;
    }
    std::printf("makebackground: wrote %s (%zu bytes)\n", File, Jpeg.size());
    return 0;
}

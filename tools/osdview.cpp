// osdview: draws an OSD bitmap as a picture, over a checkerboard, black or a picture.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "OSDPicture.h"
#include "Png.h"

namespace {

const char Usage[] = "usage: osdview IN.osd OUT.png [--over checker|black|FILE.png]\n";

int Fail(const std::string& Where, const std::string& What)
{
    std::fprintf(stderr, "osdview: %s: %s\n", Where.c_str(), What.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Accepts either two paths alone, or two paths followed by --over and its value.
    if (argc != 3 && !(argc == 5 && !std::strcmp(argv[3], "--over"))) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Without --over the picture goes over the checkerboard. Any value other than "checker" or
    // "black" is read as a PNG path.
    const std::string In = argv[1], Out = argv[2], Over = argc == 5 ? argv[4] : "checker";

    TOSDPicture OSD;
    std::vector<uint8_t> Bytes;
    std::string Error;
    if (!ReadFileBytes(In, Bytes, Error))
        return Fail(In, Error);
    // Bytes that DecodeOSDBitmap cannot read are reported against the input path.
    try {
        OSD = DecodeOSDBitmap(Bytes);
    } catch (const std::exception& E) {
        return Fail(In, E.what());
    }

    TPicture Background;
    TBackground Kind = TBackground::Checker;
    if (Over == "black") {
        Kind = TBackground::Black;
    } else if (Over != "checker") {
        Kind = TBackground::Picture;
        try {
            Background = ReadPng(Over);
        } catch (const std::exception& E) {
            std::fprintf(stderr, "osdview: %s\n", E.what());  // it names the file
            return 1;
        }
    }

    try {
        // Background stays empty unless the Picture kind was chosen.
        WritePng(Out, Composite(OSD, Kind, &Background));
    } catch (const std::exception& E) {
        std::fprintf(stderr, "osdview: %s\n", E.what());  // it names the file
        return 1;
    }
    return 0;
}

// makeicon: writes the product icon (16, 32 and 48 pixels, 32-bit with masks) as an .ico file, or
// checks that the committed file is exactly what it writes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "SetupIcon.h"

namespace {

const char Usage[] =
    "usage: makeicon --write ICON.ico   draw the icon and write it\n"
    "       makeicon --check ICON.ico   exit 1 unless the file holds exactly what --write writes\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "--write") && std::strcmp(argv[1], "--check"))) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const char* File = argv[2];
    const std::vector<uint8_t> Icon = setupart::ProductIcon();
    if (!std::strcmp(argv[1], "--check")) {
        if (!CheckCommitted("makeicon", File, Icon, "icon"))
            return 1;
        std::printf("makeicon: %s is up to date\n", File);
        return 0;
    }
    return WriteCommitted("makeicon", File, Icon) ? 0 : 1;
}

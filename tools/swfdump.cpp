// swfdump: prints an SWF movie's header, warnings and tags with their details and actions.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "SwfDump.h"

namespace {

const char Usage[] = "usage: swfdump MOVIE.swf\n";

// Returns 1 so that callers can return its result as the exit status directly.
int Fail(const std::string& Where, const std::string& What)
{
    std::fprintf(stderr, "swfdump: %s: %s\n", Where.c_str(), What.c_str());
    return 1;
}


}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const char* Name = argv[1];
    // A decode error and a failed allocation each end with a message naming the movie and exit
    // status 1.
    try {
        std::vector<uint8_t> Bytes;
        std::string Error;
        if (!ReadFileBytes(Name, Bytes, Error))
            return Fail(Name, Error);
        const std::string Text = DumpMovie(swf::DecodeMovie(Bytes));
        std::fwrite(Text.data(), 1, Text.size(), stdout);
    } catch (const swf::SwfError& E) {
        return Fail(Name, E.Message());
    } catch (const std::bad_alloc&) {
        return Fail(Name, "out of memory");
    }
    // Flushing reveals a failed write to stdout, which is reported with the reason from errno and
    // exit status 1.
    return std::fflush(stdout) == 0 ? 0 : Fail("stdout", std::strerror(errno));
}

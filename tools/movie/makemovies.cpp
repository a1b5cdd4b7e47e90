// makemovies: writes the built-in subtitle movie and the test movie, or checks that the
// committed files are exactly what it writes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "Movies.h"

namespace {

const char Usage[] =
    "usage: makemovies --write BUILTIN.swf TEST.swf   write the built-in movie and the test movie\n"
    "       makemovies --check BUILTIN.swf TEST.swf   exit 1 unless both files hold exactly what --write writes\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Needs exactly a mode and two paths. Both strcmp calls are nonzero only when argv[1] is
    // neither --write nor --check.
    if (argc != 4 || (std::strcmp(argv[1], "--write") && std::strcmp(argv[1], "--check"))) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const bool Check = !std::strcmp(argv[1], "--check");
    // The built-in movie pairs with the first path and the test movie with the second.
    const struct {
        movies::Kind Kind;
        const char* File;
    } Jobs[] = {{movies::Kind::Builtin, argv[2]}, {movies::Kind::Test, argv[3]}};
    int Result = 0;
    for (const auto& Job : Jobs) {
        std::vector<uint8_t> Movie;
        try {
            // A movie that cannot be built stops the run at once with status 1.
            Movie = movies::Write(Job.Kind);
        } catch (const std::exception& E) {
            std::fprintf(stderr, "makemovies: %s: cannot build the movie: %s\n", Job.File, E.what());
            return 1;
        }
        if (Check) {
            // A stale file sets the status but the loop goes on, so both files are always checked.
            if (!CheckCommitted("makemovies", Job.File, Movie, "movies"))
                Result = 1;
        } else if (!WriteCommitted("makemovies", Job.File, Movie)) {
            return 1;
        }
    }
    // The up-to-date line is printed only when both files matched.
    if (Check && Result == 0)
        std::printf("makemovies: %s and %s are up to date\n", argv[2], argv[3]);
    return Result;
}

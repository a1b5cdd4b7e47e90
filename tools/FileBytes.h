// Whole files as bytes, read and written, for the host tools. An input must be a file; an output is
// written to a temporary file beside its target and renamed into place, so that a failure leaves
// the target as it was and removes nothing but the temporary file made here. Only a regular file
// (or nothing) is ever replaced: a folder or a device at the output path is an error.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Why Name cannot be read as a file; empty when it can be tried.
inline std::string InputProblem(const std::string& Name)
{
    struct stat S;
    if (stat(Name.c_str(), &S) != 0)
        return std::strerror(errno);
    if (S_ISDIR(S.st_mode))
        return "is a folder, not a file";
    return "";
}

// False with the reason in Error (without the file's name) when the file cannot be read.
inline bool ReadFileBytes(const std::string& Name, std::vector<uint8_t>& Bytes, std::string& Error)
{
    Error = InputProblem(Name);
    if (!Error.empty())
        return false;
    FILE* F = std::fopen(Name.c_str(), "rb");
    if (!F) {
        Error = std::strerror(errno);
        return false;
    }
    uint8_t Buf[65536];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0)
        Bytes.insert(Bytes.end(), Buf, Buf + N);
    if (std::ferror(F))
        Error = std::strerror(errno);
    std::fclose(F);
    return Error.empty();
}

// Why Name cannot be written as an output; empty when it can be tried.
inline std::string OutputProblem(const std::string& Name)
{
    struct stat S;
    if (stat(Name.c_str(), &S) == 0 && !S_ISREG(S.st_mode))
        return S_ISDIR(S.st_mode) ? "is a folder; give a file name" : "is not a regular file; only files are written";
    return "";
}

// False with the reason in Error (without the file's name) when the file cannot be written.
inline bool WriteFileBytes(const std::string& Name, const std::vector<uint8_t>& Data, std::string& Error)
{
    Error = OutputProblem(Name);
    if (!Error.empty())
        return false;
    // A link to a file: the file is replaced, the link stays.
    std::string Target = Name;
    char Link[4096];
    const ssize_t L = readlink(Name.c_str(), Link, sizeof Link - 1);
    if (L > 0) {
        Link[L] = 0;
        const size_t Slash = Name.rfind('/');
        Target = Link[0] == '/' || Slash == std::string::npos ? std::string(Link) : Name.substr(0, Slash + 1) + Link;
    }
    std::string Temp = Target + ".tmp-XXXXXX";
    const int Fd = mkstemp(Temp.data());
    if (Fd < 0) {
        Error = std::strerror(errno);
        return false;
    }
    const mode_t Mask = umask(0);
    umask(Mask);
    fchmod(Fd, 0666 & ~Mask);
    size_t Done = 0;
    while (Done < Data.size() && Error.empty()) {
        const ssize_t N = write(Fd, Data.data() + Done, Data.size() - Done);
        if (N > 0)
            Done += size_t(N);
        else if (N < 0 && errno != EINTR)
            Error = std::strerror(errno);
    }
    if (close(Fd) != 0 && Error.empty())
        Error = std::strerror(errno);
    if (Error.empty() && rename(Temp.c_str(), Target.c_str()) != 0)
        Error = std::strerror(errno);
    if (!Error.empty())
        unlink(Temp.c_str());
    return Error.empty();
}

// The tools that write a committed file from code (makemovies, makebackground, makeicon): whether
// File holds exactly Bytes, saying on stderr why not (MakeTarget rewrites it); and File written,
// said on stdout, or why not on stderr.
inline bool CheckCommitted(const char* Tool, const char* File, const std::vector<uint8_t>& Bytes,
                           const char* MakeTarget)
{
    std::vector<uint8_t> Committed;
    std::string Error;
    if (!ReadFileBytes(File, Committed, Error)) {
        std::fprintf(stderr, "%s: %s: %s\n", Tool, File, Error.c_str());
        return false;
    }
    if (Committed != Bytes) {
        std::fprintf(stderr,
                     "%s: %s differs from what the tool writes (%zu bytes on disk, %zu written); "
                     "run `make %s` and commit the result\n",
                     Tool, File, Committed.size(), Bytes.size(), MakeTarget);
        return false;
    }
    return true;
}

inline bool WriteCommitted(const char* Tool, const char* File, const std::vector<uint8_t>& Bytes)
{
    std::string Error;
    if (!WriteFileBytes(File, Bytes, Error)) {
        std::fprintf(stderr, "%s: %s: %s\n", Tool, File, Error.c_str());
        return false;
    }
    std::printf("%s: wrote %s (%zu bytes)\n", Tool, File, Bytes.size());
    return true;
}

// A whole file as bytes, for the host tools.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

// False with errno set when the file cannot be read.
inline bool ReadFileBytes(const char* Name, std::vector<uint8_t>& Bytes)
{
    FILE* F = std::fopen(Name, "rb");
    if (!F)
        return false;
    uint8_t Buf[65536];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0)
        Bytes.insert(Bytes.end(), Buf, Buf + N);
    const bool Ok = !std::ferror(F);
    const int Error = errno;
    std::fclose(F);
    errno = Error;
    return Ok;
}

// Whole files as bytes, read and written, for the host tools.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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

// Writes through a temporary file, so that a failed write leaves the old file as it was; false
// with the reason in Error.
inline bool WriteFileBytes(const std::string& Name, const std::vector<uint8_t>& Data, std::string& Error)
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

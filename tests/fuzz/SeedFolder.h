// The folder a seed program writes its fuzz target's starting inputs into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct SeedFolder {
    explicit SeedFolder(const char* Name) : Program(Name) {}

    const char* Program;  // for the messages
    std::string Dir;
    int Count = 0;        // files written

    // Writes Bytes as Dir/Name; a file that cannot be written ends the program with a message.
    void Write(const std::string& Name, const std::vector<uint8_t>& Bytes)
    {
        std::ofstream Out(Dir + "/" + Name, std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        if (!Out) {
            std::fprintf(stderr, "%s: cannot write %s/%s\n", Program, Dir.c_str(), Name.c_str());
            std::exit(1);
        }
        ++Count;
    }

    // Takes the folder from the command line (usage line and false when it is not given), then
    // writes; Done prints how many files went where.
    bool Open(int argc, char** argv)
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s DIR\n", Program);
            return false;
        }
        Dir = argv[1];
        return true;
    }
    void Done() const { std::printf("%s: %d seeds in %s\n", Program, Count, Dir.c_str()); }
};

// A fresh folder under the system's temporary folder, removed with what it holds at the end.
#pragma once

#include <atomic>
#include <random>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace testfiles {

class ScratchFolder {
public:
    ScratchFolder()
    {
        static std::atomic<int> Count{0};
        FPath = std::filesystem::temp_directory_path() /
                ("tarnel-" + std::to_string(std::random_device{}()) + "-" + std::to_string(Count++));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~ScratchFolder()
    {
        std::error_code Ec;
        std::filesystem::remove_all(FPath, Ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // Writes Name (a relative path; its folders are made) with Bytes.
    void Write(const std::string& Name, std::string_view Bytes) const
    {
        const std::filesystem::path P = FPath / Name;
        std::filesystem::create_directories(P.parent_path());
        std::ofstream(P, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
    }
    void Write(const std::string& Name, const std::vector<uint8_t>& Bytes) const
    {
        Write(Name, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    }

private:
    std::filesystem::path FPath;
};

}  // namespace testfiles

// Colours to the entries of an 8-bit bitmap's colour table, as GDI maps 32-bit pixels when they
// are drawn into such a bitmap: each channel is taken to the middle of its step of eight
// ((C & ~7) + 4), and the entry at the least squared distance from that colour wins, the first
// of equals. Portable: no Windows headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace flashocx {

struct TableEntry {
    uint8_t Blue, Green, Red, Reserved;  // the layout of RGBQUAD
    bool operator==(const TableEntry&) const = default;
};

class ColourTable {
public:
    // 1 to 256 entries; more are cut to 256.
    explicit ColourTable(const TableEntry* Entries, size_t Count);

    const std::vector<TableEntry>& Entries() const { return FEntries; }
    bool Same(const TableEntry* Entries, size_t Count) const;

    // The entry for a colour (each of the 32768 steps found once, then remembered).
    uint8_t Index(uint8_t Red, uint8_t Green, uint8_t Blue);
    // Rows of BGRA pixels (alpha ignored) to rows of entries, Stride bytes apart.
    void Convert(const uint8_t* Bgra, int Width, int Height, uint8_t* Out, size_t Stride);

private:
    uint8_t Nearest(int Red, int Green, int Blue) const;
    std::vector<TableEntry> FEntries;
    std::array<uint8_t, 32768> FIndex{};
    std::array<uint8_t, 32768 / 8> FKnown{};  // a bit per step
};

}  // namespace flashocx

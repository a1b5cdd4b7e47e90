/*
 * Maps colours to the indices of a palette of up to 256 entries. Index folds a colour into one of
 * 32768 steps of 5 bits a channel, runs Nearest once for that step's centre, and remembers the
 * answer with a bit in FKnown. Convert runs over BGRA rows and calls Index only when a pixel
 * differs from the one before it, across row ends too.
 */
#include "ColourTable.h"

#include <algorithm>
#include <climits>

namespace flashocx {

ColourTable::ColourTable(const TableEntry* Entries, size_t Count)
    : FEntries(Entries, Entries + std::min<size_t>(Count, 256))
{
}

bool ColourTable::Same(const TableEntry* Entries, size_t Count) const
{
    // Count is cut to 256 first, as in the constructor, and std::equal then reads FEntries.size()
    // entries from Entries.
    return std::min<size_t>(Count, 256) == FEntries.size() && std::equal(FEntries.begin(), FEntries.end(), Entries);
}

uint8_t ColourTable::Nearest(int Red, int Green, int Blue) const
{
    int Best = INT_MAX;
    uint8_t Found = 0;
    for (size_t I = 0; I < FEntries.size(); ++I) {
        const TableEntry& E = FEntries[I];
        // A squared distance of at most 3 × 255² fits in an int, so comparing against INT_MAX is
        // enough.
        const int D = (E.Red - Red) * (E.Red - Red) + (E.Green - Green) * (E.Green - Green) +
                      (E.Blue - Blue) * (E.Blue - Blue);
        // The strict comparison keeps the first of equal entries, and a distance of 0 cannot be
        // beaten, so the search ends there. With no entries the result is 0.
        if (D < Best) {
            Best = D;
            Found = uint8_t(I);
            if (D == 0)
                break;
        }
    }
    return Found;
}

uint8_t ColourTable::Index(uint8_t Red, uint8_t Green, uint8_t Blue)
{
    // For example, 200, 100, 7 become 25, 12 and 0, so the step is 25 << 10 | 12 << 5 | 0 = 25984.
    // Its known bit is bit 0 of byte 3248, and its centre is 204, 100, 4.
    const unsigned Step = unsigned(Red >> 3) << 10 | unsigned(Green >> 3) << 5 | unsigned(Blue >> 3);
    if (!(FKnown[Step >> 3] & (1u << (Step & 7)))) {
        FIndex[Step] = Nearest((Red & ~7) + 4, (Green & ~7) + 4, (Blue & ~7) + 4);
        FKnown[Step >> 3] |= uint8_t(1u << (Step & 7));
    }
    return FIndex[Step];
}

void ColourTable::Convert(const uint8_t* Bgra, int Width, int Height, uint8_t* Out, size_t Stride)
{
    // Neighbours are often the same colour: the last one's entry is kept.
    uint32_t Last = 0xFFFFFFFF;
    uint8_t LastIndex = 0;
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* Row = Out + size_t(Y) * Stride;
        for (int X = 0; X < Width; ++X, Bgra += 4) {
            // Alpha is left out of P, and P uses only 24 bits, so it never equals the starting
            // 0xFFFFFFFF. The first pixel is therefore always looked up.
            const uint32_t P = uint32_t(Bgra[0]) | uint32_t(Bgra[1]) << 8 | uint32_t(Bgra[2]) << 16;
            if (P != Last) {
                Last = P;
                LastIndex = Index(Bgra[2], Bgra[1], Bgra[0]);
            }
            Row[X] = LastIndex;
        }
    }
}

}  // namespace flashocx

/*
 * Turns the control's properties and an optional movie into the byte layout declared in
 * SavedState.h, and reads that layout back through a reader callback. EncodeState builds the
 * property records in a buffer first, then writes the header, a single movie block, the "PROP"
 * marker, the section size and the records. DecodeState reads the header, then length-prefixed
 * movie blocks until the marker turns up, keeping the first non-empty one, then a property section
 * of bounded size whose records ApplyRecord writes into ControlState. Every problem found while
 * reading throws StateError with a description, and all reads go through ReadExactly.
 */
#include "SavedState.h"

#include <algorithm>
#include <cstring>

namespace flashocx {

namespace {

// Compared with the four bytes where a movie length would stand; as a length it is far above
// MaxMovieBytes.
constexpr uint8_t PropMarker[4] = {'P', 'R', 'O', 'P'};
// ReadBlock grows its buffer by at most this much per read, so memory follows the bytes actually
// supplied.
constexpr size_t Chunk = 64 * 1024;

// The values are the stored ids, counting up from 1 to IdExtent = 11, so their order must not
// change.
enum PropId : uint8_t {
    IdQuality = 1, IdScaleMode, IdAlignMode, IdBackground, IdLoop, IdMenu, IdEmbedMovie, IdPlaying, IdMovie,
    IdBase, IdExtent,
};

// Little-endian: 0x12345678 is written 78 56 34 12.
void PutU32(std::vector<uint8_t>& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out.push_back(uint8_t(V >> (8 * I)));
}

uint32_t GetU32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// For example Loop true gives 05 01 00 00 00 01: id, 4-byte size, value.
void PutRecord(std::vector<uint8_t>& Out, uint8_t Id, const std::vector<uint8_t>& Value)
{
    Out.push_back(Id);
    PutU32(Out, uint32_t(Value.size()));
    Out.insert(Out.end(), Value.begin(), Value.end());
}

// Two's complement through the cast: -1 is stored as FF FF FF FF.
std::vector<uint8_t> Int(int32_t V)
{
    std::vector<uint8_t> B;
    PutU32(B, uint32_t(V));
    return B;
}

std::vector<uint8_t> Flag(bool V)
{
    return {uint8_t(V ? 1 : 0)};
}

std::vector<uint8_t> Text(const std::u16string& S)
{
    std::vector<uint8_t> B;
    // At most MaxTextUnits units, low byte first, so a text value is at most 65536 bytes.
    const size_t N = std::min(S.size(), MaxTextUnits);
    for (size_t I = 0; I < N; ++I) {
        B.push_back(uint8_t(S[I]));
        B.push_back(uint8_t(S[I] >> 8));
    }
    return B;
}

// Exactly Count bytes from the reader, or StateError naming What.
void ReadExactly(const StateReader& Read, uint8_t* Into, size_t Count, const char* What)
{
    size_t Got = 0;
    while (Got < Count) {
        // Zero bytes means the stream ended; a count above what was asked for is rejected as well.
        const size_t N = Read(Into + Got, Count - Got);
        if (N == 0 || N > Count - Got)
            throw StateError(std::string("the saved state ends inside ") + What);
        Got += N;
    }
}

std::vector<uint8_t> ReadBlock(const StateReader& Read, uint32_t Length, const char* What)
{
    std::vector<uint8_t> Out;
    while (Out.size() < Length) {
        const size_t Old = Out.size();
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        const size_t N = std::min<size_t>(Chunk, Length - Old);
        Out.resize(Old + N);
        ReadExactly(Read, Out.data() + Old, N, What);
    }
    return Out;
}

void ApplyRecord(ControlState& S, uint8_t Id, const std::vector<uint8_t>& V)
{
    // A value of the wrong size throws rather than being cut or padded; a later record with the
    // same id overwrites an earlier one.
    auto Int32 = [&](int32_t& Into) {
        if (V.size() != 4)
            throw StateError("a saved property has the wrong size");
        Into = int32_t(GetU32(V.data()));
    };
    auto Bool = [&](bool& Into) {
        if (V.size() != 1)
            throw StateError("a saved property has the wrong size");
        Into = V[0] != 0;
    };
    auto Str = [&](std::u16string& Into) {
        // An odd byte count or more than MaxTextUnits units throws.
        if (V.size() % 2 || V.size() / 2 > MaxTextUnits)
            throw StateError("a saved text property has a bad length");
        Into.clear();
        for (size_t I = 0; I < V.size(); I += 2)
            Into.push_back(char16_t(V[I] | V[I + 1] << 8));
    };
    switch (Id) {
    case IdQuality: Int32(S.Quality); break;
    case IdScaleMode: Int32(S.ScaleMode); break;
    case IdAlignMode: Int32(S.AlignMode); break;
    case IdBackground: Int32(S.BackgroundColor); break;
    case IdLoop: Bool(S.Loop); break;
    case IdMenu: Bool(S.Menu); break;
    case IdEmbedMovie: Bool(S.EmbedMovie); break;
    case IdPlaying: Bool(S.Playing); break;
    case IdMovie: Str(S.Movie); break;
    case IdBase: Str(S.Base); break;
    case IdExtent:
        if (V.size() != 8)
            throw StateError("a saved property has the wrong size");
        S.ExtentX = int32_t(GetU32(V.data()));
        S.ExtentY = int32_t(GetU32(V.data() + 4));
        break;
    default: break;  // a later version's property
    }
}

}  // namespace

std::vector<uint8_t> EncodeState(const ControlState& S, const std::vector<uint8_t>& Movie)
{
    std::vector<uint8_t> Props;
    // All eleven records are always written; with both texts at the cap the section is 131155
    // bytes, well under MaxPropertyBytes, so DecodeState accepts it.
    PutRecord(Props, IdQuality, Int(S.Quality));
    PutRecord(Props, IdScaleMode, Int(S.ScaleMode));
    PutRecord(Props, IdAlignMode, Int(S.AlignMode));
    PutRecord(Props, IdBackground, Int(S.BackgroundColor));
    PutRecord(Props, IdLoop, Flag(S.Loop));
    PutRecord(Props, IdMenu, Flag(S.Menu));
    PutRecord(Props, IdEmbedMovie, Flag(S.EmbedMovie));
    PutRecord(Props, IdPlaying, Flag(S.Playing));
    PutRecord(Props, IdMovie, Text(S.Movie));
    PutRecord(Props, IdBase, Text(S.Base));
    std::vector<uint8_t> Extent = Int(S.ExtentX);
    PutU32(Extent, uint32_t(S.ExtentY));
    PutRecord(Props, IdExtent, Extent);

    // Checked only after the properties are built, so an oversized movie still throws before
    // anything is returned.
    if (Movie.size() > MaxMovieBytes)
        throw StateError("the movie is too large to save (" + std::to_string(Movie.size()) + " bytes)");
    // Signature, version and the two zero bytes of the header.
    std::vector<uint8_t> Out{StateSignature, StateVersion, 0, 0};
    PutU32(Out, uint32_t(Movie.size()));
    Out.insert(Out.end(), Movie.begin(), Movie.end());
    Out.insert(Out.end(), std::begin(PropMarker), std::end(PropMarker));
    PutU32(Out, uint32_t(Props.size()));
    Out.insert(Out.end(), Props.begin(), Props.end());
    return Out;
}

SavedState DecodeState(const StateReader& Read)
{
    uint8_t Head[4];
    ReadExactly(Read, Head, 4, "its header");
    if (Head[0] != StateSignature)
        throw StateError("the saved state does not begin with 0x66");
    if (Head[1] != StateVersion)
        throw StateError("the saved state has format version " + std::to_string(Head[1]) + ", not 1");

    SavedState Out;
    // Movie blocks up to the property section.
    for (int Blocks = 0;; ++Blocks) {
        uint8_t Field[4];
        ReadExactly(Read, Field, 4, "a movie length");
        if (std::memcmp(Field, PropMarker, 4) == 0)
            break;
        if (Blocks >= 16)
            throw StateError("the saved state has too many movie blocks");
        const uint32_t Length = GetU32(Field);
        // The length is checked before anything is read, so an oversized length never allocates.
        if (Length > MaxMovieBytes)
            throw StateError("the saved state gives a movie length of " + std::to_string(Length) +
                             " bytes, more than the " + std::to_string(MaxMovieBytes) + " a movie may have");
        std::vector<uint8_t> Movie = ReadBlock(Read, Length, "the movie");
        // Only the first non-empty block is kept; later ones are read through and dropped.
        if (Out.Movie.empty())
            Out.Movie = std::move(Movie);
    }

    uint8_t Field[4];
    ReadExactly(Read, Field, 4, "the property section's size");
    const uint32_t Size = GetU32(Field);
    if (Size > MaxPropertyBytes)
        throw StateError("the saved state's property section is too large (" + std::to_string(Size) + " bytes)");
    const std::vector<uint8_t> Props = ReadBlock(Read, Size, "the property section");
    // Each record needs 5 header bytes; comparing N with the remaining size avoids overflow in At
    // + N.
    for (size_t At = 0; At < Props.size();) {
        if (Props.size() - At < 5)
            throw StateError("a saved property record is cut short");
        const uint8_t Id = Props[At];
        const uint32_t N = GetU32(&Props[At + 1]);
        At += 5;
        if (N > Props.size() - At)
            throw StateError("a saved property record runs past its section");
        ApplyRecord(Out.Properties, Id, std::vector<uint8_t>(Props.begin() + At, Props.begin() + At + N));
        At += N;
    }
    return Out;
}

SavedState DecodeState(const uint8_t* Data, size_t Size)
{
    size_t At = 0;
    return DecodeState([&](uint8_t* Into, size_t Count) {
        // N never exceeds what is left, so At stays at or below Size; once it reaches Size, 0 is
        // returned and ReadExactly reports the cut.
        const size_t N = std::min(Count, Size - At);
        if (N)
            std::memcpy(Into, Data + At, N);
        At += N;
        return N;
    });
}

}  // namespace flashocx

// The control's saved state, as IPersistStreamInit::Save writes it and Load reads it back.
//
// Layout (integers little-endian, texts UTF-16LE):
//
//   offset  size  content
//   0       1     0x66, the letter f
//   1       1     format version, 1
//   2       2     0
//   4       4     L, the length of the movie that follows (0: none)
//   8       L     the movie file (FWS or CWS), as loaded
//   ...           further movie blocks (4-byte length, bytes), skipped
//   ...     4     "PROP", the start of the property section
//           4     S, the size of the property records that follow
//           S     property records: id (1 byte), size (4 bytes), value (size bytes)
//
// Save writes one movie block: empty unless EmbedMovie is true and a movie is loaded. A host that
// has a movie of its own builds the load stream as 0x66, bytes 1 to 3 of a saved state, the movie
// length and the movie, then the saved state from offset 4: that is a first movie block followed
// by the saved state's own (empty) block and its property section, which this layout reads as it
// stands. The first non-empty movie block is the movie. "PROP" read as a length (1347375696)
// exceeds any movie this control takes, so it never passes for one. Bytes after the property
// section (a host's zero fill) are not read.
//
// Property records, each optional, unknown ids skipped:
//   1 Quality (int32)          2 ScaleMode (int32)        3 AlignMode (int32)
//   4 BackgroundColor (int32, -1: the movie's own)         5 Loop (1 byte)
//   6 Menu (1 byte)            7 EmbedMovie (1 byte)      8 Playing (1 byte)
//   9 Movie (text)            10 Base (text)             11 extent: width, height (int32 each, HIMETRIC)
//
// Portable code: no Windows headers; the control reads and writes through the callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace flashocx {

inline constexpr uint8_t StateSignature = 0x66;
inline constexpr uint8_t StateVersion = 1;
inline constexpr uint32_t MaxMovieBytes = 64u << 20;      // the largest movie a stream may carry
inline constexpr uint32_t MaxPropertyBytes = 1u << 20;    // the largest property section
inline constexpr size_t MaxTextUnits = 32768;              // UTF-16 units of one text property

struct ControlState {
    int32_t Quality = 1;            // 0 low, 1 high, 2 auto low, 3 auto high, 4 medium, 5 best
    int32_t ScaleMode = 0;          // 0 show all, 1 no border, 2 exact fit, 3 no scale
    int32_t AlignMode = 0;          // 1 left, 2 right, 4 top, 8 bottom; 0 centred
    int32_t BackgroundColor = -1;   // 0x00RRGGBB, or -1 for the movie's own
    bool Loop = true;
    bool Menu = true;
    bool EmbedMovie = false;
    bool Playing = true;
    std::u16string Movie, Base;
    int32_t ExtentX = 16933, ExtentY = 12700;  // HIMETRIC: 640 x 480 pixels at 96 dpi

    bool operator==(const ControlState&) const = default;
};

struct SavedState {
    ControlState Properties;
    std::vector<uint8_t> Movie;  // empty: none
};

class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The saved state as bytes; Movie may be empty.
std::vector<uint8_t> EncodeState(const ControlState& Properties, const std::vector<uint8_t>& Movie);

// Reads a saved state through Read, which fills up to Count bytes and returns how many it gave
// (fewer only at the end of the stream). Throws StateError saying what is wrong; never asks for
// more than it reads back (movie bytes come in chunks), so a lying length costs nothing.
using StateReader = std::function<size_t(uint8_t* Into, size_t Count)>;
SavedState DecodeState(const StateReader& Read);
// The same over bytes in memory.
SavedState DecodeState(const uint8_t* Data, size_t Size);

}  // namespace flashocx

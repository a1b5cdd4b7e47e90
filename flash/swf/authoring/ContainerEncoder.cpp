// The container written: tag headers, and the movie uncompressed or deflated.
#include <zlib.h>

#include <limits>

#include "Encoder.h"

namespace swf {

namespace {

constexpr size_t PrefixSize = 8;  // signature, version, file length

std::vector<uint8_t> Deflate(std::span<const uint8_t> Data)
{
    uLongf Size = compressBound(static_cast<uLong>(Data.size()));
    std::vector<uint8_t> Out(Size);
    // The default compression level is used; failure is reported at the first deflated byte.
    if (compress2(Out.data(), &Size, Data.data(), static_cast<uLong>(Data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw SwfError(PrefixSize, "zlib cannot compress the movie");
    Out.resize(Size);
    return Out;
}

}  // namespace

void WriteTag(Writer& W, const Tag& T)
{
    if (T.Code > 0x3FF)
        throw SwfError(W.Size(), "tag code " + std::to_string(T.Code) + " does not fit 10 bits");
    if (T.Body.size() > std::numeric_limits<uint32_t>::max())
        throw SwfError(W.Size(), "tag " + TagName(T.Code) + " body is too long");
    // A short header holds body lengths up to 62. A value of 63 in the low six bits means a UI32
    // length follows. LongHeader forces the long form even for short bodies. For example, code 1
    // with an empty short body gives the UI16 0x0040.
    const bool Long = T.LongHeader || T.Body.size() >= 0x3F;
    W.UI16(static_cast<uint16_t>(T.Code << 6 | (Long ? 0x3F : T.Body.size())));
    if (Long)
        W.UI32(static_cast<uint32_t>(T.Body.size()));
    W.Bytes(T.Body);
}

void WriteTags(Writer& W, const std::vector<Tag>& Tags)
{
    for (const Tag& T : Tags)
        WriteTag(W, T);
}

std::vector<uint8_t> Encode(const SwfMovie& Movie)
{
    Writer W;
    W.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Movie.Header.Compressed ? "CWS" : "FWS"), 3));
    W.UI8(Movie.Header.Version);
    // The file length is a placeholder, patched once all tags are written.
    W.UI32(0);
    WriteRect(W, Movie.Header.FrameSize);
    W.UI16(Movie.Header.FrameRate);
    W.UI16(Movie.Header.FrameCount);
    WriteTags(W, Movie.Tags);
    if (W.Size() > std::numeric_limits<uint32_t>::max())
        throw SwfError(W.Size(), "movie is too long for the file length field");
    // The stored length is the uncompressed size, even when the output is compressed.
    W.PatchUI32(4, static_cast<uint32_t>(W.Size()));
    std::vector<uint8_t> Out = W.Take();
    if (!Movie.Header.Compressed)
        return Out;
    // Only the bytes after the 8-byte prefix are deflated; the signature, version and length stay
    // plain.
    std::vector<uint8_t> Packed = Deflate(std::span<const uint8_t>(Out).subspan(PrefixSize));
    Out.resize(PrefixSize);
    Out.insert(Out.end(), Packed.begin(), Packed.end());
    return Out;
}

}  // namespace swf

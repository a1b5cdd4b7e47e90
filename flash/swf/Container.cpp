/*
 * Turns an in-memory SWF file into an SwfMovie. Decode checks the three-byte signature, reads the
 * version and declared length, and inflates a CWS body with zlib within MaxFileSize. It then reads
 * the frame rectangle, rate and count and hands the rest to ReadTags. Faults it tolerates are not
 * thrown but collected as "offset N: ..." strings in the movie's Warnings; Lenient adds a tag list
 * cut short to what is tolerated. Offsets stay those of the uncompressed file because the inflated
 * buffer keeps the 8-byte prefix in front.
 */
#include "Container.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace swf {

namespace {

constexpr size_t PrefixSize = 8;  // signature, version, file length
// Output grows by at most this much per inflate call.
constexpr size_t InflateChunk = 64 * 1024;

std::string Warn(size_t Offset, const std::string& Text) { return "offset " + std::to_string(Offset) + ": " + Text; }

// Inflates Compressed after the 8 prefix bytes, never growing past Max bytes in all.
std::vector<uint8_t> Inflate(std::span<const uint8_t> Prefix, std::span<const uint8_t> Compressed, size_t Max,
                             std::vector<std::string>& Warnings)
{
    // The prefix is copied in front so that positions in Out match uncompressed file offsets; Max
    // counts those 8 bytes too.
    std::vector<uint8_t> Out(Prefix.begin(), Prefix.end());
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK)
        throw SwfError(PrefixSize, "zlib cannot start inflating");
    // Ends the zlib stream on every way out of the function, the throws below included.
    struct Ender {
        z_stream* Z;
        ~Ender() { inflateEnd(Z); }
    } End{&Z};

    size_t InPos = 0;
    int Rc = Z_OK;
    while (Rc != Z_STREAM_END) {
        // Reaching Max before the stream ends means the movie is too large. A stream that ends
        // exactly at Max has already left the loop.
        if (Out.size() >= Max)
            throw SwfError(Max, "uncompressed movie exceeds the limit of " + std::to_string(Max) + " bytes");
        const size_t Chunk = std::min(InflateChunk, Max - Out.size());
        const size_t Old = Out.size();
        Out.resize(Old + Chunk);
        // avail_in is a uInt, so very large input is fed in pieces over several iterations.
        const size_t InChunk = std::min<size_t>(Compressed.size() - InPos, std::numeric_limits<uInt>::max());
        Z.next_in = const_cast<Bytef*>(Compressed.data() + InPos);
        Z.avail_in = static_cast<uInt>(InChunk);
        Z.next_out = Out.data() + Old;
        Z.avail_out = static_cast<uInt>(Chunk);
        Rc = inflate(&Z, Z_NO_FLUSH);
        // Advances by what zlib consumed, then shrinks Out back to what zlib produced.
        InPos += InChunk - Z.avail_in;
        Out.resize(Old + (Chunk - Z.avail_out));
        if (Rc == Z_STREAM_END)
            break;
        // Output room is never zero here, so a buffer error means zlib needs more input than there
        // is.
        if (Rc == Z_BUF_ERROR)
            throw SwfError(Out.size(), "zlib data ends early (after " + std::to_string(InPos) + " compressed bytes)");
        if (Rc != Z_OK)
            throw SwfError(Out.size(), std::string("zlib data damaged (") + (Z.msg ? Z.msg : "error " + std::to_string(Rc)) +
                                           ") near compressed byte " + std::to_string(PrefixSize + InPos));
        // All input was taken and output room is left, yet the stream has not ended, so the data
        // was cut short.
        if (Rc == Z_OK && InPos == Compressed.size() && Z.avail_out != 0)
            throw SwfError(Out.size(), "zlib data ends early (after " + std::to_string(InPos) + " compressed bytes)");
    }
    // Bytes after the zlib stream are reported at their position in the compressed file.
    if (InPos != Compressed.size())
        Warnings.push_back(Warn(PrefixSize + InPos, std::to_string(Compressed.size() - InPos) +
                                                        " bytes after the zlib data ignored"));
    return Out;
}

}  // namespace

std::vector<Tag> ReadTags(Reader& R, std::vector<std::string>& Warnings, bool Lenient)
{
    std::vector<Tag> Tags;
    while (!R.AtEnd()) {
        const size_t Start = R.Offset();
        // A single byte left cannot hold the 2-byte header; AtEnd has already ruled out zero.
        if (R.Remaining() < 2) {
            if (!Lenient)
                R.Fail("tag header runs past the end of " + R.Context());
            Warnings.push_back(Warn(Start, "tag header runs past the end of " + R.Context() + "; the tags end there"));
            return Tags;
        }
        // The upper 10 bits are the code and the lower 6 the length. 0x0040 is ShowFrame with an
        // empty body, and a length of 0x3F means a UI32 length follows.
        const uint16_t CodeAndLength = R.UI16();
        Tag T;
        T.Code = CodeAndLength >> 6;
        T.Offset = Start;
        size_t Length = CodeAndLength & 0x3F;
        if (Length == 0x3F) {
            if (R.Remaining() < 4) {
                const std::string What = "long header of " + TagName(T.Code) + " runs past the end of " + R.Context();
                if (!Lenient)
                    throw SwfError(Start, What);
                Warnings.push_back(Warn(Start, What + "; the tags end there"));
                return Tags;
            }
            Length = R.UI32();
            // Lengths of 0x3F or more need the long header, so the flag stays false for them.
            T.LongHeader = Length < 0x3F;  // only a choice when a short header would do
        }
        // In lenient mode a body running past R ends the list with the tags read so far, as do the
        // two truncated headers above.
        if (Length > R.Remaining()) {
            const std::string What = "tag " + TagName(T.Code) + " runs past its parent (declares " + std::to_string(Length) +
                                     " bytes, " + std::to_string(R.Remaining()) + " left in " + R.Context() + ")";
            if (!Lenient)
                throw SwfError(Start, What);
            Warnings.push_back(Warn(Start, What + "; the tags end there"));
            return Tags;
        }
        const auto Body = R.Bytes(Length);
        // The body bytes are copied out of the reader into the tag.
        T.Body.assign(Body.begin(), Body.end());
        Tags.push_back(std::move(T));
        // End closes the list; any bytes after it are reported and ignored.
        if (Tags.back().Code == TagCode::End) {
            if (!R.AtEnd())
                Warnings.push_back(Warn(R.Offset(), std::to_string(R.Remaining()) + " bytes after the End tag ignored"));
            return Tags;
        }
    }
    // Reached only when R runs out without an End tag.
    Warnings.push_back(Warn(R.Offset(), "tag list in " + R.Context() + " has no End tag"));
    return Tags;
}

SwfMovie Decode(std::span<const uint8_t> File, const DecodeOptions& Options)
{
    SwfMovie M;
    if (File.size() < PrefixSize)
        throw SwfError(File.size(), "file of " + std::to_string(File.size()) + " bytes is too short for the SWF header");
    // Only the first three bytes are the signature; the fourth is the version.
    const std::string Signature(File.begin(), File.begin() + 3);
    if (Signature == "CWS")
        M.Header.Compressed = true;
    else if (Signature == "ZWS")
        throw SwfError(0, "LZMA-compressed movies (ZWS) are not supported");
    else if (Signature != "FWS")
        throw SwfError(0, "not an SWF file (signature is not FWS or CWS)");
    // Reads from its own 8-byte span, so a read beyond the prefix fails naming the header.
    Reader Prefix(File.first(PrefixSize), 0, "header");
    Prefix.Skip(3);
    M.Header.Version = Prefix.UI8();
    M.Header.FileLength = Prefix.UI32();

    std::vector<uint8_t> Inflated;
    // Data is the file itself for FWS, or the inflated copy with its prefix for CWS; Inflated must
    // outlive every use of Data.
    std::span<const uint8_t> Data = File;
    if (M.Header.Compressed) {
        Inflated = Inflate(File.first(PrefixSize), File.subspan(PrefixSize), Options.MaxFileSize, M.Warnings);
        Data = Inflated;
    } else if (File.size() > Options.MaxFileSize) {
        throw SwfError(Options.MaxFileSize, "movie exceeds the limit of " + std::to_string(Options.MaxFileSize) + " bytes");
    }
    M.Header.DataLength = Data.size();
    // A wrong declared length is only a warning, reported at offset 4 where the length field lies.
    if (M.Header.FileLength != Data.size())
        M.Warnings.push_back(Warn(4, "declared file length " + std::to_string(M.Header.FileLength) + " but the " +
                                         (M.Header.Compressed ? "uncompressed " : "") + "file holds " +
                                         std::to_string(Data.size()) + " bytes"));

    Reader R(Data, 0, "file");
    // The frame rectangle starts right after the prefix.
    R.Skip(PrefixSize);
    M.Header.FrameSize = ReadRect(R);
    M.Header.FrameRate = R.UI16();
    M.Header.FrameCount = R.UI16();
    M.Tags = ReadTags(R, M.Warnings, Options.Lenient);
    return M;
}

}  // namespace swf

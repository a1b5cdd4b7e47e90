/*
 * Builds a minimal uncompressed SWF 8 movie byte by byte, plus a zlib-compressed copy of it, and
 * checks the container layer: Decode splits a file into a header, a raw tag list and warnings, and
 * Encode writes them back. The uncompressed movie must come back byte for byte, including a long
 * tag header its empty body did not need, while the compressed form is compared through its
 * decoded tags. A wrong length field is only a warning and is replaced by the true length on
 * encoding. Damaged input must raise SwfError with an offset, and a MaxFileSize cap must stop
 * inflation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "Container.h"
#include "Encoder.h"

using namespace swf;

namespace {

// FWS 8, 550 x 400 px stage, 12 fps, 1 frame: SetBackgroundColor, ShowFrame with a long
// header on its empty body, a 100-byte tag, End.
std::vector<uint8_t> SmallMovie()
{
    // Signature, version 8 and four length bytes that are filled in once the whole movie is built.
    std::vector<uint8_t> B = {'F', 'W', 'S', 8, 0, 0, 0, 0};
    // RECT nbits 15: 0..11000 x 0..8000 twips
    Writer W;
    // A 5-bit count of 15 gives 15 bits per coordinate, since 11000 needs 15 signed bits; 5 + 4 x
    // 15 = 65 bits, so Flush pads the RECT to 9 bytes. At 20 twips per pixel the stage is 550 x
    // 400.
    W.UB(5, 15); W.SB(15, 0); W.SB(15, 11000); W.SB(15, 0); W.SB(15, 8000);
    W.Flush();
    const std::vector<uint8_t>& R = W.Data();
    B.insert(B.end(), R.begin(), R.end());
    B.insert(B.end(), {0x00, 0x0C, 0x01, 0x00});            // 12.0 fps, 1 frame
    // A short tag header is a UI16 of code << 6 | length: 9 << 6 | 3 = 0x0243, stored as 43 02.
    B.insert(B.end(), {0x43, 0x02, 0xFF, 0xFF, 0xFF});      // SetBackgroundColor (9), 3 bytes
    // Length 0x3F in the short header means a UI32 length follows: 1 << 6 | 0x3F = 0x007F. The
    // body is empty, so this long form is optional and decoding must keep it.
    B.insert(B.end(), {0x7F, 0x00, 0x00, 0x00, 0x00, 0x00}); // ShowFrame, long header, 0 bytes
    // 62 << 6 | 0x3F = 0x0FBF; a 100-byte body is too long for the 6-bit length, so the long form
    // is required here.
    B.insert(B.end(), {0xBF, 0x0F, 100, 0, 0, 0});           // tag 62, long header, 100 bytes
    for (int i = 0; i < 100; ++i)
        B.push_back(uint8_t(i));
    B.insert(B.end(), {0x00, 0x00});                         // End
    // The stored length counts the whole uncompressed file, header included: 8 + 9 + 4 + 5 + 6 +
    // 106 + 2 = 140 bytes, written little-endian at bytes 4 to 7.
    const uint32_t L = uint32_t(B.size());
    for (int i = 0; i < 4; ++i)
        B[4 + i] = uint8_t(L >> (8 * i));
    return B;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& Fws)
{
    // The first 8 bytes stay uncompressed and keep the version and the uncompressed length; only
    // the signature changes to CWS.
    std::vector<uint8_t> Out(Fws.begin(), Fws.begin() + 8);
    Out[0] = 'C';
    // compressBound gives an upper bound for the output; compress2 then deflates everything after
    // the header at level 9 and sets N to the size actually produced, which is all that is
    // appended.
    uLongf N = compressBound(uLong(Fws.size()));
    std::vector<uint8_t> Z(N);
    compress2(Z.data(), &N, Fws.data() + 8, uLong(Fws.size() - 8), 9);
    Out.insert(Out.end(), Z.begin(), Z.begin() + N);
    return Out;
}

}  // namespace

TEST(SwfContainer, DecodeThenEncodeGivesTheSameBytes)
{
    const std::vector<uint8_t> Fws = SmallMovie();
    const SwfMovie M = Decode(Fws);
    EXPECT_TRUE(M.Warnings.empty());
    EXPECT_FALSE(M.Header.Compressed);
    EXPECT_EQ(M.Header.Version, 8);
    EXPECT_EQ(M.Header.FileLength, Fws.size());
    // The frame rate is kept as the raw 8.8 value, 12.0 written as 0x0C00.
    EXPECT_EQ(M.Header.FrameRate, 0x0C00);
    EXPECT_EQ(M.Header.FrameCount, 1);
    ASSERT_EQ(M.Tags.size(), 4u);
    EXPECT_EQ(M.Tags[0].Code, 9);
    EXPECT_EQ(M.Tags[1].Code, TagCode::ShowFrame);
    // The empty ShowFrame was stored with a long header, and the decoded tag records that so
    // Encode can repeat it.
    EXPECT_TRUE(M.Tags[1].LongHeader);
    EXPECT_EQ(M.Tags[2].Body.size(), 100u);
    EXPECT_EQ(M.Tags[3].Code, TagCode::End);
    // Byte equality covers the header, the long ShowFrame header, the raw 100-byte body and the
    // length field.
    EXPECT_EQ(Encode(M), Fws);

    const std::vector<uint8_t> Cws = Compress(Fws);
    SwfMovie C = Decode(Cws);
    EXPECT_TRUE(C.Header.Compressed);
    // Decompression must yield the same tags as the plain file.
    EXPECT_EQ(C.Tags, M.Tags);
    const std::vector<uint8_t> Again = Encode(C);
    // Encoding a compressed movie keeps it compressed; the result is checked through its decoded
    // tags and its CWS signature rather than byte for byte.
    EXPECT_EQ(Decode(Again).Tags, M.Tags);
    EXPECT_EQ(std::string(Again.begin(), Again.begin() + 3), "CWS");
}

TEST(SwfContainer, LyingLengthIsToleratedWithAWarning)
{
    std::vector<uint8_t> Fws = SmallMovie();
    // 0x7FFFFFFF, far more than the 140 bytes present.
    Fws[4] = 0xFF, Fws[5] = 0xFF, Fws[6] = 0xFF, Fws[7] = 0x7F;  // claims ~2 GiB
    const SwfMovie M = Decode(Fws);
    ASSERT_FALSE(M.Warnings.empty());
    EXPECT_EQ(M.Tags.size(), 4u);
    const std::vector<uint8_t> Out = Encode(M);
    // Encode writes the true length, so the output equals the untouched movie.
    EXPECT_EQ(Out, SmallMovie()) << "the length written is the true one";
    // Compress copies the wrong length into the CWS header, so the compressed path must tolerate
    // it too.
    EXPECT_NO_THROW(Decode(Compress(Fws)));
}

TEST(SwfContainer, DamagedInputGivesErrorsWithOffsets)
{
    const std::vector<uint8_t> Fws = SmallMovie();
    struct Case { const char* What; std::vector<uint8_t> Bytes; };
    std::vector<uint8_t> Cws = Compress(Fws);
    std::vector<uint8_t> BadZ = Cws;
    // Byte 8 is the first byte of the zlib stream, right after the 8-byte SWF header.
    BadZ[8] ^= 0xFF;  // zlib header
    std::vector<uint8_t> ShortZ(Cws.begin(), Cws.begin() + Cws.size() / 2);
    std::vector<uint8_t> BadSig = Fws;
    BadSig[0] = 'X';
    // The last tag is End (2 bytes), and before it tag 62 with a 6-byte header and a 100-byte
    // body; cutting at TagStart + 50 keeps its header and 44 of its body bytes.
    const size_t TagStart = Fws.size() - 2 - 106;
    std::vector<uint8_t> ShortTag(Fws.begin(), Fws.begin() + TagStart + 50);
    // The 10-byte prefix ends inside the 9-byte RECT that starts at byte 8.
    const Case Cases[] = {
        {"empty", {}},
        {"signature", BadSig},
        {"header cut", std::vector<uint8_t>(Fws.begin(), Fws.begin() + 10)},
        {"tag body cut", ShortTag},
        {"damaged zlib", BadZ},
        {"truncated zlib", ShortZ},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        try {
            Decode(C.Bytes);
            ADD_FAILURE() << "accepted";
        } catch (const SwfError& E) {
            // Only the presence of an offset in the message is checked, not its value, since each
            // case fails at a different point.
            EXPECT_NE(std::string(E.what()).find("offset"), std::string::npos) << E.what();
        }
    }
    DecodeOptions Small;
    // 64 bytes is below the 140 bytes the compressed movie inflates to, so decoding must stop.
    Small.MaxFileSize = 64;
    EXPECT_THROW(Decode(Cws, Small), SwfError) << "inflating past the cap is refused";
}

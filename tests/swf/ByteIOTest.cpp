/*
 * Checks the swf byte reader and writer against each other and against fixed byte strings:
 * little-endian integers, 16.16 and 8.8 fixed point, floats, doubles stored high word first,
 * variable-length EncodedU32 and NUL-terminated strings. A Reader carries a base file offset and a
 * context name, and each failure expected below is an SwfError whose offset is a file position and
 * whose reason names the read and the context. Bit fields are packed most significant bit first,
 * and a byte-sized read or write first aligns to the next byte. Sub carves a bounded child reader
 * out of its parent and moves the parent past it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ByteIO.h"

using namespace swf;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs F and returns the SwfError it raises; fails the test when it raises nothing.
SwfError Raised(const std::function<void()>& F)
{
    // Only SwfError is caught; any other exception escapes F and gtest reports it as a failure of
    // the whole test.
    try {
        F();
    } catch (const SwfError& E) {
        return E;
    }
    // Reached only when F returned normally. The returned offset SIZE_MAX differs from every
    // offset the callers compare with (100, 101, 52, 4), so their own offset checks fail as well.
    ADD_FAILURE() << "no SwfError raised";
    return SwfError(SIZE_MAX, "none");
}

}  // namespace

// An SwfError built from an offset and a reason must give the same prefixed text through what(),
// through its std::runtime_error base and through Message, while Offset and Reason return the two
// parts unchanged.
TEST(ByteIO, ErrorMessageCarriesTheOffset)
{
    const SwfError E(1234, "tag DefineShape runs past its parent");
    EXPECT_STREQ(E.what(), "offset 1234: tag DefineShape runs past its parent");
    EXPECT_EQ(E.Offset(), 1234u);
    // Reading what() through the base class checks that the prefixed text is what
    // std::runtime_error holds, so a handler that catches only the standard type still sees the
    // offset.
    const std::runtime_error& Base = E;
    EXPECT_STREQ(Base.what(), "offset 1234: tag DefineShape runs past its parent");
    EXPECT_EQ(E.Message(), E.what());
    EXPECT_EQ(E.Reason(), "tag DefineShape runs past its parent");
}

// One primitive: Data is the exact encoding, Write must produce it from an empty Writer, and
// ReadMatches reads one value back from a Reader over Data and compares it.
struct PrimitiveCase {
    const char* Name;
    Bytes Data;
    std::function<void(Writer&)> Write;
    std::function<bool(Reader&)> ReadMatches;
};

TEST(ByteIO, PrimitivesReadAndWriteTheSameBytes)
{
    // Every multi-byte integer is little-endian: UI16 0x1234 is 34 12 and SI16 -2 is FE FF. FIXED
    // is 16.16, so -0x8000 is -0.5, stored as 0xFFFF8000; FIXED8 is 8.8, so 0x0780 is 7.5.
    // EncodedU32 keeps 7 bits per byte, low group first, with the top bit meaning another byte
    // follows: 128 becomes 80 01 and UINT32_MAX needs five bytes ending in 0F. The second DOUBLE
    // case sets only the lowest mantissa bit, which lands in byte 4 and so proves the word order.
    const PrimitiveCase Cases[] = {
        {"UI8", {0xFE}, [](Writer& W) { W.UI8(0xFE); }, [](Reader& R) { return R.UI8() == 0xFE; }},
        {"UI16", {0x34, 0x12}, [](Writer& W) { W.UI16(0x1234); }, [](Reader& R) { return R.UI16() == 0x1234; }},
        {"UI32", {0x78, 0x56, 0x34, 0x12}, [](Writer& W) { W.UI32(0x12345678); },
         [](Reader& R) { return R.UI32() == 0x12345678; }},
        {"SI16", {0xFE, 0xFF}, [](Writer& W) { W.SI16(-2); }, [](Reader& R) { return R.SI16() == -2; }},
        {"SI32", {0x00, 0x00, 0x00, 0x80}, [](Writer& W) { W.SI32(INT32_MIN); },
         [](Reader& R) { return R.SI32() == INT32_MIN; }},
        {"FIXED", {0x00, 0x80, 0xFF, 0xFF}, [](Writer& W) { W.Fixed(-0x8000); },
         [](Reader& R) { return FixedToDouble(R.Fixed()) == -0.5; }},
        {"FIXED8", {0x80, 0x07}, [](Writer& W) { W.Fixed8(0x0780); },
         [](Reader& R) { return Fixed8ToDouble(R.Fixed8()) == 7.5; }},
        {"FLOAT", {0x00, 0x00, 0x80, 0x3F}, [](Writer& W) { W.Float(1.0f); }, [](Reader& R) { return R.Float() == 1.0f; }},
        // 1.5 is 0x3FF8000000000000: the high word comes first.
        {"DOUBLE", {0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00}, [](Writer& W) { W.Double(1.5); },
         [](Reader& R) { return R.Double() == 1.5; }},
        {"DOUBLE low word", {0x00, 0x00, 0xF0, 0x3F, 0x01, 0x00, 0x00, 0x00},
         [](Writer& W) { W.Double(std::bit_cast<double>(0x3FF0000000000001ull)); },
         [](Reader& R) { return std::bit_cast<uint64_t>(R.Double()) == 0x3FF0000000000001ull; }},
        {"EncodedU32 0", {0x00}, [](Writer& W) { W.EncodedU32(0); }, [](Reader& R) { return R.EncodedU32() == 0; }},
        {"EncodedU32 127", {0x7F}, [](Writer& W) { W.EncodedU32(127); }, [](Reader& R) { return R.EncodedU32() == 127; }},
        {"EncodedU32 128", {0x80, 0x01}, [](Writer& W) { W.EncodedU32(128); },
         [](Reader& R) { return R.EncodedU32() == 128; }},
        {"EncodedU32 max", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, [](Writer& W) { W.EncodedU32(UINT32_MAX); },
         [](Reader& R) { return R.EncodedU32() == UINT32_MAX; }},
        {"STRING", {'a', 'b', 0}, [](Writer& W) { W.String("ab"); }, [](Reader& R) { return R.String() == "ab"; }},
        {"empty STRING", {0}, [](Writer& W) { W.String(""); }, [](Reader& R) { return R.String().empty(); }},
    };
    for (const auto& C : Cases) {
        // The loop body is shared by all cases, so the trace puts the case name on every failure
        // inside this iteration.
        SCOPED_TRACE(C.Name);
        Writer W;
        C.Write(W);
        EXPECT_EQ(W.Take(), C.Data);
        Reader R(C.Data);
        EXPECT_TRUE(C.ReadMatches(R));
        // AtEnd catches a read that returns the right value but consumes too many or too few
        // bytes, such as a width mistake in EncodedU32.
        EXPECT_TRUE(R.AtEnd());
    }
}

TEST(ByteIO, TruncatedReadsRaiseAtTheirOffset)
{
    // Each reader sits at file offset 100 and has 1 byte consumed; the read must fail at 101.
    const std::pair<const char*, std::function<void(Reader&)>> Cases[] = {
        {"UI16", [](Reader& R) { R.UI16(); }},
        {"UI32", [](Reader& R) { R.UI32(); }},
        {"UI32", [](Reader& R) { R.SI32(); }},
        {"FLOAT", [](Reader& R) { R.Float(); }},
        {"DOUBLE", [](Reader& R) { R.Double(); }},
        {"EncodedU32", [](Reader& R) { R.EncodedU32(); }},
        {"string", [](Reader& R) { R.String(); }},
        {"byte block", [](Reader& R) { R.Bytes(2); }},
        {"bit field", [](Reader& R) { R.UB(9); }},
    };
    // After the first UI8 only 0xFF remains, at file offset 101, and every case needs more than
    // that: two or more bytes for the fixed-size reads and Bytes(2), a zero terminator for the
    // string, a second byte for EncodedU32 because 0xFF has its continuation bit set, and 9 bits
    // for UB(9) where only 8 are left.
    const Bytes Data = {0x00, 0xFF};
    for (const auto& [Name, Read] : Cases) {
        SCOPED_TRACE(Name);
        // The second and third arguments are the file offset of Data's first byte and a context
        // name; errors report that base plus the position reached and put the context into the
        // reason.
        Reader R(Data, 100, "tag Test");
        R.UI8();
        const SwfError E = Raised([&] { Read(R); });
        // The reported offset is where the failing read began, 101, for every kind of read
        // including the bit field.
        EXPECT_EQ(E.Offset(), 101u);
        // The reason must mention the case's name and the reader's context, so the message alone
        // tells which read in which tag failed.
        EXPECT_NE(E.Reason().find(Name), std::string::npos) << E.what();
        EXPECT_NE(E.Reason().find("tag Test"), std::string::npos) << E.what();
    }
    const Bytes None;  // no bytes at all, at no address
    Reader Empty(None, 100, "tag Test");
    // With nothing consumed, the failure is reported at the base offset itself, 100.
    EXPECT_EQ(Raised([&] { Empty.String(); }).Offset(), 100u);
}

TEST(ByteIO, BitFieldsReadMostSignificantFirstAndSignExtend)
{
    // Bit layout: 1, then 110, then a zero-width field, then 0111 from the first byte and the top
    // 1 of the second. The aligning UI8 skips the rest of the second byte and reads 0x42; the four
    // 0xFF bytes form the 32-bit field.
    const Bytes Data = {0b1110'0111, 0b1000'0000, 0x42, 0xFF, 0xFF, 0xFF, 0xFF};
    Reader R(Data);
    EXPECT_EQ(R.UB(1), 1u);
    EXPECT_EQ(R.SB(3), -2);  // 110
    // A zero-width field consumes nothing and yields 0, leaving the bit position where it was for
    // the next field.
    EXPECT_EQ(R.UB(0), 0u);
    EXPECT_EQ(R.SB(5), 15);  // 0111 1, across the byte boundary
    EXPECT_EQ(R.UI8(), 0x42) << "a byte read aligns first";
    // A signed field of the full 32 bits sign-extends four 0xFF bytes to -1.
    EXPECT_EQ(R.SB(32), -1);
    // The 32-bit field started on a byte boundary and ends on one, so no bits remain.
    EXPECT_TRUE(R.AtEnd());
}

TEST(ByteIO, SubReaderBoundsBitsAndReportsFileOffsets)
{
    const Bytes Data = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    Reader Parent(Data, 50, "file");
    Parent.UI8();
    // Sub takes the next 2 bytes, 0xBB and 0xCC, as a child reader whose offsets continue from the
    // parent's position 51 and whose errors name the given context.
    Reader Body = Parent.Sub(2, "tag DefineShape");
    EXPECT_EQ(Body.Offset(), 51u);
    EXPECT_EQ(Parent.Offset(), 53u) << "the parent skips the body";
    // 12 bits span all of 0xBB and the high half of 0xCC: 0xBBC.
    EXPECT_EQ(Body.UB(12), 0xBBCu);
    const SwfError E = Raised([&] { Body.UB(5); });  // 4 bits left, the parent has more
    // The failing read starts in the byte at file offset 52, and the child refuses it although the
    // parent still holds 0xDD and 0xEE beyond the child's bound.
    EXPECT_EQ(E.Offset(), 52u);
    EXPECT_NE(E.Reason().find("4 bits left"), std::string::npos) << E.what();

    // Only 0xDD and 0xEE remain in the parent, so a declared length of 3 must fail; the message
    // gives the parent's position, the declared size, the bytes left and the parent's context.
    const SwfError Past = Raised([&] { Parent.Sub(3, "tag DefineShape"); });
    EXPECT_STREQ(Past.what(), "offset 53: tag DefineShape runs past its parent (declares 3 bytes, 2 left in file)");
    EXPECT_EQ(Parent.Offset(), 53u) << "a failed Sub consumes nothing";
}

TEST(ByteIO, MinimumBitCounts)
{
    // Signed widths count the sign bit: 1 needs 01, two bits, while -1 fits in a single 1 bit; 3
    // is 011 and -4 is 100, both three bits; 4 and -5 need four. Zero needs no bits at all.
    const std::pair<int32_t, unsigned> Signed[] = {
        {0, 0}, {1, 2}, {-1, 1}, {3, 3}, {-4, 3}, {4, 4}, {-5, 4}, {INT32_MAX, 32}, {INT32_MIN, 32}};
    for (const auto& [V, N] : Signed) {
        EXPECT_EQ(SignedBits(V), N) << V;
        // The zero-bit case has no narrower width to try, so only values with N above 0 check that
        // N - 1 bits are refused.
        if (N > 0) {
            EXPECT_THROW(Writer().SB(N - 1, V), SwfError) << "one bit fewer must not fit " << V;
        }
        // Writing in exactly N bits and reading the same width back must return the value, which
        // checks sign extension at each boundary.
        Writer W;
        W.SB(N, V);  // fits exactly
        Reader R(W.Data());
        EXPECT_EQ(R.SB(N), V);
    }
    // Unsigned widths have no sign bit: 255 fits in 8, 256 needs 9 and 0 needs none.
    const std::pair<uint32_t, unsigned> Unsigned[] = {{0, 0}, {1, 1}, {255, 8}, {256, 9}, {UINT32_MAX, 32}};
    for (const auto& [V, N] : Unsigned)
        EXPECT_EQ(UnsignedBits(V), N) << V;
    // The list form returns the widest member: 3 needs 3 bits, -9 is 10111 in 5, and 0 needs none,
    // so 5.
    EXPECT_EQ(SignedBits({3, -9, 0}), 5u);
}

TEST(ByteIO, WriterPacksBitsAndRejectsValuesThatDoNotFit)
{
    // These writes repeat the reader test's first fields, so the expected bytes match its first
    // two: 1, 110 and 01111 give 1110 0111 and a single 1 bit in the next byte.
    Writer W;
    W.UB(1, 1);
    W.SB(3, -2);
    W.UB(5, 0b01111);
    W.UI8(0x42);  // flushes the partial byte with zero bits
    // Two bits 11 after the byte-aligned 0x42 start a fresh byte, and Flush pads it to 1100 0000.
    W.UB(2, 3);
    W.Flush();
    EXPECT_EQ(W.Data(), (Bytes{0b1110'0111, 0b1000'0000, 0x42, 0b1100'0000}));

    // 256 needs 9 bits; the error offset 4 is the count of bytes already written, where the field
    // would have gone, and the reason names the field as UB[8].
    const SwfError E = Raised([&] { W.UB(8, 256); });
    EXPECT_EQ(E.Offset(), 4u);
    EXPECT_NE(E.Reason().find("UB[8]"), std::string::npos);
    // A 3-bit signed field holds -4 to 3, so 4 is refused; a 33-bit field is wider than the 32-bit
    // values the writer takes; a string with an inner NUL could not be read back as one STRING.
    EXPECT_THROW(W.SB(3, 4), SwfError);
    EXPECT_THROW(W.UB(33, 0), SwfError);
    EXPECT_THROW(W.String(std::string("a\0b", 3)), SwfError);
    // PatchUI32 overwrites four existing bytes in little-endian order without growing the data, so
    // byte 0 gets 0x04.
    W.PatchUI32(0, 0x01020304);
    EXPECT_EQ(W.Data()[0], 0x04);
    // At position 1 the four bytes would reach index 4, one past the 4 bytes held.
    EXPECT_THROW(W.PatchUI32(1, 0), SwfError) << "patch must stay inside the data";
    W.PatchUI16(2, 0xA1B2);
    // Still four bytes: the refused UB, SB and String calls above added nothing, and the patches
    // replaced bytes in place.
    EXPECT_EQ(W.Data(), (Bytes{0x04, 0x03, 0xB2, 0xA1}));
    EXPECT_THROW(W.PatchUI16(3, 0), SwfError);
}

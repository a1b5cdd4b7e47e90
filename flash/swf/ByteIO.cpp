/*
 * Implements the bounds-checked little-endian Reader, the matching Writer and the helpers that
 * size SB and UB fields. The Reader keeps a byte position plus a bit position inside the current
 * byte. Every byte-aligned read first drops a partly read byte, so bit fields are read in one run
 * and then left behind. The Writer appends to a growing vector: it starts a fresh zero byte for
 * bit fields when aligned and closes the partial byte before any byte write. Both sides throw
 * SwfError, the Reader with its file offset and the Writer with its output size.
 */
#include "ByteIO.h"

#include <bit>
#include <cstring>

namespace swf {

// The message joins offset and reason, as in "offset 12: ...", while Offset() and Reason() keep
// the two parts apart.
SwfError::SwfError(size_t Offset, const std::string& Reason)
    : std::runtime_error("offset " + std::to_string(Offset) + ": " + Reason), FOffset(Offset), FReason(Reason)
{
}

// Width of the value as UB: 5 needs 3 bits, 0 needs none.
unsigned UnsignedBits(uint32_t Value) { return static_cast<unsigned>(std::bit_width(Value)); }

unsigned SignedBits(int32_t Value)
{
    // Magnitude bits of V or ~V, plus the sign bit; 0 needs none.
    if (Value == 0)
        return 0;
    // For negative values ~V has as many significant bits as the magnitude part. For -4, ~(-4) = 3
    // needs 2 bits, and the sign bit makes 3; SB[3] holds -4 to 3.
    const uint32_t M = Value < 0 ? ~static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
    return static_cast<unsigned>(std::bit_width(M)) + 1;
}

unsigned SignedBits(std::initializer_list<int32_t> Values)
{
    // The widest value decides; an empty list gives 0.
    unsigned N = 0;
    for (int32_t V : Values)
        N = std::max(N, SignedBits(V));
    return N;
}

// ---- Reader ----

Reader::Reader(std::span<const uint8_t> Data, size_t Base, std::string Context)
    : FData(Data), FBase(Base), FContext(std::move(Context))
{
}

void Reader::Fail(const std::string& Reason) const { throw SwfError(Offset(), Reason); }

void Reader::Need(size_t Count, const char* What)
{
    // Aligning first makes both the count check and the read that follows start at a whole byte.
    Align();
    if (Count > Remaining())
        Fail(std::string(What) + " runs past the end of " + FContext + " (needs " + std::to_string(Count) +
             " bytes, " + std::to_string(Remaining()) + " left)");
}

uint8_t Reader::UI8()
{
    Need(1, "UI8");
    return FData[FPos++];
}

uint16_t Reader::UI16()
{
    Need(2, "UI16");
    const uint16_t V = static_cast<uint16_t>(FData[FPos] | FData[FPos + 1] << 8);
    FPos += 2;
    return V;
}

uint32_t Reader::UI32()
{
    Need(4, "UI32");
    uint32_t V = 0;
    // Builds from the last byte down, so FData[FPos] ends in the low 8 bits.
    for (int I = 3; I >= 0; --I)
        V = V << 8 | FData[FPos + I];
    FPos += 4;
    return V;
}

int16_t Reader::SI16() { return static_cast<int16_t>(UI16()); }
int32_t Reader::SI32() { return static_cast<int32_t>(UI32()); }
int32_t Reader::Fixed() { return SI32(); }
int16_t Reader::Fixed8() { return SI16(); }

float Reader::Float()
{
    Need(4, "FLOAT");
    return std::bit_cast<float>(UI32());
}

double Reader::Double()
{
    Need(8, "DOUBLE");
    // The high word comes first even though each word is little-endian. Need(8) runs before either
    // word is read, so a short buffer fails naming DOUBLE.
    const uint64_t Hi = UI32();
    const uint64_t Lo = UI32();
    return std::bit_cast<double>(Hi << 32 | Lo);
}

uint32_t Reader::EncodedU32()
{
    Align();
    // An error reports where the value started, not where the bytes ran out.
    const size_t Start = Offset();
    uint32_t V = 0;
    // Reads at most five bytes, seven bits each from the low end. A fifth byte ends the value
    // whatever its high bit, and only its low four bits fall inside 32 bits. Example: bytes AC 02
    // give 0x2C | 2 << 7 = 300.
    for (unsigned I = 0; I < 5; ++I) {
        if (AtEnd())
            throw SwfError(Start, "EncodedU32 runs past the end of " + FContext);
        const uint8_t B = FData[FPos++];
        V |= static_cast<uint32_t>(B & 0x7F) << (7 * I);
        if (!(B & 0x80))
            break;
    }
    return V;
}

std::string Reader::String()
{
    Align();
    const uint8_t* Begin = FData.data() + FPos;
    const void* Z = Remaining() ? std::memchr(Begin, 0, Remaining()) : nullptr;  // no data may have no address
    if (!Z)
        Fail("string has no terminator before the end of " + FContext);
    std::string S(reinterpret_cast<const char*>(Begin), static_cast<const uint8_t*>(Z) - Begin);
    // Advances past the terminator as well as the text.
    FPos += S.size() + 1;
    return S;
}

std::span<const uint8_t> Reader::Bytes(size_t Count)
{
    Need(Count, "byte block");
    auto S = FData.subspan(FPos, Count);
    FPos += Count;
    return S;
}

std::span<const uint8_t> Reader::Rest()
{
    Align();
    return Bytes(Remaining());
}

// Goes through Bytes for the same bounds check.
void Reader::Skip(size_t Count) { Bytes(Count); }

Reader Reader::Sub(size_t Length, const std::string& What)
{
    Align();
    if (Length > Remaining())
        Fail(What + " runs past its parent (declares " + std::to_string(Length) + " bytes, " +
             std::to_string(Remaining()) + " left in " + FContext + ")");
    // The child's base is this reader's current file offset, so the child's errors name file
    // offsets and its context is What.
    Reader R(FData.subspan(FPos, Length), Offset(), What);
    FPos += Length;
    return R;
}

uint32_t Reader::UB(unsigned Count)
{
    if (Count > 32)
        Fail("bit field of " + std::to_string(Count) + " bits is wider than 32");
    // Whole bytes left, plus the untaken bits of the current byte.
    const size_t BitsLeft = (FData.size() - FPos) * 8 - FBitPos;
    if (Count > BitsLeft)
        Fail("bit field of " + std::to_string(Count) + " bits runs past the end of " + FContext + " (" +
             std::to_string(BitsLeft) + " bits left)");
    uint64_t V = 0;
    unsigned N = Count;
    // Each pass takes at most the rest of the current byte, from its high end. Example: with
    // FBitPos 3 and Count 7, the first pass takes this byte's low 5 bits and the second takes the
    // next byte's top 2, leaving FBitPos at 2.
    while (N > 0) {
        const unsigned Avail = 8 - FBitPos;
        const unsigned Take = std::min(Avail, N);
        const unsigned Bits = (FData[FPos] >> (Avail - Take)) & ((1u << Take) - 1);
        V = V << Take | Bits;
        N -= Take;
        FBitPos += Take;
        if (FBitPos == 8) {
            FBitPos = 0;
            ++FPos;
        }
    }
    return static_cast<uint32_t>(V);
}

int32_t Reader::SB(unsigned Count)
{
    const uint32_t U = UB(Count);
    // A 0-bit field is 0, and a 32-bit field is already the full two's-complement value, so
    // neither needs sign extension.
    if (Count == 0 || Count == 32)
        return static_cast<int32_t>(U);
    const uint32_t Sign = 1u << (Count - 1);
    // Sign-extends by flipping and then subtracting the sign bit. Count 4 with U = 14 (1110) gives
    // (14 ^ 8) - 8 = -2.
    return static_cast<int32_t>((U ^ Sign) - Sign);
}

int32_t Reader::FB(unsigned Count) { return SB(Count); }

void Reader::Align()
{
    // Only a partly read byte is skipped; an aligned reader stays put.
    if (FBitPos) {
        FBitPos = 0;
        ++FPos;
    }
}

// ---- Writer ----

std::vector<uint8_t> Writer::Take()
{
    // Closes any partial bit byte before handing over the buffer.
    Flush();
    FBitPos = 0;
    return std::move(FData);
}

void Writer::UI8(uint8_t V)
{
    // Every byte write first closes an open bit byte, whose unused low bits stay zero.
    Flush();
    FData.push_back(V);
}

void Writer::UI16(uint16_t V)
{
    UI8(static_cast<uint8_t>(V));
    UI8(static_cast<uint8_t>(V >> 8));
}

void Writer::UI32(uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        UI8(static_cast<uint8_t>(V >> (8 * I)));
}

void Writer::Float(float V) { UI32(std::bit_cast<uint32_t>(V)); }

void Writer::Double(double V)
{
    const uint64_t U = std::bit_cast<uint64_t>(V);
    UI32(static_cast<uint32_t>(U >> 32));
    UI32(static_cast<uint32_t>(U));
}

void Writer::EncodedU32(uint32_t V)
{
    // Seven bits per byte from the low end, with the high bit set while more bytes follow. 300
    // writes AC 02, and 0 writes a single 00.
    do {
        const uint8_t B = V & 0x7F;
        V >>= 7;
        UI8(V ? B | 0x80 : B);
    } while (V);
}

void Writer::String(std::string_view S)
{
    // A zero byte inside S would end the string early when Reader::String reads it back, so S is
    // refused.
    if (S.find('\0') != std::string_view::npos)
        throw SwfError(Size(), "string holds a zero byte");
    Bytes({reinterpret_cast<const uint8_t*>(S.data()), S.size()});
    UI8(0);
}

void Writer::Bytes(std::span<const uint8_t> B)
{
    Flush();
    FData.insert(FData.end(), B.begin(), B.end());
}

void Writer::PatchUI16(size_t At, uint16_t V)
{
    // At is checked against the size first, so that FData.size() - At cannot wrap.
    if (At > FData.size() || FData.size() - At < 2)
        throw SwfError(At, "UI16 patch lies outside the written data");
    FData[At] = static_cast<uint8_t>(V);
    FData[At + 1] = static_cast<uint8_t>(V >> 8);
}

void Writer::PatchUI32(size_t At, uint32_t V)
{
    if (At > FData.size() || FData.size() - At < 4)
        throw SwfError(At, "UI32 patch lies outside the written data");
    for (int I = 0; I < 4; ++I)
        FData[At + I] = static_cast<uint8_t>(V >> (8 * I));
}

void Writer::UB(unsigned Count, uint32_t V)
{
    // The Count < 32 guard avoids shifting a 32-bit value by 32. Any set bit at or above Count
    // means the value does not fit.
    if (Count > 32 || (Count < 32 && V >> Count))
        throw SwfError(Size(), "value " + std::to_string(V) + " does not fit UB[" + std::to_string(Count) + "]");
    // Bits go most significant first. A zero byte is appended whenever the cursor is aligned, and
    // each set bit is ORed in from that byte's high end.
    for (unsigned I = Count; I-- > 0;) {
        if (FBitPos == 0)
            FData.push_back(0);
        if (V >> I & 1)
            FData.back() |= static_cast<uint8_t>(0x80 >> FBitPos);
        // Wraps to 0 after the eighth bit, so the next bit starts a new byte.
        FBitPos = (FBitPos + 1) & 7;
    }
}

void Writer::SB(unsigned Count, int32_t V)
{
    // SignedBits counts the sign bit, so -1 fits SB[1] while 1 needs SB[2].
    if (Count > 32 || SignedBits(V) > Count)
        throw SwfError(Size(), "value " + std::to_string(V) + " does not fit SB[" + std::to_string(Count) + "]");
    const uint32_t U = static_cast<uint32_t>(V);
    // Masks off the sign-extension bits above Count so that UB's range check passes; -2 in SB[4]
    // is written as 14.
    UB(Count, Count == 32 ? U : U & ((1u << Count) - 1));
}

// Only the cursor is reset. The unused bits of the partial byte are already zero, because UB
// starts every byte at 0.
void Writer::Flush() { FBitPos = 0; }

unsigned ChooseBits(Writer& W, int Stored, unsigned Minimum, unsigned Max, const char* What)
{
    if (Minimum > Max)
        throw SwfError(W.Size(), std::string(What) + " values need " + std::to_string(Minimum) +
                                     " bits, more than the field allows (" + std::to_string(Max) + ")");
    // A stored width is kept only when it lies in [Minimum, Max]; -1 or a narrower width falls
    // back to Minimum. Example: with Minimum 5 and Max 31, Stored 7 gives 7 and Stored 3 gives 5.
    if (Stored >= static_cast<int>(Minimum) && Stored <= static_cast<int>(Max))
        return static_cast<unsigned>(Stored);
    return Minimum;
}

}  // namespace swf

// The Windows streams: a framework stream as a COM IStream, and resources read as streams.
#include <gtest/gtest.h>

#include <windows.h>

#include <objidl.h>
#include <wrl/client.h>

#include <cstring>
#include <vector>

#include "AxCtrls.h"
#include "ResourceStream.h"
#include "StreamHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

// Counts its deletion, so ownership can be checked.
class TCountedStream : public TMemoryStream {
public:
    // Keeps a reference to the counter, which must outlive this stream.
    explicit TCountedStream(int& Deleted) : FDeleted(Deleted) {}
    ~TCountedStream() override { ++FDeleted; }

private:
    int& FDeleted;
};

// A stream whose reads and writes fail with an exception.
class TBrokenStream : public TMemoryStream {
public:
    // Read and Write throw, so the adapter's conversion of exceptions into failure results can be
    // checked.
    int32_t Read(void*, int32_t) override { throw EReadError(); }
    int32_t Write(const void*, int32_t) override { throw EWriteError(); }
};

LARGE_INTEGER Li(int64_t V)
{
    LARGE_INTEGER R;
    R.QuadPart = V;
    return R;
}
ULARGE_INTEGER Uli(uint64_t V)
{
    ULARGE_INTEGER R;
    R.QuadPart = V;
    return R;
}

std::vector<uint8_t> FileBytes(const char* Path)
{
    TMemoryStream S;
    S.LoadFromFile(Path);
    return Contents(S);
}

}  // namespace

TEST(StreamAdapter, ReadWriteSeekStatThroughTheVtable)
{
    TMemoryStream Memory;
    Fill(Memory, {1, 2, 3, 4, 5, 6});
    Memory.SetPosition(2);
    // The adapter reads and writes Memory itself, so the position set above is where reads begin.
    ComPtr<IStream> Stream = new TStreamAdapter(&Memory);
    ComPtr<ISequentialStream> Sequential;
    ASSERT_EQ(Stream.As(&Sequential), S_OK);
    ComPtr<IPersistStream> NotThere;
    EXPECT_EQ(Stream.As(&NotThere), E_NOINTERFACE);

    // Reads start at the stream's own position; at the end fewer bytes come, with S_OK.
    uint8_t Buffer[8] = {};
    // Preset to a value the read never gives, so an untouched count would show.
    ULONG Done = 99;
    EXPECT_EQ(Sequential->Read(Buffer, 3, &Done), S_OK);
    EXPECT_EQ(Done, 3u);
    EXPECT_EQ(Buffer[0], 3);
    EXPECT_EQ(Buffer[2], 5);
    // Only byte 6 is left after position 5, so one byte comes back and the call still succeeds.
    EXPECT_EQ(Stream->Read(Buffer, 8, &Done), S_OK);
    EXPECT_EQ(Done, 1u);
    EXPECT_EQ(Buffer[0], 6);

    ULARGE_INTEGER Pos;
    // From the end of 6 bytes, -2 gives 4; from there, -1 gives 3.
    EXPECT_EQ(Stream->Seek(Li(-2), STREAM_SEEK_END, &Pos), S_OK);
    EXPECT_EQ(Pos.QuadPart, 4u);
    EXPECT_EQ(Stream->Seek(Li(-1), STREAM_SEEK_CUR, &Pos), S_OK);
    EXPECT_EQ(Pos.QuadPart, 3u);
    EXPECT_EQ(Stream->Seek(Li(-10), STREAM_SEEK_SET, &Pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Memory.Position(), 3) << "a refused seek leaves the position";
    // 7 is not a STREAM_SEEK origin, so the seek is refused.
    EXPECT_EQ(Stream->Seek(Li(0), 7, &Pos), STG_E_INVALIDFUNCTION);

    const uint8_t More[] = {0xA, 0xB, 0xC, 0xD, 0xE};
    // Writing at position 3 overwrites 4, 5, 6 and extends the stream to 8 bytes.
    EXPECT_EQ(Stream->Write(More, 5, &Done), S_OK);
    EXPECT_EQ(Done, 5u);
    EXPECT_EQ(Contents(Memory), (std::vector<uint8_t>{1, 2, 3, 0xA, 0xB, 0xC, 0xD, 0xE}));

    STATSTG Info;
    EXPECT_EQ(Stream->Stat(&Info, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(Info.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(Info.cbSize.QuadPart, 8u);
    EXPECT_EQ(Info.pwcsName, nullptr);

    EXPECT_EQ(Stream->SetSize(Uli(4)), S_OK);
    EXPECT_EQ(Memory.Size(), 4);
    // Growing the stream fills the new bytes with zeros, as the last byte shows.
    EXPECT_EQ(Stream->SetSize(Uli(12)), S_OK);
    EXPECT_EQ(Memory.Size(), 12);
    EXPECT_EQ(Memory.Memory()[11], 0);

    EXPECT_EQ(Stream->Read(nullptr, 1, &Done), STG_E_INVALIDPOINTER);
    ComPtr<IStream> Copy;
    EXPECT_EQ(Stream->Clone(&Copy), E_NOTIMPL);
    EXPECT_EQ(Copy, nullptr);
    EXPECT_EQ(Stream->Commit(STGC_DEFAULT), S_OK);
}

TEST(StreamAdapter, CopyToAnotherIStream)
{
    TMemoryStream Source, Target;
    Fill(Source, {9, 8, 7, 6, 5, 4, 3});
    Source.SetPosition(1);
    ComPtr<IStream> From = new TStreamAdapter(&Source);
    ComPtr<IStream> To = new TStreamAdapter(&Target);
    ULARGE_INTEGER Read, Written;
    // Copying starts at the source's position 1, so the first four bytes copied are 8, 7, 6, 5.
    EXPECT_EQ(From->CopyTo(To.Get(), Uli(4), &Read, &Written), S_OK);
    EXPECT_EQ(Read.QuadPart, 4u);
    EXPECT_EQ(Written.QuadPart, 4u);
    EXPECT_EQ(Contents(Target), (std::vector<uint8_t>{8, 7, 6, 5}));
    // The second copy continues where the first stopped; only 4 and 3 remain, and they are
    // appended after the bytes already written.
    EXPECT_EQ(From->CopyTo(To.Get(), Uli(100), &Read, &Written), S_OK);
    EXPECT_EQ(Read.QuadPart, 2u) << "up to the end of the source";
    EXPECT_EQ(Contents(Target), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3}));

    // Large copies go in blocks and arrive whole.
    std::vector<uint8_t> Big(200000);
    for (size_t I = 0; I < Big.size(); ++I)
        Big[I] = static_cast<uint8_t>(I * 31 + I / 256);
    Fill(Source, Big);
    Target.Clear();
    EXPECT_EQ(From->CopyTo(To.Get(), Uli(Big.size()), &Read, &Written), S_OK);
    EXPECT_EQ(Contents(Target), Big);
}

TEST(StreamAdapter, OwnershipAndFailingStreams)
{
    int Deleted = 0;
    {
        auto* Owned = new TCountedStream(Deleted);
        ComPtr<IStream> Stream = new TStreamAdapter(Owned, soOwned);
        // Second keeps the adapter alive after Stream lets go of its reference.
        ComPtr<IStream> Second = Stream;
        Stream.Reset();
        EXPECT_EQ(Deleted, 0) << "alive while referenced";
    }
    EXPECT_EQ(Deleted, 1) << "soOwned deletes the stream with the adapter";
    {
        // Kept lives on the stack, so its destructor at the end of this scope is the only deletion
        // counted.
        TCountedStream Kept(Deleted);
        ComPtr<IStream> Stream = new TStreamAdapter(&Kept, soReference);
    }
    EXPECT_EQ(Deleted, 2) << "soReference: the stream was deleted by its owner only";

    // Exceptions of the stream become failure results, never cross the interface.
    TBrokenStream Broken;
    ComPtr<IStream> Stream = new TStreamAdapter(&Broken);
    uint8_t Buffer[4];
    // Preset to 7, so the failing read must set the count to 0.
    ULONG Done = 7;
    EXPECT_EQ(Stream->Read(Buffer, 4, &Done), STG_E_READFAULT);
    EXPECT_EQ(Done, 0u);
    EXPECT_EQ(Stream->Write(Buffer, 4, &Done), STG_E_WRITEFAULT);
}

TEST(ResourceStream, ReadsTheModulesResourceInPlace)
{
    // The built-in movie, linked into this test by its .rc, reads back as the file's bytes.
    TResourceStream Movie(GetModuleHandleW(nullptr), "ovixosd");
    const std::vector<uint8_t> Expected = FileBytes(TARNEL_MOVIE);
    ASSERT_EQ(Movie.Size(), static_cast<int64_t>(Expected.size()));
    EXPECT_EQ(Movie.Position(), 0);
    EXPECT_EQ(std::memcmp(Movie.Memory(), Expected.data(), Expected.size()), 0);
    uint8_t Signature[3];
    Movie.ReadBuffer(Signature, 3);
    EXPECT_EQ(std::memcmp(Signature, "CWS", 3), 0);
    // Seek returns the new position, one byte before the end.
    EXPECT_EQ(Movie.Seek(-1, TSeekOrigin::soEnd), Movie.Size() - 1);

    // Names are looked up without regard to case; custom types by name.
    TResourceStream Upper(GetModuleHandleW(nullptr), "OVIXOSD");
    EXPECT_EQ(Upper.Size(), Movie.Size());
    // A resource of a custom type named by a string; only its first 13 bytes are compared.
    TResourceStream Payload(GetModuleHandleW(nullptr), "sFileName0", L"sType");
    std::vector<uint8_t> Bytes(static_cast<size_t>(Payload.Size()));
    Payload.ReadBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.begin() + 13), "payload bytes");

    // Read-only.
    EXPECT_THROW(Movie.Write("x", 1), EStreamError);
    EXPECT_THROW(Movie.SetSize(3), EStreamError);
}

TEST(ResourceStream, MissingResourceNamesIt)
{
    try {
        TResourceStream Missing(GetModuleHandleW(nullptr), "nosuchmovie");
        FAIL() << "a missing resource opened";
    } catch (const EResNotFound& E) {
        // The message names the resource that was looked for.
        EXPECT_STREQ(E.what(), "Resource nosuchmovie not found");
    }
    // The name exists but under another type, so it is not found.
    EXPECT_THROW(TResourceStream(GetModuleHandleW(nullptr), "ovixosd", L"sType"), EResNotFound);
}

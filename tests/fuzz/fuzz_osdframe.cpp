// libFuzzer target: the OSD frame's steps on arbitrary bytes. The first byte places the capture
// origin; the rest is read as an 8-bit BMP file image (ExtractPixels, a capture into a loaded
// frame) and as an OSD bitmap (a load).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "OSDFrame.h"

namespace {

constexpr int32_t FrameW = 16, FrameH = 12;

// A frame loaded with pixels of (x * 3 + y) % 100, meshed.
void LoadPattern(TOSDFrame& Frame)
{
    std::vector<uint8_t> B(OSDPixelOffset + FrameW * FrameH);
    const uint32_t Total = uint32_t(B.size());
    const uint8_t Header[8] = {OSDBitmapType, uint8_t(Total >> 16), uint8_t(Total >> 8), uint8_t(Total),
                               0, FrameW, 0, FrameH};
    std::memcpy(B.data(), Header, 8);
    for (int y = 0; y < FrameH; ++y)
        for (int x = 0; x < FrameW; ++x)
            B[OSDPixelOffset + y * FrameW + x] = uint8_t((x * 3 + y) % 100);
    TMemoryStream S;
    S.WriteBuffer(B.data(), int32_t(B.size()));
    Frame.Load(S, TOSDFrame::ReadHeader(S));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const int32_t Left = Data[0] & 0x0F, Top = Data[0] >> 4;
    TMemoryStream Source;
    if (Size > 1)
        Source.WriteBuffer(Data + 1, static_cast<int32_t>(Size - 1));

    // ExtractPixels: all W x H indices, none of them 255, or an error and nothing.
    TMemoryStream Pixels;
    int32_t W = -1, H = -1;
    bool Indexed = false;
    try {
        ExtractPixels(Source, Pixels);
        const TBmpInfoHeader Info = ReadBmpHeaders(Source);
        W = Info.Width, H = Info.Height;
        Indexed = Info.BitCount == 7 || Info.BitCount == 8;
        if (uint64_t(Pixels.Size()) != uint64_t(W) * uint64_t(H))
            __builtin_trap();
        for (int64_t i = 0; i < Pixels.Size(); ++i)
            if (Pixels.Memory()[i] == 255)
                __builtin_trap();
    } catch (const Exception&) {
        if (Pixels.Size() != 0)
            __builtin_trap();
    }

    // A capture of an indexed picture changes the palette and the clipped rectangle from the
    // origin only; what it writes there is the picture's index, 127 on the checkerboard.
    TOSDFrame Frame(FrameW, FrameH, Left, Top);
    LoadPattern(Frame);
    const std::vector<uint8_t> Before(Frame.Block(), Frame.Block() + Frame.Size());
    bool Captured = false;
    try {
        Frame.Capture(Source);
        Captured = true;
    } catch (const Exception&) {
    }
    if (std::memcmp(Frame.Block(), Before.data(), OSDHeaderSize) != 0)
        __builtin_trap();
    for (int32_t y = 0; y < FrameH; ++y)
        for (int32_t x = 0; x < FrameW; ++x) {
            const int32_t c = x - Left, r = y - Top;
            const uint8_t Got = Frame.Pixels()[y * FrameW + x], Old = Before[OSDPixelOffset + y * FrameW + x];
            const bool Inside = Captured && Indexed && c >= 0 && r >= 0 && c < W && r < H;
            if (!Inside && Got != Old)
                __builtin_trap();
            if (Inside && (c + r) % 2 == 0 && Got != OSDTransparentIndex)
                __builtin_trap();
            if (Inside && Got != Pixels.Memory()[size_t(r) * size_t(W) + size_t(c)] && (c + r) % 2 != 0)
                __builtin_trap();
        }

    // A load: the whole bitmap as the frame and its meshed copy, or an error and no change.
    TOSDFrame Loaded(FrameW, FrameH, Left, Top);
    LoadPattern(Loaded);
    const std::vector<uint8_t> Kept(Loaded.Block(), Loaded.Block() + Loaded.Size());
    try {
        const TOSDHeader Header = TOSDFrame::ReadHeader(Source);
        if (Header.TotalLength == 0)
            return 0;
        const auto Work = Loaded.Load(Source, Header);
        if (Loaded.Size() != Header.TotalLength ||
            std::memcmp(Work.get(), Loaded.Block(), size_t(Header.TotalLength)) != 0)
            __builtin_trap();
        for (int32_t y = 0; y < FrameH; ++y)
            for (int32_t x = (y & 1); x < FrameW; x += 2)
                if (Loaded.Pixels()[y * FrameW + x] != OSDTransparentIndex)
                    __builtin_trap();
    } catch (const Exception&) {
        if (Loaded.Size() != int32_t(Kept.size()) || std::memcmp(Loaded.Block(), Kept.data(), Kept.size()) != 0)
            __builtin_trap();
    }
    return 0;
}

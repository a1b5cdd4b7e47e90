// libFuzzer target: the control's saved-state reader (IPersistStreamInit::Load) on any bytes.
// What it accepts must write back and read again to the same state.
#include <cstdint>
#include <cstdlib>

#include "SavedState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        const flashocx::SavedState S = flashocx::DecodeState(Data, Size);
        const std::vector<uint8_t> Bytes = flashocx::EncodeState(S.Properties, S.Movie);
        const flashocx::SavedState T = flashocx::DecodeState(Bytes.data(), Bytes.size());
        if (!(T.Properties == S.Properties) || T.Movie != S.Movie)
            std::abort();
    } catch (const flashocx::StateError&) {
    }
    return 0;
}

#include "CardLink.h"

#include <memory>

TCardLink::TCardLink()
{
    // Room for every held block up front: keeping one never fails after the card took it.
    FHeld.reserve(HeldLimit);
}

TCardLink::~TCardLink() { Release(); }

void TCardLink::Connect()
{
    IRmRoot* Root = nullptr;
    if (FAILED(CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                                reinterpret_cast<void**>(&Root))) ||
        !Root)
        return;

    if (Stream) {
        Stream->Release();
        Stream = nullptr;
    }
    const HRESULT Found =
        Root->FindPin(RmPinIndex, RmPinKind, RmCategoryPinOsd, IID_IRmStream, reinterpret_cast<void**>(&Stream));
    Root->Release();
    if (FAILED(Found) || !Stream) {
        Stream = nullptr;
        return;
    }

    Stream->Init();

    if (FAILED(Stream->QueryInterface(IID_IRmControlNode, reinterpret_cast<void**>(&Control))) || !Control) {
        Control = nullptr;
        return;
    }
    if (FAILED(Stream->QueryInterface(IID_IRmMapMem, reinterpret_cast<void**>(&MapMem))) || !MapMem) {
        MapMem = nullptr;
        return;
    }

    // A read that fails leaves its value as set here: 446 below 9, and no 422 bit the card
    // did not report, so the set-up writes only the bits it needs itself.
    RmPropertyValue A = 0;
    RmPropertyValue B = 0;
    Control->GetProperty(RmProperty446, &A);
    Control->GetProperty(RmProperty422, &B);
    auto V = static_cast<uint32_t>(B);
    V = (V & ~0x40u) | 0x01u;
    if (static_cast<int32_t>(A) >= 9)
        V = (V | 0x80000000u) & ~0x20u;
    Control->SetProperty(RmProperty422, V);
}

bool TCardLink::Start()
{
    if (FStarted || !Stream)
        return false;
    Stream->Start();
    FStarted = true;
    return true;
}

void TCardLink::Stop()
{
    if (!FStarted)
        return;
    Stream->Stop();
    if (Control)
        Control->SetProperty(RmProperty825, 1);
    FStarted = false;
}

void TCardLink::Release()
{
    if (Stream)
        Stream->Release();
    if (Control)
        Control->Release();
    if (MapMem)
        MapMem->Release();
    Stream = nullptr;
    Control = nullptr;
    MapMem = nullptr;
    // The stream is stopped and released: the card holds none of the blocks any more.
    ReleaseHeld();
}

void TCardLink::ReleaseSignalled()
{
    for (size_t i = 0; i < FHeld.size();) {
        THeldBuffer& H = FHeld[i];
        if (WaitForSingleObject(H.Completion->Event, 0) == WAIT_OBJECT_0) {
            CloseHandle(H.Completion->Event);
            delete[] H.Block;
            delete H.Descriptor;
            delete H.Completion;
            FHeld.erase(FHeld.begin() + static_cast<ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void TCardLink::ReleaseHeld()
{
    for (THeldBuffer& H : FHeld) {
        CloseHandle(H.Completion->Event);
        delete[] H.Block;
        delete H.Descriptor;
        delete H.Completion;
    }
    FHeld.clear();
}

void TCardLink::Hold(uint8_t* Block)
{
    if (!FHeld.empty() && !FHeld.back().Block)
        FHeld.back().Block = Block;
    else
        delete[] Block;
}

bool TCardLink::Submit(const uint8_t* Buffer, int32_t Size, const RmOsdWindow* Window)
{
    bool Kept = false;
    // The descriptor and the completion record live on the heap: a card that has not signalled
    // may still write the completion record.
    std::unique_ptr<RmBufferDescriptor> Descriptor;
    std::unique_ptr<RmCompletion> Completion;
    try {
        ReleaseSignalled();
        Descriptor.reset(new RmBufferDescriptor(RmMakeDescriptor(Buffer, static_cast<ULONG>(Size))));
        Completion.reset(new RmCompletion{});
        Completion->Event = CreateEventA(nullptr, TRUE, FALSE, nullptr);

        // Nothing to hand over without a buffer or an event, and nothing more to a card that
        // has not given back HeldLimit earlier buffers.
        if (Stream && Buffer && Size > 0 && Completion->Event && FHeld.size() < HeldLimit) {
            Stream->SubmitBuffer(Descriptor.get(), Completion.get());
            if (WaitForSingleObject(Completion->Event, SubmitWait) != WAIT_OBJECT_0) {
                FHeld.push_back({nullptr, Descriptor.release(), Completion.release()});
                Kept = true;
            }
        }
        if (Control) {
            Control->SetProperty(RmPropertyOsdWindow, reinterpret_cast<RmPropertyValue>(Window));
            Control->SetProperty(RmProperty824, 1);
        }
    } catch (...) {
    }
    if (Completion && Completion->Event)
        CloseHandle(Completion->Event);
    return Kept;
}

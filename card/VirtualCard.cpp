// VirtualCard.dll: an in-process COM server that answers the decoder card's bridge like a card
// with one OSD pin. It records every bridge call and every submitted buffer (CardRecord), takes
// its faults and property values from the environment (CardConfig), and signals completion from
// a worker thread once it has copied the buffer.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CardConfig.h"
#include "CardRecord.h"
#include "ComObject.h"
#include "ComServer.h"
#include "RmBridge.h"
#include "VirtualCardRecord.h"

namespace card {

namespace {

// Set at process attach; the registration exports use it to find this DLL's path and to tell
// whether the registered server is this file.
HMODULE Module = nullptr;
// LiveObjects counts Root and Pin objects alive and ServerLocks counts LockServer calls;
// DllCanUnloadNow allows unloading only when both are 0.
std::atomic<LONG> LiveObjects{0};
std::atomic<LONG> ServerLocks{0};

// Largest buffer the card takes.
constexpr ULONG MaxSubmitBytes = 16u << 20;
// Longest category text logged.
constexpr size_t MaxCategory = 256;

std::string Format(const char* Pattern, ...)
{
    char Text[512];
    va_list Args;
    va_start(Args, Pattern);
    // Output longer than 511 characters is cut by vsnprintf, which still terminates it.
    std::vsnprintf(Text, sizeof Text, Pattern, Args);
    va_end(Args);
    return Text;
}

// True when all N bytes from P are committed, readable memory. A check made before reading
// memory the caller names, so that a bad address is refused instead of faulting the host.
bool Readable(const void* P, size_t N)
{
    if (!P)
        return false;
    uintptr_t At = reinterpret_cast<uintptr_t>(P);
    const uintptr_t End = At + N;
    // A range that wraps past the top of the address space is refused.
    if (End < At)
        return false;
    constexpr DWORD ReadAccess = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                 PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // VirtualQuery describes the run of pages that share one state from At onward. A buffer
    // spanning two allocations therefore takes two queries, and each must be committed, readable
    // and not a guard page.
    while (At < End) {
        MEMORY_BASIC_INFORMATION Info;
        if (VirtualQuery(reinterpret_cast<const void*>(At), &Info, sizeof Info) == 0)
            return false;
        if (Info.State != MEM_COMMIT || (Info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
            !(Info.Protect & ReadAccess))
            return false;
        const uintptr_t RegionEnd = reinterpret_cast<uintptr_t>(Info.BaseAddress) + Info.RegionSize;
        // A region that ends at or before At would keep the loop from advancing, so it is refused.
        if (RegionEnd <= At)
            return false;
        At = RegionEnd;
    }
    return true;
}

// The zero-terminated string at P for the log, control bytes as \xNN. False when it is not
// readable or longer than MaxCategory.
bool ReadCategory(const char* P, std::string& Text)
{
    Text.clear();
    for (size_t I = 0; I <= MaxCategory; ++I) {
        // Readability is checked at the first byte and again at each 4 KiB page boundary (mask
        // 0xFFF), instead of for every byte.
        if ((I == 0 || (reinterpret_cast<uintptr_t>(P + I) & 0xFFF) == 0) && !Readable(P + I, 1))
            return false;
        const unsigned char C = static_cast<unsigned char>(P[I]);
        if (C == 0)
            return true;
        // A tab becomes \x09 and a newline \x0A, so each category stays on one log line.
        if (C < 0x20 || C == 0x7F)
            Text += Format("\\x%02X", C);
        else
            Text += static_cast<char>(C);
    }
    Text += "...";
    return false;
}

// ---- Session: what one bridge object and its pins share -----------------------------------

class Session {
public:
    // Seeds the two configured properties so GetProperty answers them before any SetProperty; any
    // other number reads as E_INVALIDARG until it is set.
    explicit Session(const CardConfig& C) : Config(C)
    {
        Set(RmProperty446, C.Prop446);
        Set(RmProperty422, C.Prop422);
    }

    // Each session holds its own copy, so environment changes reach only bridge objects created
    // later.
    const CardConfig Config;

    void Store(ULONG Number, RmPropertyValue Value)
    {
        std::lock_guard<std::mutex> L(M);
        // Storing clears a fail setting: once written, a property configured as "fail" reads back
        // the written value.
        Values[Number] = {Value, false};
    }

    HRESULT Read(ULONG Number, RmPropertyValue& Value)
    {
        std::lock_guard<std::mutex> L(M);
        auto It = Values.find(Number);
        if (It == Values.end())
            return E_INVALIDARG;
        if (It->second.Fails)
            return E_FAIL;
        Value = It->second.Value;
        return S_OK;
    }

private:
    struct Slot {
        RmPropertyValue Value;
        bool Fails;
    };
    // Called only from the constructor, before the session is shared, so it takes no lock.
    void Set(ULONG Number, const PropertySetting& S) { Values[Number] = {S.Value, S.Fails}; }

    std::mutex M;
    std::map<ULONG, Slot> Values;
};

// ---- Signaller: signals completion events from a worker thread ----------------------------

class Signaller {
public:
    Signaller() = default;
    Signaller(const Signaller&) = delete;
    Signaller& operator=(const Signaller&) = delete;

    // Events still waiting are closed unsignalled: their stream is gone.
    ~Signaller()
    {
        {
            std::lock_guard<std::mutex> L(M);
            // Stopping is set under M, so Run sees it before it waits again or when notify_all
            // wakes it.
            Stopping = true;
        }
        Wake.notify_all();
        // The join waits for any SetEvent in progress, so no signal runs after the pin is gone.
        if (Worker.joinable())
            Worker.join();
        // Only the card's duplicated handles are closed here, never the caller's.
        for (const Pending& P : Queue)
            CloseHandle(P.Event);
    }

    // Signals Event (the card's own handle, closed afterwards) DelayMs from now.
    void Post(uint64_t Id, HANDLE Event, DWORD DelayMs)
    {
        std::unique_lock<std::mutex> L(M);
        // Pushed under M with one fixed delay per session, so due times never decrease and the
        // front is always the next one due.
        Queue.push_back({Id, Event, Clock::now() + std::chrono::milliseconds(DelayMs)});
        // The worker starts on the first Post and runs until the destructor.
        if (!Worker.joinable()) {
            try {
                Worker = std::thread(&Signaller::Run, this);
            } catch (...) {
                // No worker: signal at once rather than never.
                Queue.pop_back();
                L.unlock();
                // Signalled at once on the calling thread; the delay is ignored.
                Signal({Id, Event, {}});
                return;
            }
        }
        L.unlock();
        Wake.notify_one();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        uint64_t Id;
        HANDLE Event;
        Clock::time_point Due;
    };

    static void Signal(const Pending& P)
    {
        // Marked in the record before SetEvent, so a caller woken by the event already finds
        // Signalled set.
        Record::Instance().Signalled(P.Id);
        SetEvent(P.Event);
        CloseHandle(P.Event);
    }

    void Run()
    {
        std::unique_lock<std::mutex> L(M);
        while (!Stopping) {
            if (Queue.empty()) {
                Wake.wait(L);
                continue;
            }
            const Clock::time_point Due = Queue.front().Due;
            // wait_until may return early or spuriously; the loop reads the front and its due time
            // again each time.
            if (Clock::now() < Due) {
                Wake.wait_until(L, Due);
                continue;
            }
            const Pending P = Queue.front();
            Queue.pop_front();
            // M is released while signalling, so Post is not held up by the record's lock or by
            // SetEvent.
            L.unlock();
            Signal(P);
            L.lock();
        }
    }

    std::mutex M;
    std::condition_variable Wake;
    std::deque<Pending> Queue;
    bool Stopping = false;
    std::thread Worker;
};

// ---- The OSD pin: IRmStream, with IRmControlNode and IRmMapMem on the same object ----------

class Pin final : public com::Object<IRmStream> {
public:
    // Control and MapMem hold a pointer back to this pin; their QueryInterface, AddRef and Release
    // forward here, so all three interfaces share one reference count.
    explicit Pin(std::shared_ptr<Session> S) : Sess(std::move(S)), Control(this), MapMem(this) { ++LiveObjects; }
    ~Pin() override { --LiveObjects; }

    // IRmBridge
    HRESULT STDMETHODCALLTYPE Start() override { return Note("Start", S_OK); }
    // Each reserved slot records its name and returns E_NOTIMPL, so a call through any of them
    // shows up in the record.
    HRESULT STDMETHODCALLTYPE BridgeSlot4() override { return Note("Reserved IRmBridge 4", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE Stop() override { return Note("Stop", S_OK); }
    HRESULT STDMETHODCALLTYPE Init() override { return Note("Init", S_OK); }
    HRESULT STDMETHODCALLTYPE BridgeSlot7() override { return Note("Reserved IRmBridge 7", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE BridgeSlot8() override { return Note("Reserved IRmBridge 8", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE BridgeSlot9() override { return Note("Reserved IRmBridge 9", E_NOTIMPL); }

    // IRmStream
    HRESULT STDMETHODCALLTYPE StreamSlot10() override { return Note("Reserved IRmStream 10", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE StreamSlot11() override { return Note("Reserved IRmStream 11", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE SubmitBuffer(RmBufferDescriptor* Descriptor, RmCompletion* Completion) override;
    HRESULT STDMETHODCALLTYPE StreamSlot13() override { return Note("Reserved IRmStream 13", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE StreamSlot14() override { return Note("Reserved IRmStream 14", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE StreamSlot15() override { return Note("Reserved IRmStream 15", E_NOTIMPL); }

private:
    void* Interface(REFIID Riid) override
    {
        // Both IIDs give the same IRmStream pointer. The NoControl and NoMapMem faults hide their
        // interface, so asking for it gets no pointer.
        if (IsEqualIID(Riid, IID_IRmBridge) || IsEqualIID(Riid, IID_IRmStream))
            return static_cast<IRmStream*>(this);
        if (IsEqualIID(Riid, IID_IRmControlNode) && Sess->Config.Mode != Fault::NoControl)
            return static_cast<IRmControlNode*>(&Control);
        if (IsEqualIID(Riid, IID_IRmMapMem) && Sess->Config.Mode != Fault::NoMapMem)
            return static_cast<IRmMapMem*>(&MapMem);
        return nullptr;
    }

    // Interfaces of the same object, each with its own vtable.
    class ControlNode final : public IRmControlNode {
    public:
        explicit ControlNode(Pin* O) : Owner(O) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Out) override { return Owner->QueryInterface(Riid, Out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return Owner->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return Owner->Release(); }
        HRESULT STDMETHODCALLTYPE NodeSlot3() override { return Note("Reserved IRmControlNode 3", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE NodeSlot4() override { return Note("Reserved IRmControlNode 4", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE NodeSlot5() override { return Note("Reserved IRmControlNode 5", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE SetProperty(ULONG Number, RmPropertyValue Value) override;
        HRESULT STDMETHODCALLTYPE GetProperty(ULONG Number, RmPropertyValue* Value) override;

    private:
        Pin* Owner;
    };

    class MapMemNode final : public IRmMapMem {
    public:
        explicit MapMemNode(Pin* O) : Owner(O) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Out) override { return Owner->QueryInterface(Riid, Out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return Owner->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return Owner->Release(); }
        HRESULT STDMETHODCALLTYPE MapMemSlot3() override { return Note("Reserved IRmMapMem 3", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE MapMemSlot4() override { return Note("Reserved IRmMapMem 4", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE MapMemSlot5() override { return Note("Reserved IRmMapMem 5", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE MapMemSlot6() override { return Note("Reserved IRmMapMem 6", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE MapMemSlot7() override { return Note("Reserved IRmMapMem 7", E_NOTIMPL); }
        HRESULT STDMETHODCALLTYPE MapMemSlot8() override { return Note("Reserved IRmMapMem 8", E_NOTIMPL); }

    private:
        Pin* Owner;
    };

    // Records Line and returns Result; a record that cannot grow turns it into E_OUTOFMEMORY.
    static HRESULT Note(const std::string& Line, HRESULT Result)
    {
        try {
            Record::Instance().Call(Line);
            return Result;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT Submit(RmBufferDescriptor* Descriptor, RmCompletion* Completion);

    // Shared with the Root and every pin of the same bridge object, so their properties are one
    // set.
    std::shared_ptr<Session> Sess;
    ControlNode Control;
    MapMemNode MapMem;
    Signaller Signals;  // last: joined before the rest goes
};

HRESULT Pin::SubmitBuffer(RmBufferDescriptor* Descriptor, RmCompletion* Completion)
{
    try {
        // No exception may leave through the COM call; any that escapes Submit becomes
        // E_OUTOFMEMORY with a record line.
        return Submit(Descriptor, Completion);
    } catch (...) {
        return Note("SubmitBuffer rejected: out of memory", E_OUTOFMEMORY);
    }
}

HRESULT Pin::Submit(RmBufferDescriptor* Descriptor, RmCompletion* Completion)
{
    // Everything is checked before anything is read through the caller's pointers.
    std::string Why;
    // The descriptor is copied once after the readability check, so the checks and the copy below
    // use the same values.
    RmBufferDescriptor D = {};
    if (!Descriptor)
        Why = "no descriptor";
    else if (!Readable(Descriptor, sizeof *Descriptor))
        Why = "descriptor not readable";
    else {
        D = *Descriptor;
        // The size field is checked first, so the other fields are read only from a descriptor of
        // the expected layout.
        if (D.Size != RmDescriptorSize)
            Why = Format("descriptor size %lu, not %lu", static_cast<unsigned long>(D.Size),
                         static_cast<unsigned long>(RmDescriptorSize));
        else if (D.ByteCount == 0)
            Why = "byte count 0";
        else if (D.ByteCount > MaxSubmitBytes)
            Why = Format("byte count %lu over %lu", static_cast<unsigned long>(D.ByteCount),
                         static_cast<unsigned long>(MaxSubmitBytes));
        else if (D.Address == 0)
            Why = "no buffer address";
        else if (!Readable(reinterpret_cast<const void*>(D.Address), D.ByteCount))
            Why = Format("buffer at 0x%llX not readable for %lu bytes",
                         static_cast<unsigned long long>(D.Address), static_cast<unsigned long>(D.ByteCount));
    }
    HANDLE Event = nullptr;
    if (Why.empty()) {
        if (!Completion)
            Why = "no completion record";
        else if (!Readable(Completion, sizeof *Completion))
            Why = "completion record not readable";
        else if (!Completion->Event)
            Why = "no completion event";
    }
    // The card signals its own handle to the event, so the caller may close its handle (after a
    // time-out) without the card signalling a handle that now names something else. The
    // completion record itself is not touched after this call.
    const bool WillSignal = Sess->Config.Mode != Fault::Hang;
    if (Why.empty() && WillSignal &&
        !DuplicateHandle(GetCurrentProcess(), Completion->Event, GetCurrentProcess(), &Event, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        Why = "completion event is not a handle";
        Event = nullptr;
    }
    // Each refusal returns E_INVALIDARG with its reason as a record line, and none of them keeps a
    // frame.
    if (!Why.empty())
        return Note("SubmitBuffer rejected: " + Why, E_INVALIDARG);

    std::vector<uint8_t> Bytes;
    try {
        const auto* Src = reinterpret_cast<const uint8_t*>(D.Address);
        // The bytes are copied before completion is posted, so the record holds the buffer as it
        // was at submit time.
        Bytes.assign(Src, Src + D.ByteCount);
    } catch (...) {
        // Until Post takes it, the card's handle belongs to this call, so each failure path closes
        // it.
        if (Event)
            CloseHandle(Event);
        return Note("SubmitBuffer rejected: out of memory", E_OUTOFMEMORY);
    }
    uint64_t Id;
    try {
        Id = Record::Instance().Frame(Format("SubmitBuffer %lu", static_cast<unsigned long>(D.ByteCount)), D,
                                      std::move(Bytes));
    } catch (...) {
        if (Event)
            CloseHandle(Event);
        return E_OUTOFMEMORY;
    }
    // Post takes the handle and closes it after signalling.
    if (WillSignal)
        Signals.Post(Id, Event, Sess->Config.DelayMs);
    return S_OK;
}

HRESULT Pin::ControlNode::SetProperty(ULONG Number, RmPropertyValue Value)
{
    try {
        std::string Line;
        // Property 822's value is the address of an RmOsdWindow; its fields are logged, and the
        // address itself is what gets stored.
        if (Number == RmPropertyOsdWindow) {
            const void* At = reinterpret_cast<const void*>(Value);
            if (!Readable(At, sizeof(RmOsdWindow)))
                return Note(Format("SetProperty 822 rejected: window record at 0x%llX not readable",
                                   static_cast<unsigned long long>(Value)),
                            E_INVALIDARG);
            RmOsdWindow W;
            // memcpy reads the window without needing the caller's address to be aligned.
            std::memcpy(&W, At, sizeof W);
            Line = Format("SetProperty 822 %ld %ld %ld %ld", static_cast<long>(W.Left), static_cast<long>(W.Top),
                          static_cast<long>(W.Width), static_cast<long>(W.Height));
        } else if (Number == RmProperty422) {
            // Property 422 is logged in hex; every other number is logged in decimal.
            Line = Format("SetProperty 422 0x%llX", static_cast<unsigned long long>(Value));
        } else {
            Line = Format("SetProperty %lu %llu", static_cast<unsigned long>(Number),
                          static_cast<unsigned long long>(Value));
        }
        // Store runs before Note, so the value stays stored even when Note fails with
        // E_OUTOFMEMORY.
        Owner->Sess->Store(Number, Value);
        return Note(Line, S_OK);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT Pin::ControlNode::GetProperty(ULONG Number, RmPropertyValue* Value)
{
    // The call is recorded first, even with a null Value; a record that cannot grow returns before
    // anything is read.
    const HRESULT Noted = Note(Format("GetProperty %lu", static_cast<unsigned long>(Number)), S_OK);
    if (FAILED(Noted))
        return Noted;
    if (!Value)
        return E_POINTER;
    // A property that fails to read leaves the caller's value as it was.
    RmPropertyValue V = 0;
    const HRESULT Hr = Owner->Sess->Read(Number, V);
    if (SUCCEEDED(Hr))
        *Value = V;
    return Hr;
}

// ---- The root object ------------------------------------------------------------------------

class Root final : public com::Object<IRmRoot> {
public:
    explicit Root(std::shared_ptr<Session> S) : Sess(std::move(S)) { ++LiveObjects; }
    ~Root() override { --LiveObjects; }

    HRESULT STDMETHODCALLTYPE RootSlot3() override
    {
        try {
            Record::Instance().Call("Reserved IRmRoot 3");
            return E_NOTIMPL;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE FindPin(LONG Index, LONG Kind, const char* Category, REFIID Riid, void** Out) override
    {
        try {
            // Out is cleared first, so every failure leaves a null pointer behind.
            if (Out)
                *Out = nullptr;
            std::string Text;
            // Ok is false for a null, unreadable or overlong category; an overlong one still logs
            // its first 256 characters and "...".
            const bool Ok = Category && ReadCategory(Category, Text);
            if (!Category)
                Text = "(null)";
            else if (!Ok && Text.empty())
                Text = "(unreadable)";
            Record::Instance().Call(Format("FindPin %ld %ld ", static_cast<long>(Index), static_cast<long>(Kind)) + Text);
            if (!Out)
                return E_POINTER;
            // One pin: the first and only of its category.
            if (Sess->Config.Mode == Fault::NoPin || !Ok || Text != RmCategoryPinOsd || Index != 0)
                return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
            // A failed new throws, and the catch below turns that into E_OUTOFMEMORY.
            Pin* P = new Pin(Sess);
            const HRESULT Hr = P->QueryInterface(Riid, Out);
            P->Release();
            return Hr;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

private:
    void* Interface(REFIID Riid) override
    {
        return IsEqualIID(Riid, IID_IRmRoot) ? static_cast<IRmRoot*>(this) : nullptr;
    }

    std::shared_ptr<Session> Sess;
};

// ---- Class factory --------------------------------------------------------------------------

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Out) override
    {
        if (!Out)
            return E_POINTER;
        *Out = nullptr;
        if (!IsEqualIID(Riid, IID_IUnknown) && !IsEqualIID(Riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *Out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The factory is static; the server stays loaded through LockServer and live objects.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* Outer, REFIID Riid, void** Out) override
    {
        if (!Out)
            return E_POINTER;
        *Out = nullptr;
        if (Outer)
            return CLASS_E_NOAGGREGATION;
        try {
            // Each created object reads the environment again, so changes made between creations
            // apply to the next bridge object.
            CardConfig Config;
            std::string Error;
            if (!ReadCardConfig(Config, Error)) {
                // A bad setting fails creation and leaves its message for VirtualCardLastError.
                Record::Instance().SetError(Error);
                return E_INVALIDARG;
            }
            // Checked again here for a factory obtained before the mode was set to absent.
            if (Config.Mode == Fault::Absent)
                return REGDB_E_CLASSNOTREG;
            // BeginSession has already reported its own error.
            if (!Record::Instance().BeginSession(Config.Dir, Error))
                return E_FAIL;
            // One Session per bridge object, shared by the Root and every pin it finds.
            Root* R = new Root(std::make_shared<Session>(Config));
            const HRESULT Hr = R->QueryInterface(Riid, Out);
            R->Release();
            return Hr;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL Lock) override
    {
        // Only counted; DllCanUnloadNow reads the count.
        if (Lock)
            ++ServerLocks;
        else
            --ServerLocks;
        return S_OK;
    }
};

Factory TheFactory;

// ---- Registration ---------------------------------------------------------------------------

std::wstring ClassKey()
{
    wchar_t Id[40];
    // StringFromGUID2 writes the braced form, 38 characters plus the terminator, which fits in 40.
    StringFromGUID2(CLSID_RmBridge, Id, 40);
    return std::wstring(L"CLSID\\") + Id;
}

}  // namespace

}  // namespace card

using namespace card;

extern "C" BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID)
{
    if (Reason == DLL_PROCESS_ATTACH)
        Module = Instance;
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID Clsid, REFIID Riid, LPVOID* Out)
{
    if (!Out)
        return E_POINTER;
    *Out = nullptr;
    // While the mode is absent, COM is told the class is not available before any factory is
    // handed out.
    if (!IsEqualCLSID(Clsid, CLSID_RmBridge) || ModeIsAbsent())
        return CLASS_E_CLASSNOTAVAILABLE;
    return TheFactory.QueryInterface(Riid, Out);
}

STDAPI DllCanUnloadNow()
{
    return LiveObjects == 0 && ServerLocks == 0 ? S_OK : S_FALSE;
}

// HKEY_CLASSES_ROOT\CLSID\{class}: a name, and InprocServer32 with this file and
// ThreadingModel Both (the objects lock what they share).
STDAPI DllRegisterServer()
{
    const std::wstring Path = com::ModulePath(Module);
    if (Path.empty())
        return SELFREG_E_CLASS;
    const std::wstring Key = ClassKey(), Server = Key + L"\\InprocServer32";
    // Each value is written only after the previous one succeeded; any failure returns
    // SELFREG_E_CLASS.
    LONG Rc = com::SetString(HKEY_CLASSES_ROOT, Key, nullptr, L"TarnelOSD VirtualCard");
    if (Rc == ERROR_SUCCESS)
        Rc = com::SetString(HKEY_CLASSES_ROOT, Server, nullptr, Path);
    if (Rc == ERROR_SUCCESS)
        Rc = com::SetString(HKEY_CLASSES_ROOT, Server, L"ThreadingModel", L"Both");
    return Rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// Removes the class key when its InprocServer32 names this file; a registration of another
// server stays.
STDAPI DllUnregisterServer()
{
    const std::wstring Key = ClassKey();
    switch (com::RegisteredServer(Key, Module)) {
    case com::Server::None:
    case com::Server::Other:
        return S_OK;  // nothing of ours
    // An unreadable registration fails, so the key is never deleted without knowing whose it is.
    case com::Server::Unreadable:
        return SELFREG_E_CLASS;
    case com::Server::This:
        break;
    }
    const LONG Del = RegDeleteTreeW(HKEY_CLASSES_ROOT, Key.c_str());
    // ERROR_FILE_NOT_FOUND counts as success, since the key is already gone.
    return Del == ERROR_SUCCESS || Del == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

// ---- The record, in process -------------------------------------------------------------------

extern "C" {

void WINAPI VirtualCardReset()
{
    // Each export forwards to the one record and takes its lock, so these may be called while a
    // worker is signalling.
    Record::Instance().Reset();
}

LONG WINAPI VirtualCardCallCount()
{
    return Record::Instance().CallCount();
}

LONG WINAPI VirtualCardCall(LONG Index, char* Text, LONG Size)
{
    // Returns the line's full length or -1; Text gets at most Size-1 characters and a terminator.
    return Record::Instance().CopyCall(Index, Text, Size);
}

LONG WINAPI VirtualCardFrameCount()
{
    return Record::Instance().FrameCount();
}

LONG WINAPI VirtualCardFrame(LONG Index, VirtualCardFrameInfo* Info, void* Bytes, ULONG Size)
{
    // Returns the bytes copied, 0 when Bytes is null, or -1 for an index out of range.
    return Record::Instance().CopyFrame(Index, Info, Bytes, Size);
}

LONG WINAPI VirtualCardLastError(char* Text, LONG Size)
{
    // Returns the length of the last reported error, which is empty after a Reset.
    return Record::Instance().CopyError(Text, Size);
}

}  // extern "C"

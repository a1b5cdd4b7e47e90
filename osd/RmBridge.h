// The decoder card's COM bridge: class id, interfaces in vtable order, the submit descriptor, the
// completion record and the OSD window record. The engine calls the bridge through these
// declarations and VirtualCard.dll (card/) implements them, so both compile this one header.
//
// Vtable slots count from 0 and include IUnknown's three. Only some slots are called; the others
// are declared as ReservedN placeholders so that every called method lands at its slot:
//   IRmRoot         4 FindPin
//   IRmBridge       3 Start, 5 Stop, 6 Init              (own slots 3-9)
//   IRmStream       12 SubmitBuffer                      (IRmBridge, then own slots 10-15)
//   IRmControlNode  6 SetProperty, 7 GetProperty         (own slots 3-7)
//   IRmMapMem       none                                 (own slots 3-8)
// A test calls these through raw vtable indices, so a shifted declaration fails there.
//
// Records handed to the bridge are little-endian. On PE32 every field is 32-bit; the x86-64 build
// widens the pointer-sized fields only (the address in the descriptor, the property value, the
// completion record's OVERLAPPED layout).
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>
#include <cstdint>

// ---- Identifiers --------------------------------------------------------------------------

// {5E91AF27-24D3-47AC-9C55-132F04C98281}: the bridge; CoCreateInstance gives its root object.
inline constexpr CLSID CLSID_RmBridge = {
    0x5E91AF27, 0x24D3, 0x47AC, {0x9C, 0x55, 0x13, 0x2F, 0x04, 0xC9, 0x82, 0x81}};
// {27128970-797A-460E-92EE-B63F98D755BF}
inline constexpr IID IID_IRmRoot = {
    0x27128970, 0x797A, 0x460E, {0x92, 0xEE, 0xB6, 0x3F, 0x98, 0xD7, 0x55, 0xBF}};
// {18CA821D-7E35-464C-9E17-C5F438F1C551}
inline constexpr IID IID_IRmBridge = {
    0x18CA821D, 0x7E35, 0x464C, {0x9E, 0x17, 0xC5, 0xF4, 0x38, 0xF1, 0xC5, 0x51}};
// {4757FEB1-883D-41D4-990B-2E7E9018B73A}
inline constexpr IID IID_IRmStream = {
    0x4757FEB1, 0x883D, 0x41D4, {0x99, 0x0B, 0x2E, 0x7E, 0x90, 0x18, 0xB7, 0x3A}};
// {5D896824-4239-4DDB-AF13-C80936C246BD}
inline constexpr IID IID_IRmControlNode = {
    0x5D896824, 0x4239, 0x4DDB, {0xAF, 0x13, 0xC8, 0x09, 0x36, 0xC2, 0x46, 0xBD}};
// {9CB7F9A8-0AE5-4A2C-99DB-9B4D58967B45}
inline constexpr IID IID_IRmMapMem = {
    0x9CB7F9A8, 0x0AE5, 0x4A2C, {0x99, 0xDB, 0x9B, 0x4D, 0x58, 0x96, 0x7B, 0x45}};

// The OSD pin: FindPin(RmPinIndex, RmPinKind, RmCategoryPinOsd, IID_IRmStream, &Stream).
inline constexpr LONG RmPinIndex = 0;
inline constexpr LONG RmPinKind = -2;
inline constexpr const char* RmCategoryPinOsd = "CATEGORY_PIN_OSD";

// Properties of the OSD pin. Only 822 has a known meaning: the address of an RmOsdWindow.
enum : ULONG {
    RmProperty422 = 422,        // mode bits, set up after connecting
    RmProperty446 = 446,        // read before 422 is set up
    RmPropertyOsdWindow = 822,  // address of the OSD window record, after each submit
    RmProperty824 = 824,        // 1 after each submit
    RmProperty825 = 825,        // 1 after the stream is stopped
};

// A property value: 32-bit on PE32, pointer-sized so that 822 carries an address on x86-64 too.
typedef ULONG_PTR RmPropertyValue;

// ---- Records ------------------------------------------------------------------------------

// Descriptor of one submitted buffer: 56 bytes, all zero except the fields set by
// RmMakeDescriptor.
struct RmBufferDescriptor {
    ULONG Size;             // 0: 56, the descriptor's own size
    ULONG BufferCount;      // 4: 1
    ULONG AddressOffset;    // 8: 48, the offset of Address
    ULONG Reserved12[7];    // 12-39
    ULONG ByteCount;        // 40: length of the buffer
    ULONG Reserved44;       // 44
    ULONG_PTR Address;      // 48: the buffer
#ifndef _WIN64
    ULONG Reserved52;       // 52: the upper half of a 64-bit address
#endif
};

inline constexpr ULONG RmDescriptorSize = 56;
inline constexpr ULONG RmDescriptorAddressOffset = 48;

// The descriptor for a buffer of ByteCount bytes at Buffer.
inline RmBufferDescriptor RmMakeDescriptor(const void* Buffer, ULONG ByteCount)
{
    RmBufferDescriptor D = {};
    D.Size = RmDescriptorSize;
    D.BufferCount = 1;
    D.AddressOffset = RmDescriptorAddressOffset;
    D.ByteCount = ByteCount;
    D.Address = reinterpret_cast<ULONG_PTR>(Buffer);
    return D;
}

// Completion record: the OVERLAPPED layout (20 bytes on PE32). The caller zeroes it and puts a
// new manual-reset, unsignalled event in Event; the bridge signals that event when it is done
// with the buffer.
struct RmCompletion {
    ULONG_PTR Internal;      // 0
    ULONG_PTR InternalHigh;  // 4
    DWORD Offset;            // 8
    DWORD OffsetHigh;        // 12
    HANDLE Event;            // 16
};

// The OSD window handed to the card through property 822: four 32-bit signed integers.
struct RmOsdWindow {
    LONG Left;
    LONG Top;
    LONG Width;
    LONG Height;
};

static_assert(sizeof(RmBufferDescriptor) == 56);
static_assert(offsetof(RmBufferDescriptor, Size) == 0);
static_assert(offsetof(RmBufferDescriptor, BufferCount) == 4);
static_assert(offsetof(RmBufferDescriptor, AddressOffset) == 8);
static_assert(offsetof(RmBufferDescriptor, Reserved12) == 12);
static_assert(offsetof(RmBufferDescriptor, ByteCount) == 40);
static_assert(offsetof(RmBufferDescriptor, Reserved44) == 44);
static_assert(offsetof(RmBufferDescriptor, Address) == RmDescriptorAddressOffset);
static_assert(offsetof(RmBufferDescriptor, Address) + sizeof(ULONG_PTR) <= 56);

static_assert(sizeof(RmOsdWindow) == 16);
static_assert(offsetof(RmOsdWindow, Top) == 4);
static_assert(offsetof(RmOsdWindow, Width) == 8);
static_assert(offsetof(RmOsdWindow, Height) == 12);

static_assert(sizeof(RmCompletion) == sizeof(OVERLAPPED));
static_assert(offsetof(RmCompletion, InternalHigh) == offsetof(OVERLAPPED, InternalHigh));
static_assert(offsetof(RmCompletion, Offset) == offsetof(OVERLAPPED, Offset));
static_assert(offsetof(RmCompletion, OffsetHigh) == offsetof(OVERLAPPED, OffsetHigh));
static_assert(offsetof(RmCompletion, Event) == offsetof(OVERLAPPED, hEvent));

#ifdef _WIN64
static_assert(sizeof(RmBufferDescriptor::Address) == 8);  // bytes 48-55
static_assert(sizeof(RmPropertyValue) == 8);
static_assert(sizeof(RmCompletion) == 32 && offsetof(RmCompletion, Event) == 24);
#else
static_assert(sizeof(RmBufferDescriptor::Address) == 4);
static_assert(offsetof(RmBufferDescriptor, Reserved52) == 52);
static_assert(sizeof(RmPropertyValue) == 4);
static_assert(sizeof(RmCompletion) == 20);
static_assert(offsetof(RmCompletion, Internal) == 0);
static_assert(offsetof(RmCompletion, InternalHigh) == 4);
static_assert(offsetof(RmCompletion, Offset) == 8);
static_assert(offsetof(RmCompletion, OffsetHigh) == 12);
static_assert(offsetof(RmCompletion, Event) == 16);
#endif

// ---- Interfaces ---------------------------------------------------------------------------
// The slot of each method is in its comment. Reserved methods are never called by the engine.

struct IRmRoot : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;  // 3
    // Finds a pin by category (a zero-terminated 8-bit string) and returns its interface Riid.
    virtual HRESULT STDMETHODCALLTYPE FindPin(LONG Index, LONG Kind, const char* Category,
                                              REFIID Riid, void** Pin) = 0;  // 4
};

struct IRmBridge : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;      // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;       // 5
    virtual HRESULT STDMETHODCALLTYPE Init() = 0;       // 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;  // 9
};

struct IRmStream : public IRmBridge {
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;  // 11
    // Hands the card the buffer the descriptor names. The card signals Completion->Event when
    // it no longer needs the buffer.
    virtual HRESULT STDMETHODCALLTYPE SubmitBuffer(RmBufferDescriptor* Descriptor,
                                                   RmCompletion* Completion) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;  // 14
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;  // 15
};

struct IRmControlNode : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE SetProperty(ULONG Number, RmPropertyValue Value) = 0;   // 6
    virtual HRESULT STDMETHODCALLTYPE GetProperty(ULONG Number, RmPropertyValue* Value) = 0;  // 7
};

struct IRmMapMem : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;  // 8
};

// __uuidof and IID_PPV_ARGS for the interfaces.
__CRT_UUID_DECL(IRmRoot, 0x27128970, 0x797A, 0x460E, 0x92, 0xEE, 0xB6, 0x3F, 0x98, 0xD7, 0x55, 0xBF)
__CRT_UUID_DECL(IRmBridge, 0x18CA821D, 0x7E35, 0x464C, 0x9E, 0x17, 0xC5, 0xF4, 0x38, 0xF1, 0xC5, 0x51)
__CRT_UUID_DECL(IRmStream, 0x4757FEB1, 0x883D, 0x41D4, 0x99, 0x0B, 0x2E, 0x7E, 0x90, 0x18, 0xB7, 0x3A)
__CRT_UUID_DECL(IRmControlNode, 0x5D896824, 0x4239, 0x4DDB, 0xAF, 0x13, 0xC8, 0x09, 0x36, 0xC2, 0x46, 0xBD)
__CRT_UUID_DECL(IRmMapMem, 0x9CB7F9A8, 0x0AE5, 0x4A2C, 0x99, 0xDB, 0x9B, 0x4D, 0x58, 0x96, 0x7B, 0x45)

// Vtable slots the engine calls, for tests that call by index.
namespace rmslot {
inline constexpr int FindPin = 4;        // IRmRoot
inline constexpr int Start = 3;          // IRmBridge, IRmStream
inline constexpr int Stop = 5;
inline constexpr int Init = 6;
inline constexpr int SubmitBuffer = 12;  // IRmStream
inline constexpr int SetProperty = 6;    // IRmControlNode
inline constexpr int GetProperty = 7;
}  // namespace rmslot

// The records and numbers of the decoder card's COM bridge (RmBridge.idl declares its interfaces):
// the class id, the OSD pin's find arguments, the property numbers, the submit descriptor, the
// completion record and the OSD window record.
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

// The vtable slots the engine calls (counted from 0, IUnknown's three first), for the tests
// that call the built binaries by index.
namespace rmslot {
inline constexpr int FindPin = 4;        // IRmRoot
inline constexpr int Start = 3;          // IRmBridge, IRmStream
inline constexpr int Stop = 5;
inline constexpr int Init = 6;
inline constexpr int SubmitBuffer = 12;  // IRmStream
inline constexpr int SetProperty = 6;    // IRmControlNode
inline constexpr int GetProperty = 7;
}  // namespace rmslot

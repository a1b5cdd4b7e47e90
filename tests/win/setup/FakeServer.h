// The class id the setup tests' stand-in COM server registers.
#pragma once

#include <string>

#ifndef SELFREG_E_CLASS
#define SELFREG_E_CLASS ((HRESULT)0x80040201L)
#endif

inline constexpr wchar_t FakeServerClsid[] = L"{5D2F7C41-8B0E-4F7A-9C3D-61A0B7E2F011}";

// A minimal in-process COM server for the setup tests: regsvr32 registers it under FakeServerClsid
// with its own path, and unregisters it again. It stands in for the control in test payloads.
#include <windows.h>

#include "AppendLine.h"
#include "ComServer.h"
#include "FakeServer.h"

namespace {

HMODULE Self = nullptr;

// A line of the log the file FAKESERVER_LOG names, if it is set.
void Log(const char* Line)
{
    AppendLine(L"FAKESERVER_LOG", Line);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID)
{
    if (Reason == DLL_PROCESS_ATTACH)
        Self = Instance;
    return TRUE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    Log("register");
    const std::wstring Path = com::ModulePath(Self);
    if (Path.empty())
        return E_FAIL;
    const std::wstring Sub = std::wstring(L"CLSID\\") + FakeServerClsid + L"\\InprocServer32";
    const LONG R = com::SetString(HKEY_CLASSES_ROOT, Sub, nullptr, Path);
    com::SetString(HKEY_CLASSES_ROOT, Sub, L"ThreadingModel", L"Apartment");
    return R ? SELFREG_E_CLASS : S_OK;
}

// Slow on purpose: an unregistration that overlapped the registration would show in the log
// and leave the class unregistered.
extern "C" HRESULT WINAPI DllUnregisterServer()
{
    Log("unregister begins");
    Sleep(400);
    const std::wstring Sub = std::wstring(L"CLSID\\") + FakeServerClsid;
    const LONG R = RegDeleteTreeW(HKEY_CLASSES_ROOT, Sub.c_str());
    Log("unregister ends");
    return R == ERROR_SUCCESS || R == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

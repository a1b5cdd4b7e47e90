// The module's handle and what DllCanUnloadNow asks about, in the control's library: a program that
// links the control's code in keeps them too.
#include <atomic>

#include "FlashControl.h"

namespace flashocx {

namespace {

HINSTANCE Instance = nullptr;
std::atomic<long> Objects{0}, Locks{0};

}  // namespace

HINSTANCE ModuleInstance()
{
    return Instance ? Instance : GetModuleHandleW(nullptr);
}

void SetModuleInstance(HINSTANCE I)
{
    Instance = I;
}

void ObjectCreated()
{
    ++Objects;
}

void ObjectDestroyed()
{
    --Objects;
}

void LockModule(bool Lock)
{
    Lock ? ++Locks : --Locks;
}

bool ModuleInUse()
{
    return Objects > 0 || Locks > 0;
}

}  // namespace flashocx

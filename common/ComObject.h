// The IUnknown of a COM object that lives on the heap, for the DLLs, the framework layer and the
// tests alike (header only: <windows.h> and <objbase.h>, nothing to link).
//
//   class Factory final : public com::Object<IClassFactory> {
//       ...  // IClassFactory's methods
//   private:
//       void* Interface(REFIID Iid) override
//       {
//           return IsEqualIID(Iid, IID_IClassFactory) ? static_cast<IClassFactory*>(this) : nullptr;
//       }
//   };
//
// QueryInterface answers IID_IUnknown with the first interface of the list, and every other IID
// with what Interface() gives for it (nullptr: E_NOINTERFACE). AddRef and Release count
// thread-safely; the last Release deletes the object.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace com {

template <class First, class... Rest>
class Object : public First, public Rest... {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    STDMETHODIMP QueryInterface(REFIID Iid, void** Out) override
    {
        if (!Out)
            return E_POINTER;
        *Out = IsEqualIID(Iid, IID_IUnknown) ? static_cast<First*>(this) : Interface(Iid);
        if (!*Out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&FReferences)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG N = InterlockedDecrement(&FReferences);
        if (N == 0)
            delete this;
        return ULONG(N);
    }

protected:
    // References counts the creator's own: 1 for an object that its creator releases, 0 for one
    // handed straight to a COM pointer.
    explicit Object(LONG References = 1) : FReferences(References) {}
    virtual ~Object() = default;

    // The interface of this object that Iid names, or nullptr.
    virtual void* Interface(REFIID Iid) = 0;

private:
    LONG FReferences;
};

}  // namespace com

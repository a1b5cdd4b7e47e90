// Portable core of the framework layer: streams (TStream, TMemoryStream, TFileStream), the
// component tree (TObject, TPersistent, TComponent) and the registry of persistent classes.
// The Windows-only parts (resource stream, IStream adapter, forms, controls) build on these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "SysUtils.h"

class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Move up to Count bytes; return how many moved.
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // Return the new position. Seeking past the end is allowed; a negative result is refused.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize);

    // Move exactly Count bytes or raise EReadError / EWriteError.
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);

    // Copy Count bytes from Source's position; Count 0 copies all of Source from its start.
    int64_t CopyFrom(TStream& Source, int64_t Count);
};

// Growable stream in one contiguous heap block.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return FSize; }
    // New bytes are zero; the position is kept unless it lies past the new end.
    void SetSize(int64_t NewSize) override;

    void Clear();  // size 0, position 0, memory released
    uint8_t* Memory() { return FMemory; }
    const uint8_t* Memory() const { return FMemory; }

    void LoadFromStream(TStream& Source);  // replace content with all of Source
    void SaveToStream(TStream& Target);    // write the whole content at Target's position
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

private:
    void Reserve(int64_t NewCapacity);

    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FCapacity = 0;
    int64_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmCreate };

// A file opened for reading, or created (replaced) for writing.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& FileName, TFileMode Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
    std::FILE* FFile = nullptr;
};

// ---- Objects and components --------------------------------------------------------

class TObject {
public:
    virtual ~TObject() = default;
};

class TPersistent : public TObject {};

// Event handlers are optional callables bound to an object; an empty one is skipped.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A handler bound to a method of an object: Button1->OnClick = Handler(this, &TForm1::Button1Click).
template <class T, class R, class... A>
std::function<R(A...)> Handler(T* Object, R (T::*Method)(A...))
{
    return [Object, Method](A... Args) -> R { return (Object->*Method)(std::forward<A>(Args)...); };
}

class EComponentError : public Exception {
public:
    using Exception::Exception;
};

enum class TOperation { opInsert, opRemove };

// A named object with an optional owner. The owner deletes the components it owns when it is
// deleted itself, last inserted first; a component deleted earlier leaves its owner's list.
// Components that asked for it through FreeNotification hear of each other's deletion.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
    // The owned component of that name (ASCII case ignored), or null.
    TComponent* FindComponent(const std::string& AName) const;

    const std::string& Name() const { return FName; }
    // Names are empty or identifiers, unique among the owner's components (case ignored).
    void SetName(const std::string& NewName);

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Delete every owned component, last inserted first.
    void DestroyComponents();

    // AComponent will call Notification(AComponent, opRemove) on this one when it is deleted,
    // and the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // True from the start of the deletion on.
    bool Destroying() const { return FDestroying; }

protected:
    // Insertion and deletion of owned components, and the deletion of components that asked
    // for free notification. Overrides clear their references to AComponent and call this.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    // Derived destructors that must see their components go while they are still whole
    // (the forms) call this first.
    void BeginDestroy();

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    bool FDestroying = false;
};

// ---- Registry of persistent classes -------------------------------------------------

class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};
class EFilerError : public Exception {
public:
    using Exception::Exception;
};

// What the registry knows of a class: its name and how to make one with an owner.
struct TClassInfo {
    const char* ClassName;
    TComponent* (*Create)(TComponent* AOwner);
};
using TPersistentClass = const TClassInfo*;

// Register by name; the same class again does nothing, another class of the same name (ASCII
// case ignored) raises EFilerError.
void RegisterPersistentClass(TPersistentClass AClass);
// RegisterClass is a macro of <windows.h> (RegisterClassA or RegisterClassW, for window
// classes): the framework's RegisterClass answers under all three names, so it works whether
// or not that header came first.
#pragma push_macro("RegisterClass")
#undef RegisterClass
inline void RegisterClass(TPersistentClass AClass) { RegisterPersistentClass(AClass); }
#pragma pop_macro("RegisterClass")
inline void RegisterClassA(TPersistentClass AClass) { RegisterPersistentClass(AClass); }
inline void RegisterClassW(TPersistentClass AClass) { RegisterPersistentClass(AClass); }
void UnRegisterClass(TPersistentClass AClass);
// The registered class of that name, or null.
TPersistentClass GetClass(const std::string& ClassName);
// The registered class of that name; EClassNotFound naming it otherwise.
TPersistentClass FindClass(const std::string& ClassName);

// Registers a class while the module is loaded: a static object of this type in the class's
// unit registers it at load and withdraws it at unload.
class TClassRegistration {
public:
    explicit TClassRegistration(TPersistentClass AClass) : FClass(AClass) { RegisterClass(FClass); }
    ~TClassRegistration() { UnRegisterClass(FClass); }
    TClassRegistration(const TClassRegistration&) = delete;
    TClassRegistration& operator=(const TClassRegistration&) = delete;

private:
    TPersistentClass FClass;
};

/*
 * Implements the framework's streams, ownership of components and the registry of persistent
 * classes. TStream builds Size, exact-count reads and writes and CopyFrom on the Read, Write and
 * Seek that TMemoryStream (a growing heap block) and TFileStream (a C file) supply. TComponent
 * keeps two lists: owned children, destroyed with their owner, and two-way free-notification
 * links, each side told when the other is destroyed. Persistent classes are looked up by name,
 * ignoring ASCII case, in one process-wide list.
 */
#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

// ---- TStream -----------------------------------------------------------------------

int64_t TStream::Size()
{
    // Finds the size by seeking to the end and then back to where it was, so a stream's position
    // is unchanged afterwards.
    const int64_t Pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t Result = Seek(0, TSeekOrigin::soEnd);
    Seek(Pos, TSeekOrigin::soBeginning);
    return Result;
}

// The base stream cannot be resized: callers must read Size back to learn whether it changed.
void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int32_t Count)
{
    // A zero count never calls Read. Any short count throws, and the bytes already read stay
    // consumed.
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count)
{
    // A Count of 0 means the whole source, copied from its start; otherwise Count bytes are copied
    // from the source's current position. Either way a short source throws from ReadBuffer.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    const int64_t Result = Count;
    constexpr int32_t BlockSize = 64 * 1024;
    uint8_t Block[BlockSize];
    while (Count > 0) {
        const int32_t N = static_cast<int32_t>(std::min<int64_t>(Count, BlockSize));
        Source.ReadBuffer(Block, N);
        WriteBuffer(Block, N);
        Count -= N;
    }
    return Result;
}

// ---- TMemoryStream -----------------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::Reserve(int64_t NewCapacity)
{
    if (NewCapacity <= FCapacity)
        return;
    // Grow by a quarter at least, in 8 KiB steps, so that appending stays linear.
    int64_t Capacity = std::max(NewCapacity, FCapacity + FCapacity / 4);
    Capacity = (Capacity + 0x1FFF) & ~int64_t(0x1FFF);
    if (static_cast<uint64_t>(Capacity) > SIZE_MAX)
        throw std::bad_alloc();
    auto* P = static_cast<uint8_t*>(std::realloc(FMemory, static_cast<size_t>(Capacity)));
    if (!P)
        throw std::bad_alloc();
    FMemory = P;
    FCapacity = Capacity;
}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count)
{
    // Reading at or past the end, such as after a seek beyond the size, gives 0 without moving.
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    const int32_t N = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    const int64_t End = FPosition + Count;
    if (End > FSize) {
        // Reserve throws bad_alloc before anything changes, so a failed write leaves the size and
        // position as they were.
        Reserve(End);
        if (FPosition > FSize)  // a gap left by a seek past the end reads as zeros
            std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = End;
    }
    std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t Base = 0;
    switch (Origin) {
    case TSeekOrigin::soBeginning: Base = 0; break;
    case TSeekOrigin::soCurrent: Base = FPosition; break;
    case TSeekOrigin::soEnd: Base = FSize; break;
    }
    const int64_t NewPos = Base + Offset;
    // A negative target is ignored; the returned value is always the position after the call. A
    // target past the end is kept, and the next Write fills the gap.
    if (NewPos >= 0)
        FPosition = NewPos;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        NewSize = 0;
    if (NewSize > FSize) {
        Reserve(NewSize);
        // New bytes read as zeros. Shrinking keeps the block allocated and pulls the position back
        // to the new end.
        std::memset(FMemory + FSize, 0, static_cast<size_t>(NewSize - FSize));
    }
    FSize = NewSize;
    if (FPosition > FSize)
        FPosition = FSize;
}

void TMemoryStream::Clear()
{
    std::free(FMemory);
    FMemory = nullptr;
    // Frees the block rather than just emptying it, so the next write allocates again.
    FSize = FCapacity = FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Source)
{
    // The source is read from its start and in full, whatever its position was; this stream then
    // holds a copy with its own position at 0.
    Source.SetPosition(0);
    const int64_t Count = Source.Size();
    SetSize(Count);
    if (Count != 0)
        Source.ReadBuffer(FMemory, static_cast<int32_t>(Count));
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Target)
{
    if (FSize != 0)
        Target.WriteBuffer(FMemory, static_cast<int32_t>(FSize));
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream File(FileName, fmOpenRead);
    LoadFromStream(File);
}

void TMemoryStream::SaveToFile(const std::string& FileName)
{
    TFileStream File(FileName, fmCreate);
    SaveToStream(File);
}

// ---- TFileStream -------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode)
{
    // fmCreate opens for writing and truncates an existing file; every other mode opens read-only,
    // where Write gives 0 and WriteBuffer throws.
    FFile = std::fopen(FileName.c_str(), Mode == fmCreate ? "wb" : "rb");
    if (!FFile)
        throw EFOpenError(std::string(Mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") +
                          FileName + "\": " + std::strerror(errno));
}

TFileStream::~TFileStream()
{
    if (FFile)
        std::fclose(FFile);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    return static_cast<int32_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int Whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : Origin == TSeekOrigin::soCurrent   ? SEEK_CUR
                                                          : SEEK_END;
#ifdef _WIN32
    // Returns where the file stands after the seek, so a refused seek returns the unchanged
    // position.
    _fseeki64(FFile, Offset, Whence);
    return _ftelli64(FFile);
#else
    fseeko(FFile, static_cast<off_t>(Offset), Whence);
    return static_cast<int64_t>(ftello(FFile));
#endif
}

// ---- TComponent --------------------------------------------------------------------

namespace {

bool SameTextAscii(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I) {
        unsigned char X = static_cast<unsigned char>(A[I]), Y = static_cast<unsigned char>(B[I]);
        if (X >= 'A' && X <= 'Z')
            X = static_cast<unsigned char>(X - 'A' + 'a');
        if (Y >= 'A' && Y <= 'Z')
            Y = static_cast<unsigned char>(Y - 'A' + 'a');
        if (X != Y)
            return false;
    }
    return true;
}

bool IsIdentifier(const std::string& S)
{
    if (S.empty())
        return false;
    for (size_t I = 0; I < S.size(); ++I) {
        const unsigned char C = static_cast<unsigned char>(S[I]);
        const bool Letter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
        // Letters and underscore anywhere, digits after the first character: "_1a" passes, "1a"
        // and "a-b" fail.
        if (!Letter && !(I > 0 && C >= '0' && C <= '9'))
            return false;
    }
    return true;
}

void Erase(std::vector<TComponent*>& List, TComponent* Item)
{
    List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

}  // namespace

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Owned children are destroyed first, newest first. The free-notification partners are told
    // next, and the owner last.
    BeginDestroy();
    // Tell the others first; each one drops its link back, so the list shrinks as we go.
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // The back link is removed before the partner is told, so its Notification sees the link
        // gone and cannot reach this component through it again.
        Erase(Other->FFreeNotifies, this);
        Other->Notification(this, TOperation::opRemove);
    }
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::BeginDestroy()
{
    FDestroying = true;
    DestroyComponents();
}

void TComponent::DestroyComponents()
{
    // Each child is unlinked before it is deleted, so its own destructor finds no owner and does
    // not call back into this list.
    while (!FComponents.empty()) {
        TComponent* Instance = FComponents.back();
        Remove(Instance);
        delete Instance;
    }
}

TComponent* TComponent::FindComponent(const std::string& AName) const
{
    // An empty name never matches, so unnamed components can share the empty name.
    if (AName.empty())
        return nullptr;
    for (TComponent* C : FComponents)
        if (SameTextAscii(C->FName, AName))
            return C;
    return nullptr;
}

void TComponent::SetName(const std::string& NewName)
{
    if (NewName == FName)
        return;
    // Clearing the name is always allowed. A new name must be an identifier and unique within the
    // owner ignoring ASCII case, so renaming to "button1" fails when "Button1" already exists.
    if (!NewName.empty() && !IsIdentifier(NewName))
        throw EComponentError("Component name \"" + NewName + "\" is not a valid identifier");
    if (FOwner && !NewName.empty()) {
        const TComponent* Other = FOwner->FindComponent(NewName);
        if (Other && Other != this)
            throw EComponentError("A component named " + NewName + " already exists");
    }
    FName = NewName;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // The name is checked before the component leaves its old owner, so a failing insert leaves it
    // where it was.
    if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
        throw EComponentError("A component named " + AComponent->FName + " already exists");
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    // A component owned elsewhere is ignored. The owner is notified while the component is still
    // in its list.
    if (AComponent->FOwner != this)
        return;
    Notification(AComponent, TOperation::opRemove);
    Remove(AComponent);
}

// Insert and Remove only link and unlink; they send no notification.
void TComponent::Insert(TComponent* AComponent)
{
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent)
{
    Erase(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // The link is made on both sides, and only once each, so the destructor finds it from either
    // side.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent)
        return;
    Erase(FFreeNotifies, AComponent);
    Erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

// ---- Registry of persistent classes -------------------------------------------------

namespace {

std::vector<TPersistentClass>& ClassList()
{
    // A function-local static exists before its first use, so registrations that run during
    // program start-up find the list ready.
    static std::vector<TPersistentClass> List;  // built on first use: registrations run at load
    return List;
}

}  // namespace

void RegisterPersistentClass(TPersistentClass AClass)
{
    if (!AClass || !AClass->ClassName)
        throw EFilerError("RegisterClass: no class given");
    const TPersistentClass Known = GetClass(AClass->ClassName);
    // Registering the same class again does nothing; another class under the same name, ignoring
    // ASCII case, throws.
    if (Known == AClass)
        return;
    if (Known)
        throw EFilerError(std::string("A class named ") + AClass->ClassName + " already exists");
    ClassList().push_back(AClass);
}

void UnRegisterClass(TPersistentClass AClass)
{
    auto& List = ClassList();
    List.erase(std::remove(List.begin(), List.end(), AClass), List.end());
}

TPersistentClass GetClass(const std::string& ClassName)
{
    for (TPersistentClass C : ClassList())
        if (SameTextAscii(C->ClassName, ClassName))
            return C;
    return nullptr;
}

TPersistentClass FindClass(const std::string& ClassName)
{
    // Unlike GetClass, which gives null, an unknown name throws here.
    const TPersistentClass C = GetClass(ClassName);
    if (!C)
        throw EClassNotFound("Class " + ClassName + " not found");
    return C;
}

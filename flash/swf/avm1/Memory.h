// What one movie holds, by estimate in bytes, against one cap: the text of its strings, its script
// objects and their properties (array elements among them), its display objects, its decoded
// bitmaps, its text layouts and the movies it loaded. Charging never fails; once the movie is over its cap, Work::Spent
// turns true, so the running script stops after its action and natives that loop give up. What
// may be refused before it is made (a display object, a bitmap, a loaded movie) asks Admits
// first, which leaves the last quarter of the cap to scripts: a movie whose timeline fills its
// budget still has room to run.
//
// A budget lives as long as the last thing charged to it (counted references, one thread).
// Strings, made anywhere, are charged to the thread's current budget: a heap makes its own
// current when it is made and each time its interpreter starts a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace swf::avm1 {

enum class MemoryUse : uint8_t { Strings, Objects, DisplayObjects, Bitmaps, TextLayouts, Movies };
inline constexpr size_t MemoryUses = 6;

class BudgetRef;

class MemoryBudget {
public:
    static constexpr size_t DefaultCap = size_t(128) << 20;
    // What the estimates add for each thing besides its own bytes: the records and indexes
    // that hold it, allocator overhead included.
    static constexpr size_t StringCost = 64;
    static constexpr size_t ObjectCost = 192;
    static constexpr size_t PropertyCost = 160;
    static constexpr size_t DisplayObjectCost = 512;

    explicit MemoryBudget(size_t Cap) : FCap(Cap) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    void Add(MemoryUse U, size_t Bytes)
    {
        FByUse[size_t(U)] += Bytes;
        FUsed += Bytes;
    }
    void Remove(MemoryUse U, size_t Bytes)
    {
        FByUse[size_t(U)] -= Bytes;
        FUsed -= Bytes;
    }
    size_t Used() const { return FUsed; }
    size_t Used(MemoryUse U) const { return FByUse[size_t(U)]; }
    size_t Cap() const { return FCap; }
    void SetCap(size_t Bytes) { FCap = Bytes; }
    bool Over() const { return FUsed > FCap; }
    bool Fits(size_t Bytes) const { return FUsed <= FCap && Bytes <= FCap - FUsed; }
    bool Admits(size_t Bytes) const
    {
        const size_t Room = FCap - FCap / 4;
        return FUsed <= Room && Bytes <= Room - FUsed;
    }
    // The cap as a warning names it: "128 MB", or bytes below a megabyte.
    std::string CapText() const;

private:
    friend class BudgetRef;
    friend void MakeCurrent(const BudgetRef& B);
    size_t FRefs = 0;
    size_t FCap;
    size_t FUsed = 0;
    std::array<size_t, MemoryUses> FByUse{};
};

// A counted reference; the budget goes with the last one.
class BudgetRef {
public:
    BudgetRef() = default;
    explicit BudgetRef(MemoryBudget* B) : FBudget(B) { Hold(); }
    BudgetRef(const BudgetRef& O) : FBudget(O.FBudget) { Hold(); }
    BudgetRef(BudgetRef&& O) noexcept : FBudget(std::exchange(O.FBudget, nullptr)) {}
    BudgetRef& operator=(BudgetRef O) noexcept
    {
        std::swap(FBudget, O.FBudget);
        return *this;
    }
    ~BudgetRef() { Drop(); }

    MemoryBudget* get() const { return FBudget; }
    MemoryBudget* operator->() const { return FBudget; }
    MemoryBudget& operator*() const { return *FBudget; }
    explicit operator bool() const { return FBudget != nullptr; }

private:
    friend void MakeCurrent(const BudgetRef& B);
    void Hold()
    {
        if (FBudget)
            ++FBudget->FRefs;
    }
    void Drop()
    {
        if (FBudget && --FBudget->FRefs == 0)
            delete FBudget;
        FBudget = nullptr;
    }
    MemoryBudget* FBudget = nullptr;
};

BudgetRef MakeBudget(size_t Cap = MemoryBudget::DefaultCap);

// The budget strings made on this thread are charged to; null before any is made current. The
// thread keeps the current one alive.
MemoryBudget* CurrentBudget();
void MakeCurrent(const BudgetRef& B);

// Bytes held against a budget while the charge lives; none when made without a budget.
class MemoryCharge {
public:
    MemoryCharge() = default;
    MemoryCharge(BudgetRef B, MemoryUse U, size_t Bytes) : FBudget(std::move(B)), FUse(U), FBytes(Bytes)
    {
        if (FBudget)
            FBudget->Add(FUse, FBytes);
    }
    MemoryCharge(MemoryBudget* B, MemoryUse U, size_t Bytes) : FBudget(B), FUse(U), FBytes(Bytes)
    {
        if (FBudget)
            FBudget->Add(FUse, FBytes);
    }
    MemoryCharge(MemoryCharge&& O) noexcept
        : FBudget(std::move(O.FBudget)), FUse(O.FUse), FBytes(std::exchange(O.FBytes, 0))
    {
    }
    MemoryCharge& operator=(MemoryCharge&& O) noexcept
    {
        if (this != &O) {
            Release();
            FBudget = std::move(O.FBudget);
            FUse = O.FUse;
            FBytes = std::exchange(O.FBytes, 0);
        }
        return *this;
    }
    ~MemoryCharge() { Release(); }
    size_t Bytes() const { return FBytes; }

private:
    void Release()
    {
        if (FBudget)
            FBudget->Remove(FUse, FBytes);
        FBudget = BudgetRef();
        FBytes = 0;
    }
    BudgetRef FBudget;
    MemoryUse FUse = MemoryUse::Strings;
    size_t FBytes = 0;
};

}  // namespace swf::avm1

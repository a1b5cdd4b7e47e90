// The heap owning every AVM1 object, its caps and a mark-and-sweep collector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Memory.h"
#include "Object.h"
#include "Work.h"

namespace swf::avm1 {

// Caps on what scripts may build. Exceeding one is a reported Fault, never a crash or an exception.
struct Limits {
    size_t MaxObjects = 1u << 20;  // besides the built-ins
    size_t MaxStringLength = 1u << 24;  // bytes
    uint32_t MaxArrayLength = 1u << 22;
    size_t MaxProperties = size_t(1) << 21;  // own properties of all objects together (array elements too)
    // The movie's memory budget (Memory.h): all it holds, not only what scripts build.
    size_t MaxMemory = MemoryBudget::DefaultCap;
};

enum class FaultKind : uint8_t { TooManyObjects, StringTooLong, ArrayTooLong, CallsTooDeep, TooManyProperties, ChainTooLong };

struct Fault {
    FaultKind Kind;
    std::string Message;
};

class Heap {
public:
    // The heap's memory budget becomes the thread's current one.
    Heap(const Limits& L, bool CaseSensitive, uint16_t HiddenFlags = 0)
        : FBudget(MakeBudget(L.MaxMemory)), FLimits(L), FCaseSensitive(CaseSensitive), FHiddenFlags(HiddenFlags)
    {
        MakeCurrent(FBudget);
    }
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // A new T(*this, Args...), owned by the heap; nullptr and a TooManyObjects fault at the cap.
    template <class T, class... A>
    T* New(A&&... Args)
    {
        if (FObjects.size() >= FLimits.MaxObjects + FBuiltIn) {
            Report(FaultKind::TooManyObjects, "object limit reached");
            return nullptr;
        }
        Work::Charge(Work::ObjectCost);
        FBudget->Add(MemoryUse::Objects, MemoryBudget::ObjectCost);
        auto P = std::make_unique<T>(*this, std::forward<A>(Args)...);
        T* Raw = P.get();
        FObjects.push_back(std::move(P));
        return Raw;
    }

    // A new T beyond the cap, for objects another cap bounds (a display list's clips).
    template <class T, class... A>
    T* NewAlways(A&&... Args)
    {
        Work::Charge(Work::ObjectCost);
        FBudget->Add(MemoryUse::Objects, MemoryBudget::ObjectCost);
        auto P = std::make_unique<T>(*this, std::forward<A>(Args)...);
        T* Raw = P.get();
        FObjects.push_back(std::move(P));
        return Raw;
    }

    // Own properties of all objects, kept by the objects; past MaxProperties a fault is reported
    // (the property is still made: the interpreter stops the script at its next check).
    size_t Properties() const { return FProperties; }
    void PropertiesAdded(size_t N)
    {
        Work::Charge(N * Work::PropertyCost);
        FBudget->Add(MemoryUse::Objects, N * MemoryBudget::PropertyCost);
        FProperties += N;
        if (FProperties > FLimits.MaxProperties && !FPropertiesReported) {
            FPropertiesReported = true;
            Report(FaultKind::TooManyProperties, "more than " + std::to_string(FLimits.MaxProperties) + " properties");
        }
    }
    void PropertiesRemoved(size_t N)
    {
        FProperties -= N;
        FBudget->Remove(MemoryUse::Objects, N * MemoryBudget::PropertyCost);
        if (FProperties <= FLimits.MaxProperties)
            FPropertiesReported = false;
    }

    size_t Count() const { return FObjects.size(); }
    // N objects do not count against MaxObjects (the realm's built-ins).
    void Exempt(size_t N) { FBuiltIn = N; }
    size_t Exempted() const { return FBuiltIn; }
    bool CaseSensitive() const { return FCaseSensitive; }
    // The property flag bits that hide a property from the movie (PropFlag::HiddenIn).
    uint16_t HiddenFlags() const { return FHiddenFlags; }
    const Limits& GetLimits() const { return FLimits; }
    // The movie's memory budget, which the display list, the scene and strings share.
    const BudgetRef& Budget() const { return FBudget; }

    // Marks everything Roots marks and what it reaches, frees the rest; the number freed.
    size_t Collect(const std::function<void(Tracer&)>& Roots);

    // The first fault since ClearFault; later ones are dropped until it is cleared.
    void Report(FaultKind K, std::string Message);
    const std::optional<Fault>& LastFault() const { return FFault; }
    void ClearFault() { FFault.reset(); }

private:
    BudgetRef FBudget;       // before FObjects: the objects give their properties back as they go
    size_t FProperties = 0;
    bool FPropertiesReported = false;
    std::vector<std::unique_ptr<Object>> FObjects;
    Limits FLimits;
    size_t FBuiltIn = 0;
    bool FCaseSensitive;
    uint16_t FHiddenFlags;
    std::optional<Fault> FFault;
};

}  // namespace swf::avm1

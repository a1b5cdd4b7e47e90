#include "Memory.h"

namespace swf::avm1 {

namespace {
// Holds a reference, taken and given back by hand: a trivially destructible thread_local needs
// no exit-time destructor (the module may be unloaded before its threads end).
thread_local MemoryBudget* Current = nullptr;
}  // namespace

std::string MemoryBudget::CapText() const
{
    if (FCap >= (size_t(1) << 20))
        return std::to_string(FCap >> 20) + " MB";
    return std::to_string(FCap) + " bytes";
}

BudgetRef MakeBudget(size_t Cap) { return BudgetRef(new MemoryBudget(Cap)); }

MemoryBudget* CurrentBudget() { return Current; }

void MakeCurrent(const BudgetRef& B)
{
    if (B.get() == Current)
        return;
    if (B)
        ++B->FRefs;
    BudgetRef Old;
    Old.FBudget = Current;  // adopts the reference Current held
    Current = B.get();
}

}  // namespace swf::avm1

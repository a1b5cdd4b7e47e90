#include "Memory.h"

namespace swf::avm1 {

namespace {
thread_local BudgetRef Current;
}  // namespace

std::string MemoryBudget::CapText() const
{
    if (FCap >= (size_t(1) << 20))
        return std::to_string(FCap >> 20) + " MB";
    return std::to_string(FCap) + " bytes";
}

BudgetRef MakeBudget(size_t Cap) { return BudgetRef(new MemoryBudget(Cap)); }

const BudgetRef& CurrentBudget() { return Current; }

void MakeCurrent(const BudgetRef& B) { Current = B; }

}  // namespace swf::avm1

/*
 * Implements the mark-and-sweep collection and fault reporting that Heap.h declares. Mark flags an
 * object and queues it, and Collect drains that queue by tracing each queued object. It then moves
 * the marked objects to the front of the owning vector, clearing their marks for the next run. It
 * cuts the vector to the marked ones and hands the freed objects' cost back to the budget.
 */
#include "Heap.h"

namespace swf::avm1 {

void Tracer::Mark(Object* O)
{
    if (O && !O->FMarked) {
        O->FMarked = true;
        FPending.push_back(O);
    }
}

Heap::~Heap()
{
    const size_t N = FObjects.size();
    // The objects are destroyed here, while the budget is still alive, and only then is their
    // object cost taken off in one step.
    FObjects.clear();
    FBudget->Remove(MemoryUse::Objects, N * MemoryBudget::ObjectCost);
}

size_t Heap::Collect(const std::function<void(Tracer&)>& Roots)
{
    Tracer T;
    if (Roots)
        Roots(T);
    while (!T.FPending.empty()) {
        Object* O = T.FPending.back();
        T.FPending.pop_back();
        O->Trace(T);
    }
    size_t Kept = 0;
    for (size_t I = 0; I < FObjects.size(); ++I) {
        if (FObjects[I]->FMarked) {
            FObjects[I]->FMarked = false;
            std::swap(FObjects[Kept++], FObjects[I]);
        }
    }
    size_t Freed = FObjects.size() - Kept;
    FObjects.resize(Kept);  // destroys the unreached objects
    FBudget->Remove(MemoryUse::Objects, Freed * MemoryBudget::ObjectCost);
    return Freed;
}

void Heap::Report(FaultKind K, std::string Message)
{
    if (!FFault)
        FFault = Fault{K, std::move(Message)};
}

}  // namespace swf::avm1

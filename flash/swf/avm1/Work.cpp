/*
 * Keeps one meter per thread, which Charge fills and Spent checks against three limits. These are
 * the frame's unit budget, a wall-clock deadline read from the given clock or the steady clock,
 * and the current memory budget. Start sets the limits for a frame, and Unlimit returns every
 * field to its default. A limit recorded in Reached stays until one of them runs again.
 */
#include "Work.h"

#include "Memory.h"

#include <chrono>
#include <limits>

namespace swf::avm1::Work {

namespace {

constexpr uint64_t ClockEvery = 1u << 16;  // units between two readings of the clock
constexpr uint64_t Unlimited = std::numeric_limits<uint64_t>::max();

struct Meter {
    uint64_t Used = 0;
    uint64_t Budget = Unlimited;
    uint64_t NextClock = Unlimited;
    double DeadlineMs = 0;
    MonotonicMs Now;
    Limit Reached = Limit::None;
};

thread_local Meter M;

double SteadyMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double NowMs() { return M.Now ? M.Now() : SteadyMs(); }

}  // namespace

void Start(uint64_t Budget, double DeadlineMs, const MonotonicMs& Now)
{
    M.Used = 0;
    M.Budget = Budget;
    M.Now = Now;
    M.Reached = Limit::None;
    if (DeadlineMs > 0) {
        M.DeadlineMs = NowMs() + DeadlineMs;
        M.NextClock = ClockEvery;
    } else {
        M.NextClock = Unlimited;
    }
}

void Unlimit()
{
    M = Meter{};
}

void Charge(uint64_t Units)
{
    // Saturates at the largest value instead of wrapping, so a huge charge cannot make Used small
    // again.
    M.Used = Units > Unlimited - M.Used ? Unlimited : M.Used + Units;
}

bool Spent()
{
    if (M.Reached != Limit::None)
        return true;
    if (const MemoryBudget* B = CurrentBudget(); B && B->Over()) {
        M.Reached = Limit::Memory;
        return true;
    }
    if (M.Used > M.Budget) {
        M.Reached = Limit::Budget;
        return true;
    }
    if (M.Used >= M.NextClock) {
        M.NextClock = M.Used + ClockEvery;
        if (NowMs() > M.DeadlineMs)
            M.Reached = Limit::Deadline;
    }
    return M.Reached != Limit::None;
}

Limit Reached() { return M.Reached; }
uint64_t Used() { return M.Used; }

}  // namespace swf::avm1::Work

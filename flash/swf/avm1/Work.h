// The work scripts do, charged as they go, so that one frame's scripts are bounded by what they
// cost and by time, not by how many actions they run. Each string made charges its bytes, each
// object and property made, call, sort pass and string scan its share; a frame's scripts may
// spend a budget of units before a wall-clock deadline. Past either, or once the movie holds more
// than its memory budget (Memory.h), Spent() turns true: the interpreter stops the running script
// after the action, and natives that loop give up early.
// The meter is per thread; the interpreter starts it afresh for each frame (BeginFrame).
#pragma once

#include <cstdint>
#include <functional>

namespace swf::avm1::Work {

// What a unit stands for, roughly a byte touched; the costs of the things charged.
inline constexpr uint64_t ObjectCost = 64;
inline constexpr uint64_t PropertyCost = 16;
inline constexpr uint64_t CallCost = 64;

enum class Limit : uint8_t { None, Budget, Deadline, Memory };

// A monotonic clock in milliseconds; the steady clock when none is given.
using MonotonicMs = std::function<double()>;

// A new frame: Budget units, and DeadlineMs of wall-clock time from now (0: no deadline).
void Start(uint64_t Budget, double DeadlineMs, const MonotonicMs& Now = {});
// Outside any frame: nothing is limited.
void Unlimit();

void Charge(uint64_t Units);
// True once the budget is spent, the deadline passed or the current memory budget is over its
// cap; the clock is read every so many units.
bool Spent();
Limit Reached();
uint64_t Used();

}  // namespace swf::avm1::Work

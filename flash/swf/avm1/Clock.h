// Time as scripts see it: Date's now and local time zone, getTimer's start. Injected so that every
// behaviour that depends on the time can be tested with a fixed one.
#pragma once

#include <memory>

namespace swf::avm1 {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01T00:00:00Z.
    virtual double NowMs() const = 0;
    // Local time minus UTC, in milliseconds, at the UTC time given (daylight saving included).
    virtual double LocalOffsetMs(double UtcMs) const = 0;
};

// The machine's clock and time zone.
std::shared_ptr<Clock> SystemClock();

// A clock that stands still until told: Set and Advance move it. Its zone has a fixed offset.
class ManualClock : public Clock {
public:
    explicit ManualClock(double NowMs = 0, double OffsetMs = 0) : FNow(NowMs), FOffset(OffsetMs) {}
    double NowMs() const override { return FNow; }
    double LocalOffsetMs(double) const override { return FOffset; }
    void Set(double NowMs) { FNow = NowMs; }
    void Advance(double Ms) { FNow += Ms; }

private:
    double FNow, FOffset;
};

}  // namespace swf::avm1

/*
 * Supplies the machine's clock. NowMs reads the system clock in whole milliseconds. LocalOffsetMs
 * finds the zone offset by breaking one instant into local and UTC fields and subtracting them.
 * SystemClock hands out one shared instance.
 */
#include "Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace swf::avm1 {

namespace {

class System : public Clock {
public:
    double NowMs() const override
    {
        using namespace std::chrono;
        return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }

    double LocalOffsetMs(double UtcMs) const override
    {
        if (!std::isfinite(UtcMs))
            return 0;
        std::time_t T = std::time_t(std::floor(UtcMs / 1000));
        std::tm Local{}, Utc{};
#ifdef _WIN32
        if (localtime_s(&Local, &T) || gmtime_s(&Utc, &T))
            return 0;
#else
        if (!localtime_r(&T, &Local) || !gmtime_r(&T, &Utc))
            return 0;
#endif
        // Both broken-down times read as if UTC; their difference is the zone's offset.
        Local.tm_isdst = 0;
        Utc.tm_isdst = 0;
        // Counts days from 1970-01-01 for a civil date, with years starting in March so that the
        // leap day comes last; 1970-01-01 gives Y 1969, Doy 306, Era 4, Yoe 369, Doe 135080, and
        // 584388 + 135080 - 719468 = 0.
        auto Days = [](const std::tm& X) {
            int Y = X.tm_year + 1900, M = X.tm_mon + 1;
            Y -= M <= 2;
            int Era = (Y >= 0 ? Y : Y - 399) / 400;
            int Yoe = Y - Era * 400;
            int Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + X.tm_mday - 1;
            int Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
            return double(Era) * 146097 + Doe - 719468;
        };
        auto Seconds = [&](const std::tm& X) {
            return Days(X) * 86400 + X.tm_hour * 3600 + X.tm_min * 60 + X.tm_sec;
        };
        return (Seconds(Local) - Seconds(Utc)) * 1000;
    }
};

}  // namespace

std::shared_ptr<Clock> SystemClock()
{
    static auto C = std::make_shared<System>();
    return C;
}

}  // namespace swf::avm1

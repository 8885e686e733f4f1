/*
 * Builds each reading from one base, the system clock or a virtual counter, plus an offset that
 * applies in both modes.
 */
#include "engine/core/Time.h"

#include <ctime>

namespace eng {

double Clock::RealUtc() const {
    if (virtual_) return virtualUtc_;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double Clock::UtcSeconds() const {
    return RealUtc() + offset_;
}

Clock::TimePoint Clock::UtcNow() const {
    using namespace std::chrono;
    return TimePoint(duration_cast<system_clock::duration>(duration<double>(UtcSeconds())));
}

double Clock::LocalSeconds() const {
    double utc = UtcSeconds();
    std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    localtime_r(&t, &local);
    // At two hours east of UTC, tm_gmtoff is 7200, so 1000 becomes 8200.
    return utc + static_cast<double>(local.tm_gmtoff);
}

void Clock::MakeVirtual() {
    if (virtual_) return;
    // Read before the flag is set; afterwards RealUtc would return virtualUtc_ itself.
    virtualUtc_ = RealUtc();
    virtual_ = true;
}

void Clock::Step(double seconds) {
    if (virtual_) virtualUtc_ += seconds;
}

}  // namespace eng

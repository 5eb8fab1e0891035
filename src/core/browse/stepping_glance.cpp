#include "core/browse/stepping_glance.h"

namespace harpoly {

bool SteppingGlance::entryCurrent(bool ready, Clock::time_point now) {
    lastStep_ = now;
    const bool steppingFast = waiting_;
    waiting_ = !ready;
    if (ready || !steppingFast || underWay_) {
        return false;
    }
    underWay_ = true;
    return true;
}

SteppingGlance::Arrival SteppingGlance::glanceEnded(const std::string& key,
                                                    const std::string& currentKey, bool decoded,
                                                    Clock::time_point now) {
    underWay_ = false;
    Arrival arrival;
    arrival.show = decoded && waiting_;
    if (waiting_ && key != currentKey && now - lastStep_ < kSteppingPause) {
        arrival.again = true;
        underWay_ = true;
    }
    return arrival;
}

void SteppingGlance::reset() {
    waiting_ = false;
    underWay_ = false;
}

} // namespace harpoly

#include "core/browse/stepping_glance.h"

#include <algorithm>

namespace harpoly {

std::chrono::milliseconds SteppingGlance::pauseBeforeDecode(Clock::time_point now) const {
    if (!waiting_) {
        return std::chrono::milliseconds(0);
    }
    const auto sinceLast = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastStep_);
    return std::clamp(sinceLast + sinceLast / 4, kShortestPause, kLongestPause);
}

bool SteppingGlance::entryCurrent(bool ready, Clock::time_point now) {
    pause_ = pauseBeforeDecode(now);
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
    if (waiting_ && key != currentKey && now - lastStep_ < pause_) {
        arrival.again = true;
        underWay_ = true;
    }
    return arrival;
}

void SteppingGlance::keyPressed(int key, bool autoRepeat) {
    if (autoRepeat) {
        repeatingKey_ = key;
    } else if (repeatingKey_ != key) {
        repeatingKey_.reset(); // another key pressed: the held one no longer repeats
    }
}

bool SteppingGlance::keyReleased(int key, bool autoRepeat) {
    if (autoRepeat) {
        // Each repeat comes as a release and a press, both marked.
        repeatingKey_ = key;
        return false;
    }
    if (repeatingKey_ != key) {
        return false;
    }
    repeatingKey_.reset();
    if (!waiting_) {
        return false;
    }
    pause_ = std::chrono::milliseconds(0); // the last step ended the stepping
    return true;
}

void SteppingGlance::reset() {
    waiting_ = false;
    underWay_ = false;
}

} // namespace harpoly

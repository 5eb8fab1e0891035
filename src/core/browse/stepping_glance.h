#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace harpoly {

// While the user steps through pictures faster than they decode (a key held,
// quick presses), the pane is not left on one picture until stepping stops:
// the entries passed over are shown from glances, quick decodes (an embedded
// thumbnail, a decode at 1/8 scale), one at a time, each made of the entry
// that is current when it starts. The sharp picture of the entry where
// stepping stops replaces them. This decides when a glance is decoded and
// whether one that arrives is shown.
class SteppingGlance {
public:
    using Clock = std::chrono::steady_clock;
    // While stepping fast, a step not followed by another within the pause
    // is where the user stopped: a quarter longer than the time since the
    // step before (a key's auto-repeat gives one every 33 to 50 ms), within
    // these bounds. The sharp picture of an entry reached while stepping
    // fast is decoded only once the pause has passed without another step,
    // rather than begun and broken off at every step; and no glance follows
    // the one that ends then, so that neither takes the machine from it.
    static constexpr std::chrono::milliseconds kShortestPause{20};
    static constexpr std::chrono::milliseconds kLongestPause{100};

    // An entry became current. `ready` when its sharp picture is at hand and
    // shown at once. True when a glance should now be decoded (of whichever
    // entry is current when it starts): the entry before was still waiting
    // for its picture, so the user steps faster than pictures decode, and no
    // glance is under way.
    bool entryCurrent(bool ready, Clock::time_point now = Clock::now());
    // The pause the entry made current at `now` waits for before its sharp
    // picture is decoded: none from rest, else as above. Call before
    // entryCurrent.
    std::chrono::milliseconds pauseBeforeDecode(Clock::time_point now = Clock::now()) const;
    // The sharp picture of the current entry was shown (or its decode failed).
    void sharpShown() { waiting_ = false; }

    // Keys as they come: a held key repeats its press (auto-repeat) and ends
    // with one release that is not a repeat. Once a key that repeated is let
    // go the user has stopped for sure: keyReleased is then true while the
    // current entry waits for its sharp picture, whose decode begins at once
    // instead of after the pause, and no glance follows the one under way.
    // A key tapped without repeating says nothing (the next tap may come
    // within the pause), nor does another key let go while one is held.
    // Each repeat comes as a release and a press, both marked as repeats:
    // either tells that the key is held (a window may take the presses
    // before they are seen here).
    void keyPressed(int key, bool autoRepeat);
    bool keyReleased(int key, bool autoRepeat);

    struct Arrival {
        bool show = false;  // over the pane's picture
        bool again = false; // decode a glance of the current entry next
    };
    // The glance of entry `key` was decoded (or failed: `decoded` false);
    // `currentKey` is the entry current now. It is shown while the current
    // entry still waits for its sharp picture, never over that picture. While
    // the current entry waits, this glance was of another entry and the last
    // step is recent (the user is still stepping), the next glance is of the
    // current one.
    Arrival glanceEnded(const std::string& key, const std::string& currentKey, bool decoded,
                        Clock::time_point now = Clock::now());

    // Another kind of preview, or none: nothing waits, no glance is wanted.
    void reset();
    bool glanceUnderWay() const { return underWay_; }

private:
    bool waiting_ = false; // the current entry waits for its sharp picture
    Clock::time_point lastStep_{};
    std::chrono::milliseconds pause_{0}; // of the last step
    bool underWay_ = false;              // a glance is wanted or being decoded
    std::optional<int> repeatingKey_;    // a key held down that has repeated
};

} // namespace harpoly

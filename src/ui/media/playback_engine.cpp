/*
 * Picks the engine at run time: libmpv when this build has it and it starts, else the refusing
 * engine.
 */
#include "ui/media/playback_engine.h"

#include "ui/media/refusing_playback_engine.h"

#ifdef HARPOLY_HAVE_MPV
#include "ui/media/mpv_playback_engine.h"
#endif

namespace harpoly::ui {

std::unique_ptr<PlaybackEngine> makePlaybackEngine() {
#ifdef HARPOLY_HAVE_MPV
    if (auto engine = MpvPlaybackEngine::create()) {
        return engine;
    }
#endif
    return std::make_unique<RefusingPlaybackEngine>();
}

} // namespace harpoly::ui

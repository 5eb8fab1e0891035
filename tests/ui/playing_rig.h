#pragma once

// A video ready to play in the windows, for the tests and benchmarks that
// watch the window thread while it plays.

#include "media_fixtures.h"
#include "window_rig.h"

#include <QEvent>

namespace harpoly::test {

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// Writes a 640 x 480 film of `seconds` at 30 frames a second as film.avi.
inline void writeFilm(const QString& folder, int seconds) {
    QVERIFY(ffmpeg({"-f", "lavfi", "-i",
                    QStringLiteral("testsrc=size=640x480:rate=30:duration=%1").arg(seconds), "-c:v",
                    "mpeg4", folder + "/film.avi"}));
}

// Brings the film's player to stand still, open, in the main window or in
// full screen (where it starts playing by itself and is stopped).
inline void standStill(StartedWindows& w, bool fullScreen) {
    if (fullScreen) {
        w.fullScreenButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.player->isPlaying(), 15000);
        w.player->press(ui::MediaPlayer::Button::Stop);
    }
    QVERIFY(w.player->isOpen());
    QVERIFY(!w.player->isPlaying());
}

} // namespace harpoly::test

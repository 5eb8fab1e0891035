// How fast the window thread answers while a video plays: a client on a
// socket of the program's own (as a screen reader on the accessibility bus
// is) sends rounds of requests, each answered by the window thread, first
// while the video stands still (the reference, in the same run), then while it
// plays, in the main window and in full screen. Drawing frames on the window
// thread made requests wait for the frame on its way (up to 30 ms each at 30
// frames a second): a round took twice as long as with the video standing
// still. Targets: a round while playing within 40 ms of the reference, no
// single request over 100 ms.
// Usage: playing_loop_bench [ROOT] (ROOT is ignored: the video is generated).
#include "playing_rig.h"
#include "socket_echo_client.h"

#include <QEventLoop>

#include <cstdio>

using harpoly::ui::MediaPlayer;
namespace t = harpoly::test;

namespace {

constexpr int kWait = 15000;
constexpr double kRoundMarginMs = 40;
constexpr double kSlowestRequestMs = 100;

// Runs the window thread's event loop for `ms`, as the program's own loop runs
// (QTest::qWait sleeps between its rounds of events, which would slow every
// answer down by itself).
void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class PlayingLoopBench : public QObject {
    Q_OBJECT

private slots:
    void answersWhileAVideoPlays_data() {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("main window") << false;
        QTest::newRow("full screen") << true;
    }
    void answersWhileAVideoPlays() {
        QFETCH(bool, fullScreen);
        t::StartedWindows w([](const QString& folder) { t::writeFilm(folder, 8); });
        t::standStill(w, fullScreen);
        if (QTest::currentTestFailed()) {
            return;
        }
        t::SocketEchoClient client(1000);
        QVERIFY(client.valid());

        runEventLoop(1000);
        const t::SocketEchoClient::Figures still = client.take();
        t::PaintCounter frames;
        w.player->displaySurface()->installEventFilter(&frames);
        w.player->press(MediaPlayer::Button::Play);
        QTRY_VERIFY_WITH_TIMEOUT(w.player->position() > 200, kWait);
        client.take();
        frames.count = 0;
        runEventLoop(2000);
        const t::SocketEchoClient::Figures playing = client.take();
        w.player->displaySurface()->removeEventFilter(&frames);
        QVERIFY(w.player->isPlaying());

        const bool meets = playing.medianRoundMs < still.medianRoundMs + kRoundMarginMs &&
                           playing.slowestRequestMs < kSlowestRequestMs && playing.unanswered == 0;
        std::printf("%s: rounds of %d requests, median %.1f ms still (reference, %d rounds), "
                    "%.1f ms playing (%d rounds, %d frames painted); slowest request %.1f ms "
                    "playing, %d unanswered; target (reference + %.0f ms, slowest under %.0f "
                    "ms) %s\n",
                    fullScreen ? "full screen" : "main window",
                    t::SocketEchoClient::kRequestsARound, still.medianRoundMs, still.rounds,
                    playing.medianRoundMs, playing.rounds, frames.count, playing.slowestRequestMs,
                    playing.unanswered, kRoundMarginMs, kSlowestRequestMs,
                    meets ? "met" : "MISSED");
        std::fflush(stdout);
    }
};

// The benchmarks are called with the corpus folder, which this one does not
// use: the test runner sees no arguments.
int main(int argc, char** argv) {
    harpoly::ui::HarpolyApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    PlayingLoopBench bench;
    char* runnerArgs[] = {argv[0], nullptr};
    return QTest::qExec(&bench, 1, runnerArgs);
}
#include "playing_loop_bench.moc"

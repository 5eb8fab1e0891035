// While a video plays, the window thread's event loop is free for everything
// else: a client on a socket of the program's own (as a screen reader on the
// accessibility bus is) gets its answers while frames are painted. How fast
// the answers come is measured by bench/playing_loop_bench.cpp.
#include "playing_rig.h"
#include "socket_echo_client.h"

using Windows = harpoly::test::StartedWindows;
using harpoly::ui::MediaPlayer;
namespace t = harpoly::test;

namespace {

constexpr int kWait = 15000;

} // namespace

class PlayingLoopTest : public QObject {
    Q_OBJECT

private slots:
    void aSocketIsServedWhileAVideoPlays_data() {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("main window") << false;
        QTest::newRow("full screen") << true;
    }
    void aSocketIsServedWhileAVideoPlays() {
        QFETCH(bool, fullScreen);
        Windows w([](const QString& folder) { t::writeFilm(folder, 30); });
        t::standStill(w, fullScreen);
        if (QTest::currentTestFailed()) {
            return;
        }
        t::SocketEchoClient client(kWait);
        QVERIFY(client.valid());

        t::PaintCounter frames;
        w.player->displaySurface()->installEventFilter(&frames);
        w.player->press(MediaPlayer::Button::Play);
        QTRY_VERIFY_WITH_TIMEOUT(w.player->position() > 200, kWait);
        client.take();
        frames.count = 0;
        // Requests answered and frames painted, both while the video plays.
        QTRY_VERIFY_WITH_TIMEOUT(client.answered() >= 10 * t::SocketEchoClient::kRequestsARound &&
                                     frames.count >= 10,
                                 kWait);
        QVERIFY(w.player->isPlaying());
        const t::SocketEchoClient::Figures playing = client.take();
        w.player->displaySurface()->removeEventFilter(&frames);
        QCOMPARE(playing.unanswered, 0);
    }
};

HARPOLY_WINDOW_TEST_MAIN(PlayingLoopTest)
#include "playing_loop_test.moc"

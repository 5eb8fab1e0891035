// While a video plays, the window thread's event loop is free for everything
// else: a client on a socket of the program's own (as a screen reader on the
// accessibility bus is) gets its answers while frames are painted. How fast
// the answers come is measured by bench/playing_loop_bench.cpp.
#include "media_fixtures.h"
#include "socket_echo_client.h"
#include "window_rig.h"

using Windows = harpoly::test::StartedWindows;
using harpoly::ui::MediaPlayer;
namespace t = harpoly::test;

namespace {

constexpr int kWait = 15000;

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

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
        Windows w([](const QString& folder) {
            QVERIFY(t::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=30:duration=30",
                               "-c:v", "mpeg4", folder + "/film.avi"}));
        });
        if (fullScreen) {
            w.fullScreenButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(w.player->isPlaying(), kWait);
            w.player->press(MediaPlayer::Button::Stop);
        }
        QVERIFY(w.player->isOpen());
        QVERIFY(!w.player->isPlaying());
        t::SocketEchoClient client(kWait);
        QVERIFY(client.valid());

        PaintCounter frames;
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

/*
 * Qt Test suite that drives MediaPlayer through open, play, stop, back, seek and close against
 * media files generated once into a temporary directory. initTestCase must run first, since every
 * test opens files it wrote there, and each test builds its own player so no playback state
 * carries over between tests. Checks on position and playing state are polled with qWaitFor, which
 * keeps the event loop running so the player can advance. Refused files are expected to throw
 * harpoly::Error with kind "EMCIDeviceError", while damaged files that do open must play to a stop
 * on their own.
 */
#include "core/browse/media_text.h"
#include "core/browse/preview.h"
#include "core/errors.h"
#include "media_fixtures.h"
#include "ui/media/media_player.h"

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using harpoly::ui::MediaPlayer;
namespace t = harpoly::test;

namespace {
// Upper bound in milliseconds for each polled wait; a wait returns as soon as its condition holds,
// so only a failing check costs the full time.
constexpr int kWait = 15000; // generous: the machine is shared
} // namespace

// dir_ holds every fixture file for the whole run and is removed with the test object.
class MediaPlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Converts the path to the local file-system encoding with QFile::encodeName, because
    // MediaPlayer::open takes a std::string.
    std::string bytes(const char* name) const {
        return QFile::encodeName(path(name)).toStdString();
    }

    // Waits until the position has moved past `ms` while playing.
    static bool playsPast(MediaPlayer& p, std::int64_t ms) {
        // Polls while processing events and gives false after kWait milliseconds if the position
        // never exceeds ms.
        return QTest::qWaitFor([&] { return p.position() > ms; }, kWait);
    }

private slots:
    // A failed fixture aborts the run here instead of surfacing later as a confusing playback
    // failure.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // 65.432 s gives a length of about 65432 ms, which opensWithLengthAndSize expects as
        // "01:05", so the fraction of a second is dropped.
        QVERIFY(t::makeMpg(path("long.mpg"), 65.432));
        QVERIFY(t::makeMpg(path("clip.mpg"), 4));
        QVERIFY(t::makeMpg(path("short.mpg"), 0.5));
        QVERIFY(t::makeWmv(path("clip.wmv"), 2));
        QVERIFY(t::makeAvi(path("clip.avi"), 2));
        QVERIFY(t::makeWav(path("tone.wav"), 2));
        QVERIFY(t::makeOgg(path("tone.ogg"), 2));
        // 64 KiB of random bytes under an .avi name, so the extension alone does not make the file
        // playable.
        QVERIFY(t::writeBytes(path("noise.avi"), t::randomBytes(64 * 1024, 7)));
        QVERIFY(t::writeBytes(path("empty.avi"), {}));
        QVERIFY(t::makeEmptyWav(path("empty.wav")));
        // Cut copies of clip.avi and clip.mpg, used as damaged media.
        QVERIFY(t::truncateCopy(path("clip.avi"), path("cut.avi"), 0.4));
        QVERIFY(t::truncateCopy(path("clip.mpg"), path("cut.mpg"), 0.3));
        // With -frames:v 0, ffmpeg writes an AVI that contains no video frame.
        QVERIFY(t::ffmpeg(t::testVideo(1) +
                          QStringList{"-frames:v", "0", "-c:v", "mpeg4", path("noframes.avi")}));
    }

    // Sound-only rows expect a videoSize of 0 x 0.
    void opensWithLengthAndSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("time");
        QTest::newRow("mpg") << "long.mpg" << QSize(320, 240) << "01:05";
        QTest::newRow("wmv") << "clip.wmv" << QSize(320, 240) << "00:02";
        QTest::newRow("avi") << "clip.avi" << QSize(320, 240) << "00:02";
        QTest::newRow("wav") << "tone.wav" << QSize(0, 0) << "00:02";
        QTest::newRow("ogg") << "tone.ogg" << QSize(0, 0) << "00:02";
    }
    // Every file must open stopped at position 0, and close must reset length to 0.
    void opensWithLengthAndSize() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QString, time);
        MediaPlayer p;
        p.open(bytes(name.toLatin1().constData()));
        QVERIFY(p.isOpen());
        QCOMPARE(p.videoSize(), size);
        QCOMPARE(QString::fromStdString(harpoly::playTimeText(p.length())), time);
        QCOMPARE(p.position(), 0);
        QVERIFY(!p.isPlaying());
        p.close();
        QVERIFY(!p.isOpen());
        QCOMPARE(p.length(), 0);
    }

    // short.mpg lasts 0.5 s, so its length lies between 0 and 1000 ms, and sliderMaximum must give
    // 0 for it.
    void shorterThanASecondGivesRangeZero() {
        MediaPlayer p;
        p.open(bytes("short.mpg"));
        QVERIFY(p.length() > 0 && p.length() < 1000);
        QCOMPARE(harpoly::sliderMaximum(p.length()), 0);
    }

    // Stop acts as a pause: the position is kept and play continues from it.
    void stopKeepsThePositionAndPlayResumes() {
        MediaPlayer p;
        p.open(bytes("clip.mpg"));
        p.play();
        QVERIFY(p.isPlaying());
        QVERIFY(playsPast(p, 600));
        p.stop();
        QVERIFY(!p.isPlaying());
        const auto stoppedAt = p.position();
        QVERIFY(stoppedAt >= 600);
        p.play();
        // The first positions after play are at or after the stop, never back at 0.
        QVERIFY(p.position() >= stoppedAt - 50);
        // Playing must move on at least 300 ms past the stop point.
        QVERIFY(playsPast(p, stoppedAt + 300));
    }

    // Back both stops and rewinds to 0.
    void backThenPlayStartsAtZero() {
        MediaPlayer p;
        p.open(bytes("clip.mpg"));
        p.play();
        QVERIFY(playsPast(p, 1200));
        p.back();
        QVERIFY(!p.isPlaying());
        QCOMPARE(p.position(), 0);
        p.play();
        // Play has already started, so a small positive position is allowed.
        QVERIFY(p.position() < 1000);
        QVERIFY(playsPast(p, 200));
    }

    // seek stops playback and reports the target at once, before the engine has reached it.
    void seekStopsThere() {
        MediaPlayer p;
        p.open(bytes("long.mpg"));
        p.play();
        QVERIFY(playsPast(p, 100));
        p.seek(30000);
        QVERIFY(!p.isPlaying());
        QCOMPARE(p.position(), 30000);
        // Once the engine has arrived, it stands still at that second.
        QVERIFY(
            QTest::qWaitFor([&] { return p.position() / 1000 == 30 && !p.isPlaying(); }, kWait));
        // Checks again that the position is still in 30000 to 30999 after the wait.
        QTRY_COMPARE_WITH_TIMEOUT(p.position() / 1000, 30, 1000);
        p.play();
        QVERIFY(playsPast(p, 30300));
    }

    // At the end the position is pinned to the length, and a later play starts the file over.
    void theEndStopsAtTheLengthAndPlayStartsOver() {
        MediaPlayer p;
        p.open(bytes("short.mpg"));
        p.play();
        QVERIFY(QTest::qWaitFor([&] { return p.atEnd(); }, kWait));
        QCOMPARE(p.position(), p.length());
        QVERIFY(!p.isPlaying());
        p.play();
        QVERIFY(p.position() < p.length());
        QVERIFY(QTest::qWaitFor([&] { return p.atEnd(); }, kWait));
    }

    void buttonsReportBeforeActing() {
        MediaPlayer p;
        p.open(bytes("clip.mpg"));
        QList<MediaPlayer::Button> seen;
        // Starts true so the check fails if clicked is never emitted for Play.
        bool playingWhenPlayReported = true;
        connect(&p, &MediaPlayer::clicked, this, [&](MediaPlayer::Button b) {
            seen << b;
            if (b == MediaPlayer::Button::Play) {
                playingWhenPlayReported = p.isPlaying();
            }
        });
        p.button(MediaPlayer::Button::Play)->click();
        // clicked for Play is emitted before playback starts.
        QVERIFY(!playingWhenPlayReported);
        QVERIFY(p.isPlaying());
        p.button(MediaPlayer::Button::Stop)->click();
        QVERIFY(!p.isPlaying());
        p.button(MediaPlayer::Button::Back)->click();
        QCOMPARE(p.position(), 0);
        // Each click is reported exactly once and in click order.
        QCOMPARE(seen,
                 (QList<MediaPlayer::Button>{MediaPlayer::Button::Play, MediaPlayer::Button::Stop,
                                             MediaPlayer::Button::Back}));
    }

    // The video surface is placed at the given rect inside the display widget, which here matches
    // the 320 x 240 video.
    void videoIsDrawnIntoTheDisplay() {
        QWidget panel;
        panel.resize(400, 300);
        MediaPlayer p(&panel);
        p.setDisplay(&panel);
        p.setDisplayRect(QRect(10, 40, 320, 240));
        panel.show();
        p.open(bytes("clip.mpg"));
        QVERIFY(p.displaySurface()->isVisible());
        QCOMPARE(p.displaySurface()->geometry(), QRect(10, 40, 320, 240));
        p.play();
        // testsrc has coloured bars; some pixel of the surface stops being black.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Scans every eighth pixel of the row a third of the way down, masking off alpha,
                // for any non-black colour.
                const QImage img = p.displaySurface()->grab().toImage();
                for (int x = 0; x < img.width(); x += 8) {
                    if ((img.pixel(x, img.height() / 3) & 0xFFFFFF) != 0) {
                        return true;
                    }
                }
                return false;
            },
            kWait));
        // Sound only: no picture, no surface.
        p.open(bytes("tone.wav"));
        // Opening a file with no picture on the same player must hide the surface left by the
        // video.
        QVERIFY(!p.displaySurface()->isVisible());
    }

    void refusedFilesRaiseTheMediaError_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("random bytes") << "noise.avi";
        QTest::newRow("empty file") << "empty.avi";
        // gone.mpg is never created.
        QTest::newRow("missing file") << "gone.mpg";
    }
    void refusedFilesRaiseTheMediaError() {
        QFETCH(QString, name);
        MediaPlayer p;
        p.open(bytes("clip.mpg")); // a file open before is closed either way
        try {
            p.open(bytes(name.toLatin1().constData()));
            // Reached only if open returns without throwing.
            QFAIL("open did not refuse the file");
        } catch (const harpoly::Error& e) {
            QCOMPARE(QString::fromStdString(e.kind()), QStringLiteral("EMCIDeviceError"));
        }
        QVERIFY(!p.isOpen());
        QCOMPARE(p.length(), 0);
        p.play(); // harmless with nothing open
        // With nothing open, seek leaves the position at 0.
        p.seek(1000);
        QCOMPARE(p.position(), 0);
        // The player still works afterwards.
        p.open(bytes("clip.wmv"));
        QVERIFY(p.isOpen());
    }

    // Damaged or empty media either refuse to open or play to a quiet stop.
    void damagedMediaEndQuietly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("truncated avi") << "cut.avi";
        QTest::newRow("truncated mpg") << "cut.mpg";
        QTest::newRow("video of no frame") << "noframes.avi";
        QTest::newRow("sound of no sample") << "empty.wav";
    }
    // Either outcome passes: a refusal with the expected kind ends the row early.
    void damagedMediaEndQuietly() {
        QFETCH(QString, name);
        MediaPlayer p;
        try {
            p.open(bytes(name.toLatin1().constData()));
        } catch (const harpoly::Error& e) {
            QCOMPARE(QString::fromStdString(e.kind()), QStringLiteral("EMCIDeviceError"));
            return;
        }
        p.play();
        QVERIFY(QTest::qWaitFor([&] { return !p.isPlaying(); }, kWait));
        // However playback ended, the position must stay within 0 to length.
        QVERIFY(p.position() >= 0 && p.position() <= p.length());
        p.back();
        // After a rewind, a second play must also end by itself.
        p.play();
        QVERIFY(QTest::qWaitFor([&] { return !p.isPlaying(); }, kWait));
    }

    // Works on a copy so that clip.avi stays in place for the other tests.
    void fileDeletedWhilePlaying() {
        QVERIFY(QFile::copy(path("clip.avi"), path("doomed.avi")));
        MediaPlayer p;
        p.open(bytes("doomed.avi"));
        p.play();
        QVERIFY(playsPast(p, 200));
        QVERIFY(QFile::remove(path("doomed.avi")));
        QVERIFY(QTest::qWaitFor([&] { return !p.isPlaying(); }, kWait));
        // Play and close must still work after playback stopped because the file was removed.
        p.play();
        p.close();
        QVERIFY(!p.isOpen());
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(MediaPlayerTest)
#include "media_player_test.moc"

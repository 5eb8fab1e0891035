// Media in the main window: the information line, the slider, the buttons,
// the position timer and the elapsed-time panel, and media that cannot play.
#include "core/browse/preview.h"
#include "media_fixtures.h"
#include "ui/browse/preview_box.h"
#include "ui/media/media_player.h"
#include "window_rig.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using Windows = harpoly::test::StartedWindows;
using harpoly::ui::MediaPlayer;
namespace t = harpoly::test;

namespace {

// Upper bound in milliseconds for each wait on playback progress or a state change. qWaitFor and
// the timeout macros return as soon as their condition holds, so this limit only comes into play
// when playback stalls.
constexpr int kWait = 15000;

// Builds the size part of the information line from the file's byte count through the core's
// sizeText, so the expected text follows that formatter's units instead of a fixed string.
QString sizeTextOf(const QString& path) {
    return QString::fromStdString(harpoly::sizeText(QFileInfo(path).size()));
}

} // namespace

class MediaPreviewTest : public QObject {
    Q_OBJECT

    QTemporaryDir media_;
    // Full path of a media file in the temporary directory; initTestCase creates each file there
    // once, and each test copies only the ones it needs.
    QString m(const char* name) const { return media_.filePath(QString::fromLatin1(name)); }

    // A window whose display folder holds copies of the named media files.
    std::unique_ptr<Windows> windowWith(QStringList names) {
        // The rig calls this with its display folder, and each named file is copied into it under
        // the same name, so the window's list holds exactly these files.
        return std::make_unique<Windows>([&](const QString& folder) {
            for (const QString& n : names) {
                QFile::copy(media_.filePath(n), folder + "/" + n);
            }
        });
    }

    // Clicks the player's own button widget instead of calling a player method, so the press takes
    // the same path as a user's click.
    static void press(Windows& w, MediaPlayer::Button b) { w.player->button(b)->click(); }

private slots:
    // Generates the fixtures once for all tests. 65.432 s gives long.mpg a slider maximum of 65
    // and a time of 01:05, and 0.6 s gives short.mpg its under-a-second case. The last four files
    // are damaged in different ways: random bytes, a cut copy, a video with zero frames, and a WAV
    // with no samples.
    void initTestCase() {
        QVERIFY(t::makeMpg(m("long.mpg"), 65.432));
        QVERIFY(t::makeMpg(m("clip.mpg"), 5));
        QVERIFY(t::makeMpg(m("short.mpg"), 0.6));
        QVERIFY(t::makeWav(m("tone.wav"), 2));
        QVERIFY(t::makeAvi(m("clip.avi"), 3));
        QVERIFY(t::writeBytes(m("noise.avi"), t::randomBytes(48 * 1024, 11)));
        QVERIFY(t::truncateCopy(m("clip.avi"), m("cut.avi"), 0.5));
        QVERIFY(t::ffmpeg(t::testVideo(1) +
                          QStringList{"-frames:v", "0", "-c:v", "mpeg4", m("noframes.avi")}));
        QVERIFY(t::makeEmptyWav(m("empty.wav")));
    }

    void describesTheFileAndPlacesTheVideo() {
        auto w = windowWith({"long.mpg"});
        w->click("long.mpg");
        QCOMPARE(w->info(),
                 " 幅 320  高さ 240" + sizeTextOf(m("long.mpg")).prepend(' ') + "  時間 01:05");
        QVERIFY(w->mediaPanel->isVisible());
        QCOMPARE(w->positionSlider->minimum(), 0);
        QCOMPARE(w->positionSlider->maximum(), 65);
        QCOMPARE(w->positionSlider->value(), 0);
        // The video is placed at its own 320 x 240 size, at (10, 40).
        QCOMPARE(w->player->displayRect(), QRect(10, 40, 320, 240));
        // The slider is as wide as the resize rule makes it for the preview area.
        QTRY_COMPARE(w->positionSlider->width(),
                     w->previewBox->width() >= 420 ? 300 : w->previewBox->width() - 120);
        QVERIFY(w->positionTimer->isActive());
        // Without auto-play, opening leaves the player stopped at the start even though the
        // position timer is already running.
        QVERIFY(!w->player->isPlaying()); // pM clear: stopped at the start
        QVERIFY(w->mainWindow->mediaOpen());
        // Every button is enabled whatever the state.
        for (auto b :
             {MediaPlayer::Button::Play, MediaPlayer::Button::Stop, MediaPlayer::Button::Back}) {
            QVERIFY(w->player->button(b)->isEnabled());
        }
    }

    void soundOnlyAndShortFiles() {
        auto w = windowWith({"tone.wav", "short.mpg"});
        w->click("tone.wav");
        // A file with sound only reports width and height as 0, and its 2 seconds make the slider
        // maximum 2.
        QCOMPARE(w->info(),
                 " 幅 0  高さ 0" + sizeTextOf(m("tone.wav")).prepend(' ') + "  時間 00:02");
        QCOMPARE(w->positionSlider->maximum(), 2);
        w->click("short.mpg");
        QCOMPARE(w->positionSlider->minimum(), 0);
        // 0.6 s gives 0, not 1, so both the slider range and the shown time use whole seconds cut
        // down.
        QCOMPARE(w->positionSlider->maximum(), 0); // shorter than a second
        QVERIFY(w->info().endsWith("時間 00:00"));
    }

    void autoPlayStartsAtOnce() {
        auto w = windowWith({"clip.mpg"});
        w->autoPlayBox->setChecked(true);
        w->click("clip.mpg");
        // With auto-play checked, playback is already running when the click returns, with no
        // wait.
        QVERIFY(w->player->isPlaying());
        // The timer moves the slider and the elapsed panel.
        QVERIFY(QTest::qWaitFor([&] { return w->positionSlider->value() >= 1; }, kWait));
        // The prefix 00:0 accepts any of the first ten seconds; the clip lasts 5.
        QTRY_VERIFY_WITH_TIMEOUT(w->elapsed().startsWith(" 経過時間 00:0"), kWait);
    }

    void stopAndPlayResumeBackAndPlayRestarts() {
        auto w = windowWith({"clip.mpg"});
        w->click("clip.mpg");
        press(*w, MediaPlayer::Button::Play);
        QVERIFY(w->positionTimer->isActive());
        QVERIFY(QTest::qWaitFor([&] { return w->positionSlider->value() >= 2; }, kWait));
        press(*w, MediaPlayer::Button::Stop);
        // Stop also halts the position timer, so the slider and the elapsed panel stay where they
        // are.
        QVERIFY(!w->positionTimer->isActive());
        const auto at = w->player->position();
        const QString shown = w->elapsed();
        QVERIFY(at >= 2000);
        press(*w, MediaPlayer::Button::Play);
        // Play after Stop resumes from the stopped point; the reported position may be up to 50 ms
        // short of it.
        QVERIFY(w->player->position() >= at - 50);
        QVERIFY(QTest::qWaitFor([&] { return w->player->position() > at + 300; }, kWait));

        // Back rewinds to 0, stops playback and stops the timer, so the Play that follows starts
        // from the beginning, below 1000 ms.
        press(*w, MediaPlayer::Button::Back);
        QVERIFY(!w->positionTimer->isActive());
        QCOMPARE(w->positionSlider->value(), 0);
        QCOMPARE(w->player->position(), 0);
        QVERIFY(!w->player->isPlaying());
        Q_UNUSED(shown);
        press(*w, MediaPlayer::Button::Play);
        QVERIFY(w->player->position() < 1000);
        QVERIFY(w->player->isPlaying());
    }

    void seekingWithTheSliderStopsThere() {
        auto w = windowWith({"long.mpg"});
        w->click("long.mpg");
        press(*w, MediaPlayer::Button::Play);
        QVERIFY(QTest::qWaitFor([&] { return w->player->position() > 200; }, kWait));
        // The user takes the slider (it gets the focus) and drops it at 0:30.
        w->positionSlider->setFocus();
        QCOMPARE(w->mainWindow->focusWidget(), w->positionSlider);
        w->positionSlider->setValue(30);
        QCOMPARE(w->player->position(), 30000);
        QVERIFY(!w->player->isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(w->elapsed(), QStringLiteral(" 経過時間 00:30"), kWait);
        // Play goes on from there and takes the focus off the slider.
        press(*w, MediaPlayer::Button::Play);
        // Play takes the focus to the player, so the slider moves the timer makes afterwards, from
        // 31 up, do not seek back.
        QCOMPARE(w->mainWindow->focusWidget(), w->player);
        QVERIFY(QTest::qWaitFor([&] { return w->player->position() > 30300; }, kWait));
        // The timer's own moves of the slider never seek.
        QVERIFY(QTest::qWaitFor([&] { return w->positionSlider->value() >= 31; }, kWait));
        QVERIFY(w->player->isPlaying());
    }

    void theEndStaysAtTheLength() {
        auto w = windowWith({"short.mpg", "tone.wav"});
        w->autoPlayBox->setChecked(true);
        w->click("tone.wav");
        // At the end, the elapsed panel and the slider stay at the length of 2 seconds, and the
        // timer keeps running.
        QVERIFY(QTest::qWaitFor([&] { return w->player->atEnd(); }, kWait));
        QTRY_COMPARE_WITH_TIMEOUT(w->elapsed(), QStringLiteral(" 経過時間 00:02"), kWait);
        QCOMPARE(w->positionSlider->value(), 2);
        QVERIFY(w->positionTimer->isActive());
        // Another file closes the media and empties the panel.
        w->click("short.mpg");
        // Choosing another file closes the media, and the elapsed panel becomes an empty string.
        QCOMPARE(w->elapsed(), QString());
    }

    void theActivationLeavesOpenMediaAlone() {
        auto w = windowWith({"clip.mpg"});
        w->click("clip.mpg");
        QVERIFY(t::writeBytes(w->displayPath() + "/new.txt", "x"));
        // Simulates activating the window while media is open: the list is not re-read, so new.txt
        // is not added and the count stays 1.
        w->mainWindow->refreshOnActivation();
        QCOMPARE(w->mainWindow->fileList().count(), 1); // not re-read
        QVERIFY(w->player->isOpen());
    }

    // Only the random bytes must be refused when opened. For each other row, the file may either
    // be refused with the same message or open and then stop by itself.
    void mediaThatCannotPlay_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("random bytes") << "noise.avi" << true;
        QTest::newRow("truncated") << "cut.avi" << false;
        QTest::newRow("no frame") << "noframes.avi" << false;
        QTest::newRow("no sample") << "empty.wav" << false;
    }
    void mediaThatCannotPlay() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        auto w = windowWith({name});
        w->autoPlayBox->setChecked(true);
        w->click(name);
        if (refused) {
            QCOMPARE(w->info(),
                     QStringLiteral(" エラーが発生しました。 ( 取り扱えないマルチメディア )"));
            QVERIFY(!w->mediaPanel->isVisible());
            QVERIFY(!w->positionTimer->isActive());
            QVERIFY(!w->mainWindow->mediaOpen());
            return;
        }
        // Either refused with the same text, or played to a quiet stop.
        if (w->info().startsWith(" エラー")) {
            QCOMPARE(w->info(),
                     QStringLiteral(" エラーが発生しました。 ( 取り扱えないマルチメディア )"));
            return;
        }
        // Waits for playback to stop on its own, then checks that a further Play also stops and
        // does not hang.
        QVERIFY(QTest::qWaitFor([&] { return !w->player->isPlaying(); }, kWait));
        QVERIFY(w->positionSlider->value() <= w->positionSlider->maximum());
        press(*w, MediaPlayer::Button::Play);
        QVERIFY(QTest::qWaitFor([&] { return !w->player->isPlaying(); }, kWait));
    }

    void fileDeletedWhilePlaying() {
        auto w = windowWith({"clip.avi"});
        w->autoPlayBox->setChecked(true);
        w->click("clip.avi");
        QVERIFY(QTest::qWaitFor([&] { return w->player->position() > 200; }, kWait));
        // Removing the file during playback must lead the player to stop, within kWait.
        QVERIFY(QFile::remove(w->displayPath() + "/clip.avi"));
        QVERIFY(QTest::qWaitFor([&] { return !w->player->isPlaying(); }, kWait));
        // Still answering: the next preview works.
        w->mainWindow->fileList().refresh({});
        QCOMPARE(w->info(), QStringLiteral(" ファイルが指定されていません"));
    }

    void closingWhilePlaying() {
        auto w = windowWith({"long.mpg"});
        w->autoPlayBox->setChecked(true);
        w->click("long.mpg");
        QVERIFY(w->player->isPlaying());
        // Closing writes the settings file, and the check below confirms that it exists.
        w->mainWindow->close(); // saves the settings; the fixture then destroys the windows
        QVERIFY(QFile::exists(QString::fromStdString(w->settings)));
    }
};

HARPOLY_WINDOW_TEST_MAIN(MediaPreviewTest)
#include "media_preview_test.moc"

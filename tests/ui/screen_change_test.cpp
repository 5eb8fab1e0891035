// Moved to a screen of another device pixel ratio, the window's picture, icon
// and metafile are made again for the new screen's device pixels. Two
// offscreen screens side by side, of ratio 1 and 2 (the test's own screen
// configuration).
#include "../core/imaging/metafile_builder.h"
#include "generate/icon_test_files.h"
#include "window_rig.h"

#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <fstream>

namespace t = harpoly::test;
namespace mf = harpoly::metafile_testing;

namespace {

constexpr int kWait = 15000;

void writeBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
        static_cast<qint64>(bytes.size()));
}

QScreen* screenOfRatio(qreal ratio) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == ratio) {
            return screen;
        }
    }
    return nullptr;
}

} // namespace

class ScreenChangeTest : public QObject {
    Q_OBJECT

private slots:
    void whatThePaneShowsIsMadeAgainForTheNewScreensPixels_data() {
        QTest::addColumn<QString>("name");
        // The picture's width in device pixels on the screen of ratio 1, then 2.
        QTest::addColumn<int>("plainWidth");
        QTest::addColumn<int>("denseWidth");
        QTest::newRow("photo") << "a.jpg" << 1000 << 2000;
        QTest::newRow("icon: its image of twice the size") << "b.ico" << 32 << 64;
        QTest::newRow("metafile") << "c.emf" << 933 << 1866;
    }
    void whatThePaneShowsIsMadeAgainForTheNewScreensPixels() {
        QFETCH(QString, name);
        QFETCH(int, plainWidth);
        QFETCH(int, denseWidth);
        QScreen* plain = screenOfRatio(1.0);
        QScreen* dense = screenOfRatio(2.0);
        QVERIFY(plain != nullptr && dense != nullptr);
        t::WindowRig w;
        {
            QImage photo(3000, 2000, QImage::Format_RGB32);
            photo.fill(qRgb(30, 140, 90));
            QVERIFY(photo.save(w.displayPath() + "/a.jpg", "JPG", 90));
            using namespace harpoly::icon_test;
            writeBytes(w.displayPath() + "/b.ico",
                       icoFile({solidImage(32, 24, 0xC80000u), solidImage(64, 24, 0x0000C8u)}));
            mf::EmfBuilder emf(1600, 1200);
            emf.createBrush(1, 0, 0x2080C0).select(1).rectangle(0, 0, 1600, 1200);
            writeBytes(w.displayPath() + "/c.emf", emf.finish());
        }
        t::writeFile(w.settings,
                     "[Ext]\r\nImg=jpg,jpeg,bmp,ico,wmf,emf\r\n[Set]\r\nDir=" + w.display + "\r\n");
        w.start();
        w.mainWindow->windowHandle()->setScreen(plain);
        const QSize pane(1000, 700);
        w.mainWindow->resize(w.mainWindow->size() + (pane - w.previewBox->viewport()->size()));
        QTRY_COMPARE(w.previewBox->viewport()->size(), pane);
        w.click(name);
        QTRY_COMPARE(w.currentName(), name);
        QTRY_COMPARE_WITH_TIMEOUT(w.imagePane->picture().width(), plainWidth, kWait);
        const QRect drawn = w.imagePane->drawnRect();

        // Moved to the denser screen and back: made again each time, drawn
        // in the same place of the window.
        for (const auto& [screen, width] : {std::pair{dense, denseWidth}, {plain, plainWidth}}) {
            w.mainWindow->windowHandle()->setScreen(screen);
            QTRY_COMPARE(w.mainWindow->devicePixelRatioF(), screen->devicePixelRatio());
            QTRY_COMPARE_WITH_TIMEOUT(w.imagePane->picture().width(), width, kWait);
            QVERIFY(w.imagePane->isVisible());
            QCOMPARE(w.imagePane->drawnRect(), drawn);
        }
    }
};

int main(int argc, char** argv) {
    // Two screens side by side: one of ratio 1, one of ratio 2.
    QTemporaryDir config;
    const std::string path = config.filePath("screens.json").toStdString();
    std::ofstream(path) << R"({"screens":[)"
                        << R"({"name":"plain","x":0,"y":0,"width":1920,"height":1080,)"
                        << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
                        << R"({"name":"dense","x":1920,"y":0,"width":1920,"height":1080,)"
                        << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":2}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.c_str());
    harpoly::ui::HarpolyApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ScreenChangeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "screen_change_test.moc"

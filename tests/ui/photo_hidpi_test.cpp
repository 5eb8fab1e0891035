// On a screen of device pixel ratio 2 (run with QT_SCALE_FACTOR=2) pictures
// are decoded for the device pixels they are drawn with, while the fit rule
// and the geometry stay in the window's own pixels.
#include "generate/icon_test_files.h"
#include "window_rig.h"

#include <QFile>
#include <QImage>

using Windows = harpoly::test::StartedWindows;

namespace {

constexpr int kWait = 15000;

void writeJpeg(const QString& path, QSize size, QRgb colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QVERIFY(picture.save(path, "JPG", 90));
}

void writeBytes(const QString& path, const harpoly::icon_test::Bytes& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
        static_cast<qint64>(bytes.size()));
}

} // namespace

class PhotoHiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void aPictureIsDecodedForTheDevicePixelsItIsDrawnWith() {
        Windows w([](const QString& folder) {
            writeJpeg(folder + "/big.jpg", QSize(3000, 2000), qRgb(30, 140, 90));
        });
        QCOMPARE(w.mainWindow->devicePixelRatioF(), 2.0);
        const QSize pane(1000, 700);
        const QSize now = w.previewBox->viewport()->size();
        w.mainWindow->resize(w.mainWindow->size() + (pane - now));
        QTRY_COMPARE(w.previewBox->viewport()->size(), pane);
        w.mainWindow->previewCurrentEntry();
        QTRY_VERIFY_WITH_TIMEOUT(w.imagePane->isVisible() && w.imagePane->hasPicture(), kWait);
        // Fitted in the window's pixels; decoded for twice as many each way.
        QCOMPARE(w.imagePane->drawnRect(), QRect(0, 17, 1000, 666));
        QTRY_COMPARE_WITH_TIMEOUT(w.imagePane->picture().size(), QSize(2000, 1333), kWait);
        QCOMPARE(w.imagePane->ownSize(), QSize(3000, 2000));
        QVERIFY(w.info().startsWith(QStringLiteral(" 幅 3000  高さ 2000 ")));
        // Previewed again, it is the picture kept at the device size.
        w.mainWindow->previewCurrentEntry();
        QTRY_COMPARE_WITH_TIMEOUT(w.imagePane->picture().size(), QSize(2000, 1333), kWait);
    }

    // An icon is shown at the size of its standard image, drawn from the
    // image of twice that size when the file holds one.
    void anIconIsDrawnFromItsImageForTheDevicePixels() {
        using namespace harpoly::icon_test;
        Windows w([](const QString& folder) {
            writeBytes(folder + "/a.ico",
                       icoFile({solidImage(32, 24, 0xC80000u), solidImage(64, 24, 0x0000C8u),
                                solidImage(16, 24, 0x00C800u)}));
        });
        QCOMPARE(w.mainWindow->devicePixelRatioF(), 2.0);
        w.mainWindow->previewCurrentEntry();
        QTRY_VERIFY_WITH_TIMEOUT(w.imagePane->isVisible() && w.imagePane->hasPicture(), kWait);
        QCOMPARE(w.imagePane->picture().size(), QSize(64, 64));
        QCOMPARE(w.imagePane->picture().pixel(40, 40), qRgb(0, 0, 200));
        QCOMPARE(w.imagePane->ownSize(), QSize(32, 32));
        QCOMPARE(w.imagePane->drawnRect().size(), QSize(32, 32));
        QTRY_VERIFY_WITH_TIMEOUT(w.info().startsWith(QStringLiteral(" 幅 32  高さ 32 ")), kWait);
    }
};

HARPOLY_WINDOW_TEST_MAIN(PhotoHiDpiTest)
#include "photo_hidpi_test.moc"

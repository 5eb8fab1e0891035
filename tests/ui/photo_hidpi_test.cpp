// On a screen of device pixel ratio 2 (run with QT_SCALE_FACTOR=2) pictures
// are decoded for the device pixels they are drawn with, while the fit rule
// and the geometry stay in the window's own pixels.
#include "window_rig.h"

#include <QImage>

using Windows = harpoly::test::StartedWindows;

namespace {

constexpr int kWait = 15000;

void writeJpeg(const QString& path, QSize size, QRgb colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QVERIFY(picture.save(path, "JPG", 90));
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
};

HARPOLY_WINDOW_TEST_MAIN(PhotoHiDpiTest)
#include "photo_hidpi_test.moc"

// Photos as the preview shows them: turned upright by their EXIF orientation
// in the main window and in full screen, fitted and at their own size, with
// the stored size in the information line; colours converted from their
// profile to sRGB.
#include "core/browse/preview.h"
#include "core/imaging/jpeg_decoder.h"
#include "imaging/photo_fixtures.h"
#include "window_rig.h"

#include <QFileInfo>

using Windows = harpoly::test::StartedWindows;
namespace photo = harpoly::photo_testing;

namespace {

constexpr int kWait = 15000;
// Larger than the pane, so that the fit mode shrinks it.
constexpr int kStoredWidth = 1600;
constexpr int kStoredHeight = 800;

enum Corner { TL, TR, BL, BR };
const QRgb kQuarters[4] = {photo::kTopLeft, photo::kTopRight, photo::kBottomLeft,
                           photo::kBottomRight};

// For each orientation, the stored corner seen at the upright top-left.
const Corner kSeenTopLeft[9] = {TL, TL, TR, BR, BL, TL, BL, BR, TR};

bool near(QRgb a, QRgb b, int within) {
    return std::abs(qRed(a) - qRed(b)) <= within && std::abs(qGreen(a) - qGreen(b)) <= within &&
           std::abs(qBlue(a) - qBlue(b)) <= within;
}

QString nameOf(int orientation) {
    return QStringLiteral("o%1.jpg").arg(orientation);
}

void writeBytes(const QString& path, const photo::Bytes& bytes) {
    harpoly::test::writeFile(QFile::encodeName(path).toStdString(),
                             std::string(bytes.begin(), bytes.end()));
}

// o1.jpg to o8.jpg: one picture of four coloured quarters, in each EXIF
// orientation.
void orientedPhotos(const QString& folder) {
    const photo::Bytes stored = photo::quartersJpeg(kStoredWidth, kStoredHeight);
    for (int o = 1; o <= 8; ++o) {
        writeBytes(folder + "/" + nameOf(o),
                   photo::withSegments(stored, {photo::exifSegment(photo::exifBlock(o))}));
    }
}

// The colour painted a few pixels inside the top-left corner of the picture.
QRgb paintedTopLeft(Windows& w) {
    const QImage painted = w.imagePane->grab().toImage();
    const QRect drawn = w.imagePane->drawnRect();
    return painted.pixel(drawn.topLeft() + QPoint(4, 4));
}

} // namespace

class PhotoDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void eachOrientationShowsTheTopLeftCornerWhereItBelongs_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("main window") << "main";
        QTest::newRow("full screen, fitted") << "full";
        QTest::newRow("full screen, own size") << "natural";
    }
    void eachOrientationShowsTheTopLeftCornerWhereItBelongs() {
        QFETCH(QString, where);
        Windows w(orientedPhotos);
        if (where != "main") {
            w.fullScreenButton->click();
            QVERIFY(QTest::qWaitForWindowExposed(w.fullScreen));
        }
        if (where == "natural") {
            w.item("N3")->trigger();
        }
        for (int o = 1; o <= 8; ++o) {
            w.mainWindow->makeEntryCurrent(w.row(nameOf(o)));
            const bool turned = o >= 5;
            const QSize upright =
                turned ? QSize(kStoredHeight, kStoredWidth) : QSize(kStoredWidth, kStoredHeight);
            QTRY_VERIFY_WITH_TIMEOUT(w.imagePane->isVisible() && w.imagePane->ownSize() == upright,
                                     kWait);
            // Fitted by the rule to the upright picture, or at its own size.
            const QRect drawn = w.imagePane->drawnRect();
            if (where == "natural") {
                QCOMPARE(drawn, QRect(QPoint(0, 0), upright));
            } else {
                const QSize area = w.imagePane->size();
                const harpoly::DrawRect fit = harpoly::pictureRect(
                    upright.width(), upright.height(), area.width(), area.height());
                QCOMPARE(drawn, QRect(fit.x, fit.y, fit.width, fit.height));
            }
            QTRY_VERIFY2_WITH_TIMEOUT(near(paintedTopLeft(w), kQuarters[kSeenTopLeft[o]], 40),
                                      qPrintable(QStringLiteral("orientation %1").arg(o)), kWait);
            // The information line tells the picture as it is stored, as the
            // JPEG selection measures it.
            const QString size = QString::fromStdString(
                harpoly::sizeText(QFileInfo(w.displayPath() + "/" + nameOf(o)).size()));
            QCOMPARE(w.info(),
                     QStringLiteral(" 幅 %1  高さ %2 ").arg(kStoredWidth).arg(kStoredHeight) +
                         size);
        }
    }

    void aDisplayP3PhotoShowsTheSrgbColoursLcmsComputes() {
        // Pure P3 red on the left, and a colour that lies inside sRGB, where
        // taking the numbers as sRGB would show another colour, on the right.
        const QRgb kRight = qRgb(200, 100, 50);
        static const auto pixel = [](int x, int) -> std::uint32_t {
            return x < 32 ? 0xFF0000u : 0xC86432u;
        };
        const photo::Bytes plain = photo::encodeJpeg(64, 32, pixel);
        const photo::Bytes p3 = photo::displayP3Profile();
        Windows w([&](const QString& folder) {
            writeBytes(folder + "/p3.jpg", photo::withSegments(plain, photo::iccSegments(p3)));
        });
        w.mainWindow->makeEntryCurrent(w.row("p3.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(w.imagePane->isVisible() && w.imagePane->hasPicture(), kWait);
        // The samples the file holds, as libjpeg decodes them, through lcms2.
        const harpoly::DecodedPicture stored =
            harpoly::decodeJpegMemory(plain.data(), plain.size());
        const QImage painted = w.imagePane->grab().toImage();
        const QRect drawn = w.imagePane->drawnRect();
        for (const int x : {8, 56}) {
            const std::uint32_t sample = stored.image.at(x, 16) & 0xFFFFFF;
            const QRgb expected = photo::lcmsSrgbOf(p3, sample);
            const QRgb shown = painted.pixel(drawn.topLeft() + QPoint(x, 16));
            QVERIFY2(near(shown, expected, 2), qPrintable(QStringLiteral("x %1: shown %2, lcms2 %3")
                                                              .arg(x)
                                                              .arg(shown & 0xFFFFFF, 6, 16)
                                                              .arg(expected & 0xFFFFFF, 6, 16)));
        }
        QVERIFY(!near(painted.pixel(drawn.topLeft() + QPoint(56, 16)), kRight, 6));
    }
};

HARPOLY_WINDOW_TEST_MAIN(PhotoDisplayTest)
#include "photo_display_test.moc"

// Metafiles in the preview: an EMF listed under Img is described by its own
// size as soon as it is chosen, drawn sharp into the fitted rectangle in the main window, at its
// own size in full-screen natural mode, and a damaged one is reported.
#include "../core/imaging/metafile_builder.h"
#include "window_rig.h"

#include <QImage>
#include <QScrollBar>

namespace t = harpoly::test;
namespace mf = harpoly::metafile_testing;

namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

// A 1600 x 1200 picture: white, a red rectangle over its left half and a blue
// one over the bottom-right quarter (without a pen, a rectangle fills a pixel
// less than its box across and down, so each box reaches a pixel further).
mf::Bytes twoRectangles() {
    mf::EmfBuilder emf(1600, 1200);
    emf.createPen(1, 5 /* PS_NULL */, 0, 0).select(1);
    emf.createBrush(2, 0, kRed).select(2).rectangle(0, 0, 801, 1201);
    emf.createBrush(3, 0, kBlue).select(3).rectangle(800, 600, 1601, 1201);
    return emf.finish();
}

void writeBytes(const std::string& path, const mf::Bytes& bytes) {
    t::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

struct MetafileWindows : t::WindowRig {
    MetafileWindows() {
        writeBytes(display + "a.emf", twoRectangles());
        writeBytes(display + "b.emf", mf::Bytes{0x01, 0x00, 0x00, 0x00, 0x6C, 0x00}); // cut short
        // A plain WMF: its size is what it draws.
        writeBytes(display + "c.wmf", mf::WmfBuilder().rectangle(10, 10, 310, 210).finish());
        t::writeFile(settings,
                     "[Ext]\r\nImg=jpg,jpeg,bmp,ico,wmf,emf\r\n[Set]\r\nDir=" + display + "\r\n");
        start();
    }
    QRgb pixelAt(QPoint p) { return imagePane->grab().toImage().pixel(p); }
};

} // namespace

class MetafilePreviewTest : public QObject {
    Q_OBJECT

private slots:
    void fitsIntoTheMainWindowAndShowsItsOwnSizeInFullScreen() {
        MetafileWindows w;
        QCOMPARE(w.currentName(), QStringLiteral("a.emf"));
        // Read and drawn off the window thread; the line is written from the
        // header at once, before the drawing comes.
        QCOMPARE(w.info(), QStringLiteral(" 幅 1600  高さ 1200  サイズ 0KB"));
        QVERIFY(!w.imagePane->hasPicture());
        QTRY_VERIFY(w.imagePane->isVisible());

        // Fit: shrunk, centred, the halves where the picture has them.
        const QRect drawn = w.imagePane->drawnRect();
        QVERIFY(drawn.width() < 1600 && drawn.height() < 1200);
        QVERIFY(qAbs(drawn.width() * 3 - drawn.height() * 4) <= 4); // 4:3 kept
        const QPoint c = drawn.center();
        QCOMPARE(w.pixelAt({drawn.left() + drawn.width() / 4, c.y()}), qRgb(255, 0, 0));
        QCOMPARE(w.pixelAt({drawn.left() + 3 * drawn.width() / 4, drawn.top() + 5}),
                 qRgb(255, 255, 255));
        QCOMPARE(w.pixelAt({drawn.right() - 3, drawn.bottom() - 3}), qRgb(0, 0, 255));

        // Full screen, natural size: the pane takes the picture's own size and
        // the area scrolls; the blue quarter starts at (800, 600).
        w.fullScreenButton->click();
        QVERIFY(QTest::qWaitForWindowExposed(w.fullScreen));
        QTRY_VERIFY(w.imagePane->hasPicture());
        QTest::keyClick(w.fullScreen->focusWidget() ? w.fullScreen->focusWidget() : w.fullScreen,
                        Qt::Key_Insert);
        QCOMPARE(w.imagePane->mode(), harpoly::PictureMode::Natural);
        QCOMPARE(w.imagePane->drawnRect(), QRect(0, 0, 1600, 1200));
        QTRY_COMPARE(w.imagePane->size(), QSize(1600, 1200));
        // Drawn again at its own size once that drawing arrives.
        QTRY_COMPARE(w.imagePane->picture().size(), QSize(1600, 1200));
        QCOMPARE(w.pixelAt({799, 700}), qRgb(255, 0, 0));
        QCOMPARE(w.pixelAt({800, 700}), qRgb(0, 0, 255));
        QCOMPARE(w.pixelAt({1000, 599}), qRgb(255, 255, 255));
        QTRY_VERIFY(w.previewBox->verticalScrollBar()->maximum() > 0);
        w.item("N9")->trigger();
    }

    void aPlainWmfIsDescribedOnceItIsRead() {
        MetafileWindows w;
        w.click(QStringLiteral("c.wmf"));
        QTRY_COMPARE(w.info(), QStringLiteral(" 幅 300  高さ 200  サイズ 0KB"));
        QTRY_VERIFY(w.imagePane->hasPicture());
    }

    void aDamagedMetafileIsReportedAsInvalidPictureData() {
        MetafileWindows w;
        w.click(QStringLiteral("b.emf"));
        // Found when it is read, off the window thread.
        QTRY_COMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正な画像データ )"));
        QVERIFY(!w.imagePane->isVisible());
        QVERIFY(!w.imagePane->hasPicture());
    }
};

HARPOLY_WINDOW_TEST_MAIN(MetafilePreviewTest)
#include "metafile_preview_test.moc"

// The window stays responsive while hostile files preview: each file of the
// hostile-file table is clicked in the list, and a timer that ticks every few
// milliseconds on the window thread records the longest stretch in which the
// event loop did not turn (what a user feels as a frozen window), from the
// click until the preview has settled or five seconds have passed.
//
// The limit is far above the tenth of a second the window aims for, so that
// a loaded machine does not break it, and far below the seconds to minutes
// that a reader on the window thread costs.
#include "robustness/hostile_files.h"
#include "robustness/sparse_file.h"
#include "ui/picture/picture_reader.h"
#include "window_rig.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace t = harpoly::test;
namespace h = harpoly::hostile;

namespace {

constexpr qint64 kStallLimitMs = 1500;
constexpr int kWatchMs = 5000;

// The longest time between two turns of the event loop while it runs.
class StallProbe {
public:
    StallProbe() {
        ticks_.setInterval(2);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longest_ = 0;
        since_.start();
        ticks_.start();
    }
    qint64 stop() {
        tick();
        ticks_.stop();
        return longest_;
    }

private:
    void tick() { longest_ = std::max(longest_, since_.restart()); }
    QTimer ticks_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

struct HostileFile {
    const char* what;
    const char* name;
    std::function<void(const std::string& path)> write;
};

std::vector<HostileFile> hostileFiles() {
    const auto bytes = [](auto make) {
        return [make](const std::string& path) {
            const h::Bytes b = make();
            t::writeFile(path, std::string(b.begin(), b.end()));
        };
    };
    const auto text = [](auto make) {
        return [make](const std::string& path) { t::writeFile(path, make()); };
    };
    return {
        {"1 MiB of text without a line break (.txt)", "line.txt",
         text([] { return h::oneLine(1u << 20); })},
        {"1 MiB of text without a line break (.css)", "line.css",
         text([] { return h::oneLine(1u << 20); })},
        {"1 MiB of text without a line break (.html)", "line.html",
         text([] { return h::oneLine(1u << 20); })},
        {"16 MiB of text without a line break", "line16.txt",
         text([] { return h::oneLine(16u << 20); })},
        {"an RTF whose 16 MiB are one paragraph", "one_rtf.txt", text(h::richOneParagraph)},
        {"an RTF of 4.8 million short formatted runs", "runs_rtf.txt", text(h::richManyRuns)},
        {"an icon whose PNG carries 999 compressed text chunks", "text.ico", bytes([] {
             return harpoly::icon_test::icoFile(
                 {{16, 16, 32, h::pngFile(16, 16, 16, 999, 8u << 20)}});
         })},
        {"an EMF stretching a PNG of 32767 x 32767", "png.emf", bytes([] {
             return h::EmfBuilder(100, 100)
                 .stretchDib(0, 0, 100, 100, h::embedded(5, h::pngFile(32767, 32767, 4000)))
                 .finish();
         })},
        {"an EMF with five 144-byte JPEGs declaring 10000 x 10000", "jpeg.emf", bytes([] {
             const h::Bytes jpeg = h::jpegDeclaring(10000, 10000, false, true, 8);
             h::EmfBuilder emf(100, 100);
             for (int i = 0; i < 5; ++i) {
                 emf.stretchDib(0, 0, 100, 100, h::embedded(4, jpeg));
             }
             return emf.finish();
         })},
        {"a WMF that fills the object table and frees slot 0 again and again", "slots.wmf",
         bytes([] {
             h::WmfBuilder wmf;
             wmf.windowExt(100, 100).rectangle(0, 0, 50, 50);
             for (int i = 0; i < 65536; ++i) {
                 wmf.createBrush(0, 0xFF0000u);
             }
             for (int i = 0; i < 200000; ++i) {
                 wmf.record(0x01F0, {0}).createBrush(0, 0x00FF00u).createBrush(0, 0x0000FFu);
             }
             return wmf.finish();
         })},
        {"an EMF with one POLYTEXTOUTW of 26,000 strings", "text.emf", bytes([] {
             return h::EmfBuilder(100, 100).bytes(h::polyTextOfWholeRecords(26000)).finish();
         })},
        {"an EMF with an XOR clip of 1,000 overlapping rectangles", "clip.emf",
         bytes([] { return h::xorClipEmf(1000); })},
        {"an arithmetic-coded JPEG declaring 38387 x 62976", "arith.jpg",
         bytes([] { return h::jpegDeclaring(38387, 62976, true, false); })},
        {"a sparse 1.5 GB file of FF D8 and zeros named .jpg", "zeros.jpg",
         [](const std::string& path) {
             t::writeSparse(path, 1536ull << 20, {{0, h::Bytes{0xFF, 0xD8}}});
         }},
        {"a one-row BMP declaring 5 x 10^8 pixels in a sparse 1.5 GB file", "row.bmp",
         [](const std::string& path) {
             h::Bytes header(54, 0);
             header[0] = 'B';
             header[1] = 'M';
             harpoly::icon_test::set32(header, 10, 54);
             harpoly::icon_test::set32(header, 14, 40);
             harpoly::icon_test::set32(header, 18, 500'000'000);
             harpoly::icon_test::set32(header, 22, 1);
             harpoly::icon_test::set16(header, 26, 1);
             harpoly::icon_test::set16(header, 28, 24);
             t::writeSparse(path, 54 + 1'500'000'000ull, {{0, header}});
         }},
        {"127 MiB of Shift-JIS text with line breaks", "big_sjis.txt",
         text([] { return h::shiftJisLines(127u << 20); })},
    };
}

} // namespace

class WindowStallTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowAnswersWhileEachHostileFilePreviews() {
        const std::vector<HostileFile> files = hostileFiles();
        t::StartedWindows w(
            [&](const QString& folder) {
                for (const HostileFile& f : files) {
                    f.write(folder.toStdString() + "/" + f.name);
                }
                t::writeFile(folder.toStdString() + "/zz_rest.txt", "休み\n");
            },
            "");
        auto* reader = w.mainWindow->findChild<harpoly::ui::PictureReader*>("pictureReader");
        QVERIFY(reader != nullptr);
        QString failures;
        for (const HostileFile& f : files) {
            // Between two files the window rests on a short text.
            w.click(QStringLiteral("zz_rest.txt"));
            QTRY_VERIFY(!w.textPane->loading());
            StallProbe probe;
            probe.start();
            QElapsedTimer clicking;
            clicking.start();
            w.click(QString::fromUtf8(f.name));
            const qint64 click = clicking.elapsed();
            // Settled: nothing loads or decodes any more, or the watch ends.
            QElapsedTimer watching;
            watching.start();
            while (watching.elapsed() < kWatchMs &&
                   (w.textPane->loading() || reader->decodesInFlight() > 0)) {
                QTest::qWait(5);
            }
            QTest::qWait(50);
            const qint64 longest = std::max(click, probe.stop());
            std::printf("[ stall    ] %s: longest %lld ms (the click itself %lld ms)\n", f.what,
                        static_cast<long long>(longest), static_cast<long long>(click));
            if (longest >= kStallLimitMs) {
                failures += QStringLiteral("%1: %2 ms\n").arg(f.what).arg(longest);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }
};

HARPOLY_WINDOW_TEST_MAIN(WindowStallTest)
#include "window_stall_test.moc"

// The window stays responsive while hostile files preview: each file of the
// hostile-file table is clicked in the list, and a timer that ticks every few
// milliseconds on the window thread records the longest stretch between two
// turns of the event loop (what a user feels as a frozen window), from the
// click until the preview has settled or five seconds have passed, and the
// click that leaves the file again.
//
// The stretch is measured in the processor time the window thread spent in
// it, which other programs on a loaded machine do not lengthen; its length
// on the clock is printed beside it. The limit is far above the tenth of a
// second the window aims for and far below the seconds that a reader on the
// window thread, or a line laid out whole, costs.
#include "process_status.h"
#include "robustness/hostile_files.h"
#include "robustness/sparse_file.h"
#include "ui/picture/picture_reader.h"
#include "window_rig.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace t = harpoly::test;
namespace h = harpoly::hostile;

namespace {

constexpr double kTurnCpuLimitMs = 400;
constexpr int kWatchMs = 5000;

// The processor time of the whole process (window thread and workers).
double processCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest time between two turns of the event loop while it runs: in
// processor time of the window thread (the probe ticks on it) and on the
// clock.
class StallProbe {
public:
    StallProbe() {
        ticks_.setInterval(2);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longestCpuMs_ = 0;
        longestMs_ = 0;
        cpuMs_ = threadCpuMs();
        since_.start();
        ticks_.start();
    }
    void stop() {
        tick();
        ticks_.stop();
    }
    double longestCpuMs() const { return longestCpuMs_; }
    qint64 longestMs() const { return longestMs_; }

private:
    void tick() {
        const double cpu = threadCpuMs();
        longestCpuMs_ = std::max(longestCpuMs_, cpu - cpuMs_);
        cpuMs_ = cpu;
        longestMs_ = std::max(longestMs_, since_.restart());
    }
    QTimer ticks_;
    QElapsedTimer since_;
    double cpuMs_ = 0;
    double longestCpuMs_ = 0;
    qint64 longestMs_ = 0;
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
        {"an RTF of 1.9 million short paragraphs in 16 MiB", "pars_rtf.txt", text([] {
             std::string rtf = "{\\rtf1\\ansi ";
             while (rtf.size() < (16u << 20)) {
                 rtf += "line\\par ";
             }
             return rtf + "}";
         })},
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
        // Every file of the table previews: its extension is in the lists.
        t::WindowRig w;
        for (const HostileFile& f : files) {
            f.write(w.displayPath().toStdString() + "/" + f.name);
        }
        t::writeFile(w.displayPath().toStdString() + "/zz_rest.txt", "休み\n");
        t::writeFile(w.settings, "[Ext]\r\nTxt=txt,css,html\r\nImg=jpg,jpeg,bmp,ico,emf,wmf\r\n"
                                 "[Set]\r\nDir=" +
                                     w.display + "\r\n");
        w.start();
        auto* reader = w.mainWindow->findChild<harpoly::ui::PictureReader*>("pictureReader");
        QVERIFY(reader != nullptr);
        QString failures;
        w.click(QStringLiteral("zz_rest.txt"));
        for (const HostileFile& f : files) {
            // Between two files the window rests on a short text.
            QTRY_VERIFY(!w.textPane->loading() && reader->decodesInFlight() == 0);
            // What the preview costs, printed beside the stalls: processor
            // time and the growth of the resident memory at its peak.
            const long heldKb = t::statusKb("VmRSS");
            std::ofstream("/proc/self/clear_refs") << "5";
            const double cpuBefore = processCpuMs();
            StallProbe probe;
            probe.start();
            w.click(QString::fromUtf8(f.name));
            // Settled: nothing loads or decodes any more, or the watch ends.
            QElapsedTimer watching;
            watching.start();
            while (watching.elapsed() < kWatchMs &&
                   (w.textPane->loading() || reader->decodesInFlight() > 0)) {
                QTest::qWait(5);
            }
            const bool settled = !w.textPane->loading() && reader->decodesInFlight() == 0;
            QTest::qWait(50);
            const double cpuMs = processCpuMs() - cpuBefore;
            const long grownMb = (t::statusKb("VmHWM") - heldKb) / 1024;
            // Leaving it costs the window no more than showing it.
            w.click(QStringLiteral("zz_rest.txt"));
            QTest::qWait(50);
            probe.stop();
            std::printf("[ stall    ] %s: longest turn %.0f ms of the window thread's processor "
                        "time, %lld ms on the clock; %s %.0f ms of processor time, memory +%ld "
                        "MB at its peak\n",
                        f.what, probe.longestCpuMs(), static_cast<long long>(probe.longestMs()),
                        settled ? "shown in" : "still loading after", cpuMs, grownMb);
            if (probe.longestCpuMs() >= kTurnCpuLimitMs) {
                failures +=
                    QStringLiteral("%1: %2 ms\n").arg(f.what).arg(probe.longestCpuMs(), 0, 'f', 0);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }
};

HARPOLY_WINDOW_TEST_MAIN(WindowStallTest)
#include "window_stall_test.moc"

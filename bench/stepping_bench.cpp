// What a user feels when stepping through big photos in full screen: the real
// windows, offscreen on a 1920 x 1080 screen, over a folder of generated
// 6000 x 4000 JPEGs, with key presses queued from another thread at the
// moments a hand would make them (as the display server queues them while the
// window is busy). Four workloads: one press when idle (the next picture read
// ahead), ten taps 50 ms apart, the key held for 3 s (auto-repeated 20 and 30
// times a second, let go after the last repeat), these three in rounds. Each reports the time from
// the last press to the last picture painted, the longest time the window thread did not answer,
// the pictures that went by (each new picture painted: the glances of the entries passed over, then
// the sharp last one), the moments the picture area was seen empty, and the peak memory of the
// process during it. Reference in the same run: a plain libjpeg decode of one such file at full
// size, as djpeg does.
// Usage: stepping_bench [ROOT] (ROOT is ignored: the pictures are generated).
#include "bench_ports.h"
#include "core/settings/settings.h"
#include "ui/app/harpoly_application.h"
#include "ui/app/main_window.h"
#include "ui/app/program_windows.h"
#include "ui/common/panel_bar.h"
#include "ui/fullscreen/full_screen_window.h"
#include "ui/picture/image_pane.h"
#include "ui/picture/picture_reader.h"

#include <QElapsedTimer>
#include <QInputDevice>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

using namespace harpoly;
using namespace harpoly::ui;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kDistinctPictures = 6;
constexpr int kEntries = 80; // more than the held key passes over
constexpr int kPressGapMs = 50;
constexpr int kAutoRepeatGapMs = 33; // 30 presses a second
constexpr int kRounds = 5;

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A photo-like picture: smooth shapes under fine noise, so that it costs
// what a camera's picture costs to decode. Written by libjpeg at quality 90.
bool writePhoto(const std::string& path, unsigned seed) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::mt19937 noise(seed);
    std::vector<unsigned char> row(kWidth * 3);
    const double phase = seed * 0.7;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < kWidth; ++x) {
            const double fx = x / 600.0 + phase;
            const double fy = y / 450.0 - phase;
            const int n = static_cast<int>(noise() % 24) - 12;
            const auto channel = [&](double v) {
                return static_cast<unsigned char>(std::clamp(static_cast<int>(v) + n, 0, 255));
            };
            row[x * 3] = channel(128 + 100 * std::sin(fx + std::cos(fy)));
            row[x * 3 + 1] = channel(128 + 90 * std::sin(fy * 1.3 + fx * 0.4));
            row[x * 3 + 2] = channel(128 + 80 * std::cos(fx * 0.8 - fy));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0;
}

// The pictures, made in child processes so that their buffers never count
// in this process's memory, in `sources`; the entries of `folder` are links
// to them.
bool makeFolder(const std::string& sources, const std::string& folder) {
    std::vector<pid_t> children;
    for (int i = 0; i < kDistinctPictures; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            _exit(writePhoto(sources + std::to_string(i) + ".jpg", i + 1) ? 0 : 1);
        }
        children.push_back(pid);
    }
    bool ok = true;
    for (const pid_t pid : children) {
        int status = 0;
        ok &= ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    for (int i = 0; ok && i < kEntries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%03d.jpg", i);
        const std::string source = sources + std::to_string(i % kDistinctPictures) + ".jpg";
        ok &= ::link(source.c_str(), (folder + name).c_str()) == 0;
    }
    return ok;
}

// Peak resident memory of this process since the last reset, in MiB.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double plainLibjpegDecodeMs(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return -1;
    }
    const auto start = SteadyClock::now();
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> picture(static_cast<std::size_t>(cinfo.output_width) *
                                       cinfo.output_height * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = picture.data() + static_cast<std::size_t>(cinfo.output_scanline) *
                                            cinfo.output_width * cinfo.output_components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    const double took = msBetween(start, SteadyClock::now());
    std::fclose(in);
    return took;
}

// Handles the window thread's events as its own loop does: sleeping until
// one comes (the watch's 5 ms timer brings one at least that often), never
// spinning on a core that the decodes need.
void waitForEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The running program, watched: every picture painted, the pictures that
// went by, the moments (of a 5 ms timer) the picture area was empty, and the
// longest time the window thread did not answer that timer.
class Watch : public QObject {
public:
    Watch(MainWindow& main, FullScreenWindow& full) : main_(main), full_(full) {
        pane_ = main.findChild<ImagePane*>(QStringLiteral("IMG"));
        connect(pane_, &ImagePane::pictureDrawn, this, [this](const QImage& picture) {
            lastPaint_ = SteadyClock::now();
            lastPaintName_ = full_.statusText(0).toStdString();
            ++paints_;
            if (picture.cacheKey() != lastPicture_) {
                lastPicture_ = picture.cacheKey();
                ++picturesBy_;
            }
        });
        ticker_.setInterval(5);
        ticker_.setTimerType(Qt::PreciseTimer);
        connect(&ticker_, &QTimer::timeout, this, [this] {
            const auto now = SteadyClock::now();
            longestGap_ = std::max(longestGap_, msBetween(lastTick_, now));
            lastTick_ = now;
            emptyTicks_ += !(pane_->isVisible() && pane_->hasPicture());
        });
        lastTick_ = SteadyClock::now();
        ticker_.start();
    }

    PictureReader& reader() const {
        return *main_.findChild<PictureReader*>(QStringLiteral("pictureReader"));
    }
    std::string currentName() const { return " " + main_.currentEntryName(); }
    bool currentPainted(SteadyClock::time_point after) const {
        return paints_ > 0 && lastPaint_ >= after && lastPaintName_ == currentName();
    }
    // Waits until the current entry's picture is painted after `after` and
    // nothing decodes any more.
    bool settle(SteadyClock::time_point after, int timeoutMs = 30000) {
        QElapsedTimer waited;
        waited.start();
        while (!(currentPainted(after) && reader().decodesInFlight() == 0)) {
            if (waited.elapsed() > timeoutMs) {
                return false;
            }
            waitForEvents();
        }
        return true;
    }
    void resetGaps() {
        lastTick_ = SteadyClock::now();
        longestGap_ = 0;
        paints_ = 0;
        picturesBy_ = 0;
        emptyTicks_ = 0;
    }
    double longestGapMs() const { return longestGap_; }
    int paints() const { return paints_; }
    int picturesBy() const { return picturesBy_; }
    int emptyTicks() const { return emptyTicks_; }
    SteadyClock::time_point lastPaint() const { return lastPaint_; }

private:
    MainWindow& main_;
    FullScreenWindow& full_;
    ImagePane* pane_ = nullptr;
    QTimer ticker_;
    qint64 lastPicture_ = 0;
    int picturesBy_ = 0;
    int emptyTicks_ = 0;
    SteadyClock::time_point lastTick_;
    double longestGap_ = 0;
    SteadyClock::time_point lastPaint_;
    std::string lastPaintName_;
    int paints_ = 0;
};

struct Outcome {
    double lastPressToPictureMs = 0;
    double longestGapMs = 0;
    double peakMiB = 0;
    int paints = 0;
    int picturesBy = 0;
    int emptyTicks = 0;
    bool ok = false;
};

// `presses` presses of Enter (the next entry), `gapMs` apart, queued from a
// thread of their own at their moments; then waits for the last picture.
// Tapped, each press has its own release; `held`, the key's presses after
// the first are its auto-repeats (each after a repeated release, as Qt
// delivers them) and the one real release comes after the last.
Outcome replay(Watch& watch, FullScreenWindow& full, int presses, int gapMs, bool held) {
    Outcome outcome;
    resetPeakMemory();
    watch.resetGaps();
    QWidget* target = full.focusWidget() != nullptr ? full.focusWidget() : &full;
    std::atomic<bool> done{false};
    SteadyClock::time_point lastPress;
    std::thread hand([&] {
        auto at = SteadyClock::now();
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_until(at);
            lastPress = SteadyClock::now();
            const bool repeat = held && i > 0;
            if (repeat) {
                QCoreApplication::postEvent(
                    target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}, {}, true));
            }
            QCoreApplication::postEvent(
                target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}, {}, repeat));
            if (!held || i == presses - 1) {
                QCoreApplication::postEvent(target,
                                            new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}));
            }
            at += std::chrono::milliseconds(gapMs);
        }
        done = true;
    });
    while (!done) {
        waitForEvents();
    }
    hand.join();
    const SteadyClock::time_point pressed = lastPress;
    outcome.ok = watch.settle(pressed);
    outcome.lastPressToPictureMs = msBetween(pressed, watch.lastPaint());
    outcome.longestGapMs = watch.longestGapMs();
    outcome.peakMiB = peakMemoryMiB();
    outcome.paints = watch.paints();
    outcome.picturesBy = watch.picturesBy();
    outcome.emptyTicks = watch.emptyTicks();
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir sourceDir;
    QTemporaryDir pictures;
    const std::string folder = pictures.path().toStdString() + "/";
    if (!makeFolder(sourceDir.path().toStdString() + "/", folder)) {
        std::fprintf(stderr, "cannot make the pictures in %s\n", folder.c_str());
        return 1;
    }
    // A full HD screen for the offscreen platform.
    QTemporaryDir programDir;
    const std::string program = programDir.path().toStdString() + "/";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const std::string screen = program + "screen.json";
        std::ofstream(screen) << R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,)"
                              << R"("height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screen.c_str());
    }
    int qtArgc = 1;
    HarpolyApplication app(qtArgc, argv);
    (void)argc;
    bench::writeSeedSettings(program + "harpoly.ini", folder);
    ProgramWindows windows(MainWindowPaths{program, program, program + "harpoly.ini", {}}, &app);
    MainWindow& ta = windows.main();
    FullScreenWindow& full = windows.fullScreen();
    ta.show();
    QCoreApplication::processEvents();
    runReported([&] { ta.refreshOnActivation(); });
    // A key event needs the keyboard device, which Qt makes on first use:
    // made here, on the window thread, not on the thread that presses.
    (void)QInputDevice::primaryKeyboard();
    Watch watch(ta, full);
    const auto entered = SteadyClock::now();
    ta.enterFullScreen();
    if (!watch.settle(entered)) {
        std::fprintf(stderr, "the first picture never came\n");
        return 1;
    }
    // The area's resize on entering settles, and the pictures around are read.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1000) {
        waitForEvents();
    }
    watch.settle(entered);
    const QSize screen = full.size();
    const std::string first = full.statusText(1).toStdString();

    // One press when idle: the next picture was read ahead meanwhile.
    std::vector<double> idle;
    double idlePeak = 0;
    for (int i = 0; i < 7; ++i) {
        const Outcome one = replay(watch, full, 1, 0, false);
        if (!one.ok) {
            std::fprintf(stderr, "a press when idle never showed its picture\n");
            return 1;
        }
        idle.push_back(one.lastPressToPictureMs);
        idlePeak = std::max(idlePeak, one.peakMiB);
    }
    std::sort(idle.begin(), idle.end());
    // The stepping workloads in rounds, each round followed by the reference
    // decode, so that a busy moment of the machine weighs on both alike; the
    // medians of the rounds are reported.
    struct Workload {
        const char* what;
        int presses;
        int gapMs;
        bool held;
        std::vector<Outcome> rounds;
    };
    Workload workloads[] = {
        {"10 taps 50 ms apart", 10, kPressGapMs, false, {}},
        {"key held 3 s, auto-repeat 20 a second (60 presses)",
         3000 / kPressGapMs,
         kPressGapMs,
         true,
         {}},
        {"key held 3 s, auto-repeat 30 a second (90 presses)",
         3000 / kAutoRepeatGapMs,
         kAutoRepeatGapMs,
         true,
         {}},
    };
    std::vector<double> references;
    for (int round = 0; round < kRounds; ++round) {
        for (Workload& w : workloads) {
            w.rounds.push_back(replay(watch, full, w.presses, w.gapMs, w.held));
            if (!w.rounds.back().ok) {
                std::fprintf(stderr, "the last picture never came\n");
                return 1;
            }
        }
        references.push_back(plainLibjpegDecodeMs(folder + "photo000.jpg"));
    }
    std::sort(references.begin(), references.end());
    const double reference = references[references.size() / 2];

    std::printf("stepping through %d x %d JPEGs in full screen at %d x %d (%s), load %s\n", kWidth,
                kHeight, screen.width(), screen.height(), first.c_str(), loadAverage().c_str());
    std::printf("reference: plain libjpeg full decode of one file, median of %d %.1f ms "
                "(best %.1f, worst %.1f)\n",
                kRounds, reference, references.front(), references.back());
    std::printf("workload, last press to last picture ms (median of %d rounds; best, worst), "
                "longest unanswered ms, pictures painted, pictures gone by, moments empty "
                "(5 ms, all rounds), peak MiB, ratio to reference\n",
                kRounds);
    std::printf("one press when idle (median of %zu; worst %.1f), %.1f, -, 1, 1, -, %.0f, %.2f\n",
                idle.size(), idle.back(), idle[idle.size() / 2], idlePeak,
                idle[idle.size() / 2] / reference);
    for (const Workload& w : workloads) {
        // Each figure sorted over the rounds on its own.
        const auto sorted = [&](auto figure) {
            std::vector<double> values;
            for (const Outcome& o : w.rounds) {
                values.push_back(static_cast<double>(figure(o)));
            }
            std::sort(values.begin(), values.end());
            return values;
        };
        const std::vector<double> last =
            sorted([](const Outcome& o) { return o.lastPressToPictureMs; });
        const std::vector<double> gap = sorted([](const Outcome& o) { return o.longestGapMs; });
        const std::vector<double> paints = sorted([](const Outcome& o) { return o.paints; });
        const std::vector<double> by = sorted([](const Outcome& o) { return o.picturesBy; });
        const std::vector<double> peak = sorted([](const Outcome& o) { return o.peakMiB; });
        int empty = 0;
        for (const Outcome& o : w.rounds) {
            empty += o.emptyTicks;
        }
        const std::size_t mid = w.rounds.size() / 2;
        std::printf("%s, %.1f (%.1f, %.1f), %.1f, %.0f, %.0f, %d, %.0f, %.2f\n", w.what, last[mid],
                    last.front(), last.back(), gap[mid], paints[mid], by[mid], empty, peak.back(),
                    last[mid] / reference);
    }
    return 0;
}

#include "ui/picture/picture_reader.h"

#include "core/errors.h"
#include "core/imaging/fit_rect.h"
#include "core/imaging/metafile_reader.h"
#include "ui/picture/image_pane.h"
#include "ui/picture/metafile_painter.h"
#include "ui/picture/preview_images.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace harpoly::ui {

namespace {

// Two decodes at once: the picture for show and one read ahead, or the two
// read-ahead neighbours.
constexpr int kWorkers = 2;
constexpr int kShowPriority = 1;
constexpr int kReadAheadPriority = 0;

bool isJpeg(const std::string& extLower) {
    return extLower == ".jpg" || extLower == ".jpeg";
}

} // namespace

PictureReader::PictureReader(QObject* parent) : QObject(parent), decoder_(makePictureDecoder()) {
    setObjectName(QStringLiteral("pictureReader"));
    pool_.setMaxThreadCount(kWorkers);
    // The launch waits for the events queued before it (a burst of key
    // presses), which may ask for other pictures meanwhile.
    launch_.setSingleShot(true);
    launch_.setInterval(0);
    connect(&launch_, &QTimer::timeout, this, [this] { launchQueued(); });
    paused_.setSingleShot(true);
    paused_.setTimerType(Qt::PreciseTimer);
    connect(&paused_, &QTimer::timeout, this, [this] { launchQueued(); });
}

PictureReader::~PictureReader() {
    stopAll();
    pool_.waitForDone();
}

void PictureReader::setDecoder(std::shared_ptr<PictureDecoder> decoder) {
    decoder_ = std::move(decoder);
}

void PictureReader::setBudget(std::size_t bytes) {
    kept_.setBudget(bytes, [this](const std::string& key) { return wanted(key); });
}

std::string PictureReader::keyOf(const PictureRequest& request) {
    std::string key = request.path;
    struct stat st {};
    if (::stat(request.path.c_str(), &st) == 0) {
        for (const long long part :
             {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
              static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
              static_cast<long long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_sec),
              static_cast<long long>(st.st_ctim.tv_nsec)}) {
            key += '\n' + std::to_string(part);
        }
    }
    key += '\n' + std::to_string(request.boxWidth) + 'x' + std::to_string(request.boxHeight);
    key += '@' + std::to_string(request.deviceRatio);
    return key;
}

bool PictureReader::wanted(const std::string& key) const {
    return std::find(wantedKeys_.begin(), wantedKeys_.end(), key) != wantedKeys_.end();
}

std::optional<ReadyPicture> PictureReader::kept(const std::string& key) {
    if (const ReadyPicture* picture = kept_.find(key)) {
        return *picture;
    }
    return std::nullopt;
}

bool PictureReader::stopAllBut(const std::string& key) {
    wantedKeys_ = {key};
    bool running = false;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (it->second.glance) {
            ++it; // a glance goes on
        } else if (it->second.key == key) {
            running = true;
            ++it;
        } else {
            it->second.stop.request_stop();
            it = jobs_.erase(it);
        }
    }
    return running;
}

void PictureReader::decodeForShow(const std::string& key, const PictureRequest& request,
                                  std::chrono::milliseconds pause) {
    if (stopAllBut(key)) {
        for (auto& [id, job] : jobs_) {
            if (job.key == key && !job.glance) {
                job.forShow = true; // the read-ahead is wanted for show now
            }
        }
    } else {
        Job job{key, request, {}, true, false};
        if (pause.count() > 0) {
            job.notBefore = std::chrono::steady_clock::now() + pause;
            paused_.start(pause);
        }
        jobs_.emplace(nextId_++, std::move(job));
    }
    launch_.start();
}

void PictureReader::endPause() {
    const auto now = std::chrono::steady_clock::now();
    bool waited = false;
    for (auto& [id, job] : jobs_) {
        if (job.forShow && !job.started && job.notBefore > now) {
            job.notBefore = now;
            waited = true;
        }
    }
    if (waited) {
        paused_.stop();
        launchQueued();
    }
}

void PictureReader::showingKept(const std::string& key) {
    stopAllBut(key);
}

void PictureReader::readAhead(std::vector<std::pair<std::string, PictureRequest>> pictures) {
    for (auto& [key, request] : pictures) {
        if (!wanted(key)) {
            wantedKeys_.push_back(key);
        }
        const bool running = std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& job) {
            return job.second.key == key && !job.second.glance;
        });
        if (!running && kept_.find(key) == nullptr) {
            jobs_.emplace(nextId_++, Job{key, std::move(request), {}, false, false});
        }
    }
    launch_.start();
}

void PictureReader::decodeGlance(const std::string& key, const PictureRequest& request) {
    for (auto& [id, job] : jobs_) {
        if (job.glance) {
            if (!job.started) {
                job.key = key;
                job.request = request;
            }
            return;
        }
    }
    jobs_.emplace(nextId_++, Job{key, request, {}, false, false, true});
    launch_.start();
}

bool PictureReader::glanceUnderWay() const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [](const auto& job) { return job.second.glance; });
}

void PictureReader::stopAll() {
    launch_.stop();
    paused_.stop();
    for (auto& [id, job] : jobs_) {
        job.stop.request_stop();
    }
    jobs_.clear();
    wantedKeys_.clear();
}

void PictureReader::launchQueued() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    Clock::time_point showWaitsUntil{};
    std::vector<std::string> stoppedGlances;
    for (auto& [id, job] : jobs_) {
        if (job.started || !job.forShow || job.notBefore == Clock::time_point{}) {
            continue;
        }
        if (job.notBefore > now) {
            showWaitsUntil = job.notBefore; // the user is still stepping
            break;
        }
        // The user stopped here: glances give way to this picture, which
        // then has the machine to itself.
        job.notBefore = {};
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (it->second.glance) {
                it->second.stop.request_stop();
                stoppedGlances.push_back(it->second.key);
                it = jobs_.erase(it);
            } else {
                ++it;
            }
        }
        break;
    }
    if (showWaitsUntil != Clock::time_point{}) {
        paused_.start(std::chrono::ceil<std::chrono::milliseconds>(showWaitsUntil - now));
    }
    // The picture for show first, then the rest in the order asked.
    for (const bool forShow : {true, false}) {
        for (auto& [id, job] : jobs_) {
            if (!job.started && (job.forShow || job.glance) == forShow &&
                job.notBefore == Clock::time_point{}) {
                start(id, job);
            }
        }
    }
    for (const std::string& key : stoppedGlances) {
        if (glanceHandler_) {
            glanceHandler_(key, nullptr);
        }
    }
}

void PictureReader::start(std::uint64_t id, Job& job) {
    job.started = true;
    std::shared_ptr<PictureDecoder> decoder = decoder_;
    pool_.start(
        [this, id, decoder, request = job.request, stop = job.stop.get_token(),
         glance = job.glance] {
            Outcome outcome;
            if (!stop.stop_requested()) {
                outcome = decodeOne(*decoder, request, stop, glance);
            }
            // Back to the window thread; dropped if the reader is gone.
            QMetaObject::invokeMethod(
                this,
                [this, id, outcome = std::move(outcome)]() mutable {
                    finished(id, std::move(outcome));
                },
                Qt::QueuedConnection);
        },
        job.forShow || job.glance ? kShowPriority : kReadAheadPriority);
}

PictureReader::Outcome PictureReader::decodeOne(PictureDecoder& decoder,
                                                const PictureRequest& request,
                                                const std::stop_token& stop, bool glance) {
    Outcome outcome;
    try {
        if (isMetafileExtension(request.extLower)) {
            outcome.picture = drawMetafile(request, stop);
            return outcome;
        }
        DecodedPicture decoded = request.extLower == ".ico"
                                     ? loadIconPreview(request.path, request.deviceRatio)
                                 : glance ? decoder.glance(request, stop)
                                          : decoder.decode(request, stop);
        if (stop.stop_requested()) {
            return outcome;
        }
        if (decoded.image.empty()) {
            raise(kind::InvalidGraphic, "no picture decoded");
        }
        ReadyPicture ready;
        ready.ownWidth = decoded.width;
        ready.ownHeight = decoded.height;
        ready.image = adoptImage(std::move(decoded.image), isJpeg(request.extLower));
        // Reduced once here to the size it is drawn at, rather than at every
        // paint on the window thread.
        if (request.boxWidth > 0 && request.boxHeight > 0) {
            // An image with more pixels than its own size was drawn for the
            // screen's device pixels (an icon's denser image): it is fitted
            // in those.
            const bool dense = ready.image.width() > ready.ownWidth;
            const DrawRect drawn = dense ? pictureRect(ready.image.width(), ready.image.height(),
                                                       request.boxWidth, request.boxHeight)
                                         : pictureRect(ready.ownWidth, ready.ownHeight,
                                                       request.boxWidth, request.boxHeight);
            if (ready.image.width() > drawn.width || ready.image.height() > drawn.height) {
                ready.image = ready.image.scaled(drawn.width, drawn.height, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
            }
        }
        outcome.picture = std::move(ready);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

std::optional<ReadyPicture> PictureReader::drawMetafile(const PictureRequest& request,
                                                        const std::stop_token& stop) {
    std::shared_ptr<const Metafile> metafile = request.metafile;
    if (!metafile) {
        metafile = std::make_shared<const Metafile>(readMetafileFile(request.path));
    }
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    ReadyPicture ready;
    ready.ownWidth = metafile->width;
    ready.ownHeight = metafile->height;
    // Drawn for the size it is shown at, in the screen's device pixels: its
    // own size takes that many more of them on a denser screen (a drawing
    // loses nothing drawn larger), then the fitted rectangle in the box.
    const double ratio = std::max(1.0, request.deviceRatio);
    DrawRect drawn{0, 0, static_cast<int>(std::lround(ready.ownWidth * ratio)),
                   static_cast<int>(std::lround(ready.ownHeight * ratio))};
    if (request.boxWidth > 0 && request.boxHeight > 0) {
        drawn = pictureRect(drawn.width, drawn.height, request.boxWidth, request.boxHeight);
    }
    if (static_cast<qint64>(drawn.width) * drawn.height > kMaxMetafileRasterPixels) {
        ready.metafile = std::move(metafile);
    } else if (drawn.width > 0 && drawn.height > 0) {
        ready.image =
            renderMetafile(*metafile, drawn.width, drawn.height, Qt::white, kMetafilePaintBudget);
    }
    return ready;
}

void PictureReader::finished(std::uint64_t id, Outcome outcome) {
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) {
        return; // stopped: whatever it made is thrown away
    }
    const Job job = std::move(it->second);
    jobs_.erase(it);
    if (job.glance) {
        if (glanceHandler_) {
            glanceHandler_(job.key, outcome.picture ? &*outcome.picture : nullptr);
        }
        return;
    }
    if (outcome.picture) {
        const auto bytes = static_cast<std::size_t>(outcome.picture->image.sizeInBytes());
        kept_.insert(job.key, *outcome.picture, bytes,
                     [this](const std::string& key) { return wanted(key); });
    }
    if (job.forShow && showHandler_) {
        showHandler_(job.key, outcome.picture ? &*outcome.picture : nullptr, outcome.error);
    }
}

} // namespace harpoly::ui

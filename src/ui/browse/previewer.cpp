#include "ui/browse/previewer.h"

#include "core/browse/preview.h"
#include "core/browse/read_ahead.h"
#include "core/imaging/metafile_reader.h"
#include "core/imaging/picture_header.h"
#include "core/imaging/quick_picture.h"
#include "ui/browse/preview_box.h"
#include "ui/browse/text_pane.h"
#include "ui/common/error_reporting.h"
#include "ui/common/preview_status.h"
#include "ui/media/media_preview.h"
#include "ui/picture/image_pane.h"
#include "ui/picture/picture_reader.h"
#include "ui/picture/preview_images.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <cmath>

namespace harpoly::ui {

namespace {

// A resize of the preview area counts as settled when no other follows
// within this time (a dragged splitter or window edge sends many).
constexpr int kResizeSettleMs = 200;

} // namespace

Previewer::Previewer(PreviewBox& box, QWidget& home, PreviewStatus& status)
    : box_(box), status_(status),
      media_(new MediaPreview(MediaControls{&box, box.mediaPanel(), box.player(), box.slider()},
                              home, status)),
      reader_(new PictureReader(&home)) {
    reader_->setShowHandler(
        [this](const std::string& key, const ReadyPicture* picture, std::exception_ptr error) {
            pictureDecoded(key, picture, std::move(error));
        });
    reader_->setGlanceHandler([this](const std::string& key, const ReadyPicture* picture) {
        glanceDecoded(key, picture);
    });
    // In the home window, where tests find it by its name.
    resizeSettled_ = new QTimer(&home);
    resizeSettled_->setObjectName(QStringLiteral("resizeSettled"));
    resizeSettled_->setSingleShot(true);
    resizeSettled_->setInterval(kResizeSettleMs);
    connect(resizeSettled_, &QTimer::timeout, this,
            [this] { runReported([this] { refitPicture(); }); });
    box_.viewport()->installEventFilter(this);
    // Every key, whichever window has it: letting go of a held key ends
    // stepping at once.
    QCoreApplication::instance()->installEventFilter(this);
}

Previewer::~Previewer() {
    reader_->setShowHandler({});
    reader_->setGlanceHandler({});
    reader_->stopAll();
}

void Previewer::clearPreview(bool keepPicture) {
    box_.clearPanes(keepPicture);
    media_->stop();
    picture_.reset();
}

void Previewer::stopPreview() {
    clearPreview(false);
    reader_->stopAll();
    glance_.reset();
}

bool Previewer::mediaOpen() const {
    return media_->isOpen();
}

void Previewer::previewEntry(const PreviewRequest& request) {
    const PreviewPlan plan = planPreview(request.folder, request.name, request.previewOff, lists_);
    // The information line stays until one of the ways in show() writes it.
    // A picture on show stays while the next picture is read, so that
    // stepping through pictures never shows an empty area; everything else
    // is cleared.
    const bool keepPicture = plan.show == PreviewShow::Image;
    clearPreview(keepPicture);
    status_.showElapsed({});
    folder_ = request.folder;
    readAhead_ = request.previewOff ? std::vector<std::string>{} : request.readAhead;
    // The full-screen name panel follows the chosen file; with none chosen it
    // keeps what it showed.
    if (plan.fileChosen) {
        status_.showFullScreenName(QString::fromStdString(plan.fullScreenNameText));
    }
    if (plan.show != PreviewShow::Image) {
        // No decode for another entry goes on behind this preview.
        reader_->stopAll();
        glance_.reset();
    }
    try {
        show(plan, request.autoPlay);
    } catch (...) {
        // A picture refused at its header, as any other failure: the area
        // is left empty.
        reader_->stopAll();
        glance_.reset();
        clearPreview(false);
        throw;
    }
    // A picture reads ahead once it is on show.
    if (plan.show != PreviewShow::Image) {
        readAheadNeighbours();
    }
}

void Previewer::show(const PreviewPlan& plan, bool autoPlay) {
    switch (plan.show) {
    case PreviewShow::Nothing:
        status_.showInfo(plan.infoLine);
        break;
    case PreviewShow::Text: {
        status_.showInfo(plan.sizeText);
        box_.textPane()->load(plan.path);
        box_.textPane()->show();
        break;
    }
    case PreviewShow::Media:
        media_->open(plan.path, plan.sizeText, autoPlay);
        break;
    case PreviewShow::Image:
        showPictureFile(plan);
        break;
    case PreviewShow::Icon:
        // Read off the window thread like any picture (an icon file may
        // be large, its PNG image hostile); the information line follows.
        stepTo(pictureRequest(plan.path, plan.extLower), plan.sizeText);
        break;
    }
}

// ---------------------------------------------------------------- pictures

QSize Previewer::deviceArea() const {
    // The area's pixels on the screen it is shown on: on a screen of device
    // pixel ratio 2 a picture fitted into 1000 x 700 is drawn with 2000 x
    // 1400 of them, and is decoded for those rather than enlarged.
    const qreal ratio = box_.devicePixelRatioF();
    const QSize area = box_.paneSize();
    return {static_cast<int>(std::lround(area.width() * ratio)),
            static_cast<int>(std::lround(area.height() * ratio))};
}

PictureRequest Previewer::pictureRequest(const std::string& path,
                                         const std::string& extLower) const {
    PictureRequest request{path, extLower, 0, 0, box_.devicePixelRatioF(), nullptr};
    // Fitted into the area, a JPEG is decoded at the smallest scale that
    // still fills the drawn size; at its own size it is decoded whole.
    if (box_.picturePane()->mode() == PictureMode::Fit) {
        const QSize area = deviceArea();
        request.boxWidth = area.width();
        request.boxHeight = area.height();
    }
    return request;
}

void Previewer::showPictureFile(const PreviewPlan& plan) {
    if (isMetafileExtension(plan.extLower)) {
        // A metafile is read, as it is drawn, off the window thread. An EMF
        // or a placeable WMF states its size in the header: the information
        // line at once, as for other pictures. A plain WMF's size may come
        // from what it draws: its line is written when it is in.
        const PictureRequest request = pictureRequest(plan.path, plan.extLower);
        if (const std::optional<PixelSize> size = readMetafileHeaderSize(plan.path)) {
            status_.showInfo(pictureInfoLine(size->width, size->height, plan.sizeText));
            stepTo(request);
        } else {
            stepTo(request, plan.sizeText);
        }
        return;
    }
    // The header alone gives the information line at once (the picture as
    // stored, before any turn); a header that the decoder would refuse is
    // reported here, as a failed load is.
    const PixelSize size = readPictureSize(plan.path, plan.extLower);
    status_.showInfo(pictureInfoLine(size.width, size.height, plan.sizeText));
    stepTo(pictureRequest(plan.path, plan.extLower));
}

void Previewer::stepTo(const PictureRequest& request, std::optional<std::string> sizeText) {
    // Stepping faster than pictures decode, the sharp picture waits for a
    // pause in the steps instead of being begun and broken off at each one.
    const bool ready = fetchPicture(request, glance_.pauseBeforeDecode(), std::move(sizeText));
    // Stepping faster than pictures decode: glances of the entries passed
    // over, for as long as the one current waits.
    if (glance_.entryCurrent(ready) || (!ready && glance_.glanceUnderWay())) {
        requestGlance();
    }
}

void Previewer::requestGlance() {
    if (picture_ && hasQuickPicture(picture_->request.extLower)) {
        reader_->decodeGlance(picture_->key, picture_->request);
    } else if (glance_.glanceUnderWay() && !reader_->glanceUnderWay()) {
        glance_.glanceEnded({}, {}, false); // nothing to glance at
    }
}

void Previewer::glanceDecoded(const std::string& key, const ReadyPicture* picture) {
    const SteppingGlance::Arrival arrival =
        glance_.glanceEnded(key, picture_ ? picture_->key : std::string(), picture != nullptr);
    if (arrival.show && picture_ && picture_->waiting) {
        showPicture(*picture);
    }
    if (arrival.again) {
        requestGlance();
    }
}

bool Previewer::fetchPicture(const PictureRequest& request, std::chrono::milliseconds pause,
                             std::optional<std::string> sizeText) {
    const QSize area = deviceArea();
    reader_->setBudget(keptPicturesBudget(area.width(), area.height()));
    picture_ = PictureShow{PictureReader::keyOf(request), request, true, std::move(sizeText)};
    if (const std::optional<ReadyPicture> kept = reader_->kept(picture_->key)) {
        reader_->showingKept(picture_->key);
        picture_->waiting = false;
        showPicture(*kept);
        readAheadNeighbours();
        return true;
    }
    reader_->decodeForShow(picture_->key, request, pause);
    return false;
}

void Previewer::pictureDecoded(const std::string& key, const ReadyPicture* picture,
                               std::exception_ptr error) {
    // Only the decode of the picture on show now is ever shown.
    if (!picture_ || !picture_->waiting || picture_->key != key) {
        return;
    }
    picture_->waiting = false;
    glance_.sharpShown();
    if (picture != nullptr) {
        showPicture(*picture);
    } else {
        picture_.reset();
        box_.picturePane()->hide();
        box_.picturePane()->clearPicture();
        runReported([&] { std::rethrow_exception(error); });
    }
    readAheadNeighbours();
}

void Previewer::showPicture(const ReadyPicture& picture) {
    if (picture_ && picture_->sizeText) {
        status_.showInfo(pictureInfoLine(picture.ownWidth, picture.ownHeight, *picture_->sizeText));
        picture_->sizeText.reset();
    }
    ImagePane* pane = box_.picturePane();
    if (picture.image.isNull() && picture.metafile) {
        pane->setMetafile(picture.metafile); // too large for a raster: drawn where exposed
    } else {
        pane->setPicture(picture.image, picture.ownWidth, picture.ownHeight);
    }
    pane->show();
}

void Previewer::refitPicture() {
    if (!picture_) {
        return;
    }
    PictureRequest now = pictureRequest(picture_->request.path, picture_->request.extLower);
    now.metafile = picture_->request.metafile;
    const bool sameBox = now.boxWidth == picture_->request.boxWidth &&
                         now.boxHeight == picture_->request.boxHeight &&
                         now.deviceRatio == picture_->request.deviceRatio;
    if (sameBox) {
        return;
    }
    // On a screen of another device pixel ratio the picture is always made
    // again: an icon's image for that density may be another one altogether.
    const bool sameRatio = now.deviceRatio == picture_->request.deviceRatio;
    if (sameRatio && !picture_->waiting && !box_.picturePane()->drawsDrawingList()) {
        const ImagePane* pane = box_.picturePane();
        const QSize have = pane->picture().size();
        const QSize own = pane->ownSize();
        bool suits = false;
        if (now.boxWidth == 0) {
            suits = have == own; // natural size wants the whole picture
        } else {
            // In the screen's device pixels, as the picture was decoded.
            const QSize drawn = pane->drawnRect().size() * box_.devicePixelRatioF();
            const bool blurred = (have.width() < drawn.width() || have.height() < drawn.height()) &&
                                 have.width() < own.width() && have.height() < own.height();
            // Far more pixels than drawn cost memory and time at every paint.
            const bool wasteful = static_cast<qint64>(have.width()) * have.height() >
                                  2 * static_cast<qint64>(drawn.width()) * drawn.height();
            suits = !blurred && !wasteful;
        }
        if (suits) {
            return;
        }
    }
    // The picture on show stays until the new one arrives.
    fetchPicture(now);
}

void Previewer::readAheadNeighbours() {
    std::vector<std::pair<std::string, PictureRequest>> pictures;
    for (const std::string& name : readAhead_) {
        const PreviewPlan plan = planPreview(folder_, name, false, lists_);
        if (plan.show == PreviewShow::Image &&
            (hasPictureDecoder(plan.extLower) || isMetafileExtension(plan.extLower))) {
            PictureRequest request = pictureRequest(plan.path, plan.extLower);
            std::string key = PictureReader::keyOf(request);
            pictures.emplace_back(std::move(key), std::move(request));
        }
    }
    readAhead_.clear();
    if (!pictures.empty()) {
        reader_->readAhead(std::move(pictures));
    }
}

bool Previewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) {
            glance_.keyPressed(key->key(), key->isAutoRepeat());
        } else if (glance_.keyReleased(key->key(), key->isAutoRepeat())) {
            reader_->endPause();
        }
        return false;
    }
    // Resized, or moved to a screen of another device pixel ratio: the
    // picture is decoded again if it no longer suits the area's pixels.
    if (watched == box_.viewport() && picture_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal)) {
        resizeSettled_->start();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace harpoly::ui

/*
 * Holds either a decoded image or a metafile drawing list, never both. Each setter drops the other
 * form and the cached raster, then resets the minimum size and repaints. Painting places the
 * picture in the rectangle pictureRect gives for the own size, the pane size and the mode. An
 * image is drawn smoothed and then announced through pictureDrawn; a metafile is drawn from a
 * raster kept at device-pixel size or, past the pixel cap, straight into the exposed area.
 */
#include "ui/picture/image_pane.h"

#include "core/imaging/metafile_reader.h"
#include "ui/picture/metafile_painter.h"

#include <QPaintEvent>
#include <QPainter>

#include <chrono>

namespace harpoly::ui {

ImagePane::ImagePane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IMG"));
}

void ImagePane::setPicture(QImage image, int ownWidth, int ownHeight) {
    metafile_.reset();
    metafileRaster_ = QImage();
    image_ = std::move(image);
    ownSize_ = QSize(ownWidth, ownHeight);
    updateMinimumSize();
    update();
}

void ImagePane::setMetafile(std::shared_ptr<const Metafile> picture) {
    image_ = QImage();
    metafileRaster_ = QImage();
    metafile_ = std::move(picture);
    ownSize_ = metafile_ ? QSize(metafile_->width, metafile_->height) : QSize();
    updateMinimumSize();
    update();
}

void ImagePane::clearPicture() {
    metafile_.reset();
    metafileRaster_ = QImage();
    image_ = QImage();
    ownSize_ = QSize();
    updateMinimumSize();
    update();
}

void ImagePane::setMode(PictureMode mode) {
    mode_ = mode;
    updateMinimumSize();
    update();
}

void ImagePane::updateMinimumSize() {
    setMinimumSize(mode_ == PictureMode::Natural && hasPicture() ? ownSize_ : QSize(0, 0));
}

QRect ImagePane::drawnRect() const {
    if (!hasPicture()) {
        return {};
    }
    const DrawRect r = pictureRect(ownSize_.width(), ownSize_.height(), width(), height(), mode_);
    return QRect(r.x, r.y, r.width, r.height);
}

void ImagePane::paintEvent(QPaintEvent* event) {
    if (!hasPicture()) {
        return;
    }
    QPainter painter(this);
    if (metafile_) {
        paintMetafilePicture(painter, event->rect());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawnRect(), image_);
    // Painting ends before the signal, so handlers run with this pane's painter already closed.
    painter.end();
    emit pictureDrawn(image_);
}

void ImagePane::paintMetafilePicture(QPainter& painter, const QRect& exposed) {
    const QRect drawn = drawnRect();
    if (drawn.isEmpty()) {
        return;
    }
    // A metafile leaves its background unpainted; it is shown on white, also
    // on the black full-screen area.
    // Drawn for the screen's device pixels, so that it is as sharp there as
    // the metafile is.
    const QSize device = drawn.size() * devicePixelRatioF();
    // The product is taken in 64 bits, since two large sides can overflow int. For example, 5000
    // by 4000 device pixels gives 20,000,000, above 4096*4096 = 16,777,216, so that picture is
    // painted directly.
    if (qint64(device.width()) * device.height() > kMaxMetafileRasterPixels) {
        painter.fillRect(drawn.intersected(exposed), Qt::white);
        paintMetafile(painter, *metafile_, drawn, exposed, kMetafilePaintBudget);
        return;
    }
    // The setters clear this raster, and it is drawn again whenever the device size changes,
    // whether by a resize, a new mode or a new pixel ratio.
    if (metafileRaster_.size() != device) {
        metafileRaster_ = renderMetafile(*metafile_, device.width(), device.height(), Qt::white,
                                         kMetafilePaintBudget);
    }
    painter.drawImage(drawn, metafileRaster_);
}

} // namespace harpoly::ui

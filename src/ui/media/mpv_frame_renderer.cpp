/*
 * Renders video frames from an mpv software render context into images on a thread of its own. The
 * library's update callback only raises a flag. run() then asks the context whether there is a new
 * frame, renders it into a reusable RGB32 buffer at the size from setSize, publishes it as
 * latest() and calls frameReady_ with no lock held. The flags, the size, the latest image and the
 * generation are all shared under mutex_. clear() bumps the generation, so a frame being rendered
 * at that moment is dropped.
 */
#include "ui/media/mpv_frame_renderer.h"

#include <mpv/render.h>

namespace harpoly::ui {

MpvFrameRenderer::MpvFrameRenderer(mpv_render_context* context, std::function<void()> frameReady)
    : context_(context), frameReady_(std::move(frameReady)), thread_([this] { run(); }) {
    // The thread is already running here, but it only waits until a flag is raised.
    mpv_render_context_set_update_callback(context_, &MpvFrameRenderer::onUpdate, this);
}

MpvFrameRenderer::~MpvFrameRenderer() {
    // After this returns the library calls nothing of ours.
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so the wait predicate in run cannot miss it; join then waits out any
        // render in progress.
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

// Called on one of the library's threads.
void MpvFrameRenderer::onUpdate(void* renderer) {
    auto* self = static_cast<MpvFrameRenderer*>(renderer);
    {
        const std::lock_guard lock(self->mutex_);
        self->updated_ = true;
    }
    self->wake_.notify_one();
}

void MpvFrameRenderer::setSize(QSize size) {
    {
        const std::lock_guard lock(mutex_);
        if (size == size_) {
            return;
        }
        size_ = size;
        // Redrawing is only asked for when a frame exists, so the current frame comes again at the
        // new size.
        redraw_ = !latest_.isNull();
    }
    wake_.notify_one();
}

QImage MpvFrameRenderer::latest() const {
    const std::lock_guard lock(mutex_);
    return latest_;
}

void MpvFrameRenderer::clear() {
    const std::lock_guard lock(mutex_);
    latest_ = QImage();
    redraw_ = false;
    ++generation_;
}

QImage& MpvFrameRenderer::freeBuffer(QSize size) {
    // A buffer still held elsewhere (on show, or the latest frame) is left
    // alone: the window thread may be painting it.
    for (std::size_t tried = 0; tried < buffers_.size(); ++tried) {
        QImage& buffer = buffers_[next_];
        next_ = (next_ + 1) % buffers_.size();
        // isDetached is false while latest_ or a painted copy shares the pixels, so such a buffer
        // is skipped.
        if (buffer.isNull() || buffer.isDetached()) {
            if (buffer.size() != size) {
                buffer = QImage(size, QImage::Format_RGB32);
            }
            return buffer;
        }
    }
    // When every buffer is shared, this slot gets fresh memory and the holders keep the old
    // pixels.
    QImage& buffer = buffers_[next_];
    buffer = QImage(size, QImage::Format_RGB32);
    return buffer;
}

void MpvFrameRenderer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || updated_ || redraw_; });
        if (quit_) {
            return;
        }
        // The state is copied under the lock, so setSize and clear may change it while the render
        // runs unlocked.
        const bool updated = std::exchange(updated_, false);
        bool draw = std::exchange(redraw_, false);
        const QSize size = size_.expandedTo(QSize(1, 1));
        const unsigned generation = generation_;
        lock.unlock();
        if (updated) {
            draw |= (mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) != 0;
        }
        if (draw) {
            QImage& image = freeBuffer(size);
            int wh[2] = {size.width(), size.height()};
            size_t stride = static_cast<size_t>(image.bytesPerLine());
            // QImage::Format_RGB32 is 0xffRRGGBB per pixel: B, G, R, X in memory.
            char format[] = "bgr0";
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_SW_SIZE, wh},        {MPV_RENDER_PARAM_SW_FORMAT, format},
                {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            // Waits until the frame is due: this thread is there for it.
            mpv_render_context_render(context_, params);
            lock.lock();
            if (generation != generation_) {
                // The lock stays held, as the wait at the top of the loop needs.
                continue; // cleared meanwhile
            }
            latest_ = image;
            lock.unlock();
            // Called unlocked, so a handler that calls latest() does not deadlock on the
            // non-recursive mutex.
            frameReady_();
        }
        lock.lock();
    }
}

} // namespace harpoly::ui

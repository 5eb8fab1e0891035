#pragma once

// EMF+ records: the drawing that GDI+ programs store in the comment records
// of an EMF. A "dual" file also holds the same picture as plain EMF records,
// which are drawn instead; a file with EMF+ records only is drawn from them
// (and from the EMF records that follow a GetDC record). Everything goes
// through the canvas, so the EMF budgets bound it.

#include "core/imaging/metafile_canvas.h"

#include <cstdint>
#include <memory>
#include <span>

namespace harpoly::metafile {

class EmfPlusPlayer {
public:
    explicit EmfPlusPlayer(Canvas& canvas);
    ~EmfPlusPlayer();
    EmfPlusPlayer(const EmfPlusPlayer&) = delete;
    EmfPlusPlayer& operator=(const EmfPlusPlayer&) = delete;

    // The EMF+ records of an EMF comment, when its data (after the data size
    // field) starts with the EMF+ identifier; false for any other comment.
    bool playComment(std::span<const std::uint8_t> commentData);
    // Whether plain EMF records are drawn now: before any EMF+ header, in a
    // dual file, and after a GetDC record of an EMF+-only file.
    bool drawsEmf() const;
    // Whether the file's EMF records draw anything. A file whose EMF+ header
    // calls it dual but whose EMF records draw nothing is drawn from its
    // EMF+ records.
    void setEmfDraws(bool draws);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace harpoly::metafile

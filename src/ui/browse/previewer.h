#pragma once

#include "core/browse/category_lists.h"
#include "core/browse/stepping_glance.h"
#include "ui/picture/picture_decoder.h"

#include <QObject>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace harpoly {
struct PreviewPlan;
} // namespace harpoly

namespace harpoly::ui {

class MediaPreview;
class PictureReader;
class PreviewBox;
class PreviewStatus;
struct ReadyPicture;

// Which file to preview, and how.
struct PreviewRequest {
    std::string folder;              // the display folder, ending with "/"
    std::optional<std::string> name; // the current entry; nullopt when none is chosen
    bool previewOff = false;         // `PV`: only the size is written
    bool autoPlay = false;           // `pM`: media plays at once
    // The entries the user is likely to step to next, best first: their
    // pictures are decoded ahead (text and media are not).
    std::vector<std::string> readAhead;
};

// The preview of one file of the list in the preview area `BOX`: the one
// place that turns an entry into what the area shows (picture, icon, text or
// media) and into its information line. Errors of loading are thrown to the
// caller, with the area left empty.
//
// A picture is decoded off the window thread: its information line is
// written at once from the file's header, and the picture appears when its
// decode arrives, unless another preview came first. An error found by the
// decode goes to the application's error handler then, as a thrown one
// would. Once a preview is done, the pictures of the entries named to read
// ahead are decoded in the background at the size they will be drawn, in the
// device pixels of the screen. From one picture to the next the last one
// stays on show until the next is ready, and while the user steps faster than
// pictures decode, glances (quick decodes) of the entries passed over are
// shown in the meantime.
class Previewer : public QObject {
    Q_OBJECT
public:
    Previewer(PreviewBox& box, QWidget& home, PreviewStatus& status);
    ~Previewer() override;

    // The text, media and image extension lists that classify a file.
    void setCategoryLists(CategoryLists lists) { lists_ = std::move(lists); }

    // Clears the last preview and the elapsed time, then shows `request`'s
    // file.
    void previewEntry(const PreviewRequest& request);
    // Undoes the last preview: panes hidden and emptied, the media file
    // closed (the device is released) and its timer stopped, every picture
    // decode stopped.
    void stopPreview();
    bool mediaOpen() const;
    // After the picture mode changed or the area was resized: a picture on
    // show that is now drawn larger than it was decoded (so blurred), or far
    // smaller, is decoded again for its new size; the old one stays on show
    // until then. The area's resizes call this by themselves once they settle.
    void refitPicture();

private:
    // The picture preview in progress or on show.
    struct PictureShow {
        std::string key;
        PictureRequest request;
        bool waiting = true; // its decode has not arrived yet
        // The size text of an information line still to be written: a
        // metafile's or an icon's size is known only once it is read, off
        // the window thread.
        std::optional<std::string> sizeText;
    };

    void clearPreview(bool keepPicture);
    void show(const PreviewPlan& plan, bool autoPlay);
    void showPictureFile(const PreviewPlan& plan);
    // The picture of a new entry: fetched, with glances while stepping fast.
    void stepTo(const PictureRequest& request, std::optional<std::string> sizeText = std::nullopt);
    // Shows the picture kept for `request` (true), or asks for its decode,
    // begun after `pause` without another request.
    // With a size text, the information line is written once the picture is in.
    bool fetchPicture(const PictureRequest& request,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(0),
                      std::optional<std::string> sizeText = std::nullopt);
    // A glance of the current entry, decoded off the window thread.
    void requestGlance();
    void glanceDecoded(const std::string& key, const ReadyPicture* picture);
    // The size of the area in the device pixels of its screen.
    QSize deviceArea() const;
    void showPicture(const ReadyPicture& picture);
    void pictureDecoded(const std::string& key, const ReadyPicture* picture,
                        std::exception_ptr error);
    // A request for the picture at `path` at the size the pane draws it now.
    PictureRequest pictureRequest(const std::string& path, const std::string& extLower) const;
    void readAheadNeighbours();
    bool eventFilter(QObject* watched, QEvent* event) override;

    PreviewBox& box_;
    PreviewStatus& status_;
    MediaPreview* media_;   // owned by the home window
    PictureReader* reader_; // owned by the home window
    CategoryLists lists_;
    std::optional<PictureShow> picture_;
    SteppingGlance glance_;
    std::string folder_;
    std::vector<std::string> readAhead_;
    QTimer* resizeSettled_; // owned by the home window
};

} // namespace harpoly::ui

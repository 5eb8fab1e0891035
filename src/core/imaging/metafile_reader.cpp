#include "core/imaging/metafile_reader.h"

#include "core/errors.h"
#include "core/imaging/byte_reader.h"
#include "core/imaging/metafile_canvas.h"
#include "core/imaging/metafile_players.h"
#include "core/platform/whole_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace harpoly {

using metafile::Canvas;
using metafile::Device;
using metafile::DPoint;

namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
// Pixels per inch at which a metafile is shown at its own size.
constexpr double kScreenDpi = 96;

[[noreturn]] void invalid(const char* why) {
    raise(kind::InvalidGraphic, why);
}

int pictureSide(double pixels) {
    const double side = std::round(std::abs(pixels));
    if (!std::isfinite(side) || side < 1 || side > kMaxMetafileSide) {
        invalid("metafile size out of range");
    }
    return static_cast<int>(side);
}

bool isWmfHeader(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const std::uint16_t type = r.u16(0);
    const std::uint16_t headerWords = r.u16(2);
    const std::uint16_t version = r.u16(4);
    return r.ok() && (type == 1 || type == 2) && headerWords == 9 &&
           (version == 0x0100 || version == 0x0300);
}

// What an EMF's header says of its size: the picture's own size, and the
// rectangle of the reference device's pixels that fills it.
struct EmfFrame {
    Device device;
    double left = 0, top = 0, right = 0, bottom = 0;
    int width = 0;
    int height = 0;
};

EmfFrame emfFrame(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const std::uint32_t headerSize = r.u32(4);
    if (headerSize < 88 || headerSize > data.size()) {
        invalid("EMF header cut short");
    }
    const double bl = r.i32(8), bt = r.i32(12), br = r.i32(16), bb = r.i32(20);
    const double fl = r.i32(24), ft = r.i32(28), fr = r.i32(32), fb = r.i32(36);
    const double devX = r.i32(72), devY = r.i32(76);
    // The reference device's size in whole millimetres: a header's size in
    // micrometres, where it has one, is not used. Pictures whose frame lies
    // far from the origin land where other programs draw them only with the
    // millimetres (a tenth of a millimetre of difference moves a frame at
    // four metres by several pixels), and in many headers those bytes are
    // the description's text.
    const double mmX = r.i32(80), mmY = r.i32(84);
    // The reference device maps device units (bounds, device-unit clip
    // regions, MM_TEXT) onto the frame; without one, 96 pixels per inch.
    EmfFrame frame;
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
        frame.device.pxPerMmX = devX / mmX;
        frame.device.pxPerMmY = devY / mmY;
    }
    // The picture's own size is its frame (hundredths of a millimetre) as a
    // screen shows it, at 96 pixels per inch; the frame, in the reference
    // device's pixels, fills it. Without a usable frame, the bounds
    // (inclusive, in pixels) give both.
    double width, height;
    if (fr != fl && fb != ft) {
        frame.left = fl / 100 * frame.device.pxPerMmX;
        frame.top = ft / 100 * frame.device.pxPerMmY;
        frame.right = fr / 100 * frame.device.pxPerMmX;
        frame.bottom = fb / 100 * frame.device.pxPerMmY;
        width = (fr - fl) / 2540 * kScreenDpi;
        height = (fb - ft) / 2540 * kScreenDpi;
    } else if (br >= bl && bb >= bt) {
        frame.left = bl;
        frame.top = bt;
        frame.right = br + 1;
        frame.bottom = bb + 1;
        width = frame.right - frame.left;
        height = frame.bottom - frame.top;
    } else {
        invalid("EMF without size");
    }
    frame.width = pictureSide(width);
    frame.height = pictureSide(height);
    return frame;
}

Metafile readEmf(std::span<const std::uint8_t> data, const MetafileLimits& limits) {
    EmfFrame frame = emfFrame(data);
    Metafile picture;
    picture.format = MetafileFormat::Emf;
    picture.width = frame.width;
    picture.height = frame.height;
    // The frame fills the picture (mirrored if the frame is).
    const double sx = picture.width / (frame.right - frame.left);
    const double sy = picture.height / (frame.bottom - frame.top);
    picture.bounds = {float(frame.left), float(frame.top), float(frame.right), float(frame.bottom)};
    frame.device.toPicture = {sx, 0, 0, sy, -frame.left * sx, -frame.top * sy};
    Canvas canvas(picture.drawing, limits, frame.device);
    const bool whole = metafile::playEmf(data, canvas, limits.objects);
    picture.cut = !whole || canvas.full();
    return picture;
}

// Plays a WMF as a player of placeable files sets the device context up: the
// window is the box, and the viewport starts equal to it, so that device
// units are the box's units; the box fills the picture. The file's own
// mapping records then change window, viewport and mapping mode as they
// would on a device context: a file that sets only its window is scaled to
// the picture, one that sets a viewport of its own keeps it.
bool playWmfInto(Metafile& picture, std::span<const std::uint8_t> wmf, DPoint boxOrg, DPoint boxExt,
                 double unitsPerInch, const MetafileLimits& limits) {
    Device device;
    device.wmf = true;
    device.pxPerMmX = device.pxPerMmY = unitsPerInch / 25.4;
    device.toPicture = {picture.width / boxExt.x, 0, 0, picture.height / boxExt.y, 0, 0};
    Canvas canvas(picture.drawing, limits, device);
    canvas.setWindowOrg(boxOrg.x, boxOrg.y);
    canvas.setWindowExt(boxExt.x, boxExt.y);
    canvas.setViewportExt(boxExt.x, boxExt.y);
    const bool whole = metafile::playWmf(wmf, canvas, limits.objects);
    return whole && !canvas.full();
}

// What a placeable WMF's header says: its box, in units of which `inch`
// make an inch, and the picture's own size, the box at 96 pixels per inch.
struct PlaceableBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::uint16_t inch = 0;
    int width = 0;
    int height = 0;
};

PlaceableBox placeableBox(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const auto word = [&r](std::size_t at) { return double(static_cast<std::int16_t>(r.u16(at))); };
    PlaceableBox box{word(6), word(8), word(10), word(12), r.u16(14)};
    if (!r.ok() || data.size() < kPlaceableSize || box.inch == 0) {
        invalid("placeable header cut short");
    }
    if (!isWmfHeader(data.subspan(kPlaceableSize))) {
        invalid("no WMF header after the placeable header");
    }
    box.width = pictureSide((box.right - box.left) * kScreenDpi / box.inch);
    box.height = pictureSide((box.bottom - box.top) * kScreenDpi / box.inch);
    return box;
}

Metafile readPlaceableWmf(std::span<const std::uint8_t> data, const MetafileLimits& limits) {
    const PlaceableBox box = placeableBox(data);
    Metafile picture;
    picture.format = MetafileFormat::PlaceableWmf;
    picture.width = box.width;
    picture.height = box.height;
    picture.bounds = {float(box.left), float(box.top), float(box.right), float(box.bottom)};
    picture.cut = !playWmfInto(picture, data.subspan(kPlaceableSize), {box.left, box.top},
                               {box.right - box.left, box.bottom - box.top}, box.inch, limits);
    return picture;
}

// The extent of what a drawing covers: shape points, text origins and bitmap
// corners.
struct Extent {
    double left = std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double bottom = std::numeric_limits<double>::lowest();
    void add(metafile::Point p) {
        left = std::min<double>(left, p.x);
        top = std::min<double>(top, p.y);
        right = std::max<double>(right, p.x);
        bottom = std::max<double>(bottom, p.y);
    }
    bool empty() const { return right < left; }
};

Extent drawnExtent(const metafile::Drawing& d) {
    Extent e;
    for (const metafile::Shape& s : d.shapes) {
        for (std::uint32_t i = 0; i < s.path.pointCount; ++i) {
            e.add(d.points[s.path.firstPoint + i]);
        }
    }
    for (const metafile::Text& t : d.texts) {
        e.add(t.origin);
    }
    for (const metafile::Bitmap& b : d.bitmaps) {
        e.add(b.origin);
        e.add({b.origin.x + b.xAxis.x + b.yAxis.x, b.origin.y + b.xAxis.y + b.yAxis.y});
    }
    return e;
}

Metafile readPlainWmf(std::span<const std::uint8_t> data, const MetafileLimits& limits) {
    Metafile picture;
    picture.format = MetafileFormat::Wmf;
    if (const std::optional<DPoint> ext = metafile::wmfWindowExtent(data)) {
        picture.width = pictureSide(ext->x);
        picture.height = pictureSide(ext->y);
        picture.cut = !playWmfInto(picture, data, {0, 0}, *ext, kScreenDpi, limits);
        return picture;
    }
    // No window extent: logical units are pixels, and the picture is as large
    // as what it draws. A first run finds that extent.
    Metafile probe;
    probe.width = probe.height = 1;
    playWmfInto(probe, data, {0, 0}, {1, 1}, kScreenDpi, limits);
    const Extent e = drawnExtent(probe.drawing);
    if (e.empty()) {
        invalid("WMF without size");
    }
    picture.width = pictureSide(std::max(1.0, std::ceil(e.right - e.left)));
    picture.height = pictureSide(std::max(1.0, std::ceil(e.bottom - e.top)));
    picture.cut = !playWmfInto(picture, data, {e.left, e.top},
                               {double(picture.width), double(picture.height)}, kScreenDpi, limits);
    return picture;
}

} // namespace

Metafile readMetafile(std::span<const std::uint8_t> data, const MetafileLimits& limits) {
    ByteReader r(data);
    try {
        if (r.u32(0) == 1 && r.u32(40) == kEmfSignature) {
            return readEmf(data, limits);
        }
        if (r.u32(0) == kPlaceableKey) {
            return readPlaceableWmf(data, limits);
        }
        if (isWmfHeader(data)) {
            Metafile picture = readPlainWmf(data, limits);
            picture.bounds = {0, 0, float(picture.width), float(picture.height)};
            return picture;
        }
    } catch (const std::bad_alloc&) {
        raise(kind::OutOfMemory, "no memory for the metafile");
    }
    invalid("not a metafile");
}

Metafile readMetafileFile(const std::string& path, const MetafileLimits& limits) {
    const FileBytes bytes = readFileHead(path, limits.fileBytes);
    Metafile picture = readMetafile({bytes.data.get(), bytes.size}, limits);
    picture.cut = picture.cut || bytes.shortened();
    return picture;
}

std::optional<PixelSize> metafileHeaderSize(std::span<const std::uint8_t> head) {
    ByteReader r(head);
    try {
        if (r.u32(0) == 1 && r.u32(40) == kEmfSignature) {
            const EmfFrame frame = emfFrame(head);
            return PixelSize{frame.width, frame.height};
        }
        if (r.u32(0) == kPlaceableKey) {
            const PlaceableBox box = placeableBox(head);
            return PixelSize{box.width, box.height};
        }
    } catch (const Error&) {
        // Not usable from the header: the whole read says why.
    }
    return std::nullopt;
}

std::optional<PixelSize> readMetafileHeaderSize(const std::string& path) {
    const FileBytes head = readFileHead(path, kMetafileHeadBytes);
    return metafileHeaderSize({head.data.get(), head.size});
}

bool isMetafileExtension(std::string_view extLower) {
    return extLower == ".wmf" || extLower == ".emf";
}

} // namespace harpoly

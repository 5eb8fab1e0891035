// Renders files as the preview does, for the corpus check (bench/corpus_check.py).
// Usage: corpus_render OUTDIR FILE...
// For each picture FILE (EMF, WMF, BMP, JPEG, ICO) it writes OUTDIR/<n>.own.png
// at the picture's own size and OUTDIR/<n>.fit.png fitted into 1000 x 700, with
// the same readers and painter the preview uses; for rich text it writes
// OUTDIR/<n>.txt, the text the text pane shows. <n> is the file's position in
// the arguments. One line per file on standard output, tab-separated:
//   n  status(drawn|refused)  width  height  milliseconds  detail
#include "bench_timing.h"
#include "core/browse/text_loader.h"
#include "core/errors.h"
#include "core/imaging/decoded_picture.h"
#include "core/imaging/fit_rect.h"
#include "core/imaging/icon_file.h"
#include "core/imaging/metafile_reader.h"
#include "core/imaging/picture_loader.h"
#include "ui/picture/image_pane.h"
#include "ui/picture/metafile_painter.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

using namespace harpoly;

namespace {

constexpr int kBoxWidth = 1000;
constexpr int kBoxHeight = 700;

std::string lowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

QImage toQImage(const RgbaImage& image) {
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            row[x] = image.at(x, y);
        }
    }
    return out;
}

// A picture scaled into the fit rectangle on white, as the pane shows it.
QImage fitted(const QImage& own) {
    const DrawRect r = pictureRect(own.width(), own.height(), kBoxWidth, kBoxHeight);
    if (r.width == own.width() && r.height == own.height()) {
        return own;
    }
    return own.scaled(r.width, r.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct Outcome {
    int width = 0;
    int height = 0;
    std::string detail;
};

Outcome renderMetafileFile(const std::string& path, const std::string& stem) {
    const Metafile picture = readMetafileFile(path);
    const QImage own = ui::renderMetafile(picture, picture.width, picture.height, Qt::white,
                                          ui::kMetafilePaintBudget);
    own.save(QString::fromStdString(stem + ".own.png"));
    const DrawRect r = pictureRect(picture.width, picture.height, kBoxWidth, kBoxHeight);
    ui::renderMetafile(picture, r.width, r.height, Qt::white, ui::kMetafilePaintBudget)
        .save(QString::fromStdString(stem + ".fit.png"));
    return {picture.width, picture.height, picture.cut ? "cut" : ""};
}

Outcome renderRaster(const std::string& path, const std::string& ext, const std::string& stem) {
    RgbaImage image;
    if (ext == ".ico") {
        image = loadIconFileImage(path);
    } else {
        image = loadPreviewPicture(path, ext).image;
    }
    const QImage own = toQImage(image);
    own.save(QString::fromStdString(stem + ".own.png"));
    fitted(own).save(QString::fromStdString(stem + ".fit.png"));
    return {image.width, image.height, ""};
}

Outcome renderText(const std::string& path, const std::string& stem) {
    TextLoader loader(path);
    std::ofstream out(stem + ".txt", std::ios::binary);
    if (loader.rich()) {
        out << loader.document().plainText();
        return {0, 0, ""};
    }
    // Not rich text after all (no "{\rtf" at its start): shown as plain text.
    while (!loader.done()) {
        out << loader.nextText(1 << 20);
    }
    return {0, 0, "plain"};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: corpus_render OUTDIR FILE...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string outDir = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string ext = lowerExtension(path);
        const std::string stem = outDir + "/" + std::to_string(i - 2);
        Outcome outcome;
        std::string status = "drawn";
        const double ms = bench::timeMs([&] {
            try {
                if (isMetafileExtension(ext)) {
                    outcome = renderMetafileFile(path, stem);
                } else if (ext == ".rtf") {
                    outcome = renderText(path, stem);
                } else {
                    outcome = renderRaster(path, ext, stem);
                }
            } catch (const Error& e) {
                status = "refused";
                outcome.detail = e.kind();
            } catch (const std::exception& e) {
                status = "refused";
                outcome.detail = e.what();
            }
        });
        std::printf("%d\t%s\t%d\t%d\t%.2f\t%s\n", i - 2, status.c_str(), outcome.width,
                    outcome.height, ms, outcome.detail.c_str());
        std::fflush(stdout);
    }
    return 0;
}

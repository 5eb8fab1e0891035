// Hostile files, each made here (sparse where it is large), against the
// reader that meets it first: each must cost under a second of processor
// time and under 200 MB, whatever it declares. Every row runs in a child
// process under processor and address-space limits (setrlimit), so that a
// reader that would take minutes or gigabytes fails its row instead of the
// machine.

#include "core/batch/jpeg_size_reader.h"
#include "core/browse/text_loader.h"
#include "core/errors.h"
#include "core/imaging/bmp_decoder.h"
#include "core/imaging/icon_file.h"
#include "core/imaging/icon_source.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/metafile_reader.h"
#include "core/imaging/picture_header.h"
#include "core/settings/settings.h"
#include "generate/icon_test_files.h"
#include "imaging/metafile_builder.h"
#include "platform/scratch_folder.h"
#include "robustness/child_cost.h"
#include "robustness/sparse_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <zlib.h>

namespace harpoly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using metafile_testing::Dib;
using metafile_testing::EmfBuilder;
using metafile_testing::WmfBuilder;
using test::ScratchFolder;

constexpr double kCpuLimitSeconds = 1.0;
constexpr long kMemoryLimitKb = 200 * 1024;
// Far beyond what the rows may cost, and well short of what today's worst
// ones would: a child past them is killed or sees its allocations fail.
constexpr test::ChildLimits kChildLimits{20, std::uint64_t{2} << 30};

std::string kindOf(const std::function<std::string()>& work) {
    try {
        return work();
    } catch (const Error& e) {
        return e.kind();
    }
}

void put32be(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// A PNG chunk with its checksum.
void pngChunk(Bytes& png, const char* type, const Bytes& data) {
    put32be(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32be(png, static_cast<std::uint32_t>(
                     ::crc32(0, png.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

Bytes deflated(const Bytes& raw) {
    uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    ::compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// An 8-bit greyscale PNG of width x height whose compressed rows are
// `rows` rows of zeros (fewer than the height: the data ends early), with
// `textChunks` compressed text chunks before them, each inflating to
// `textBytes`.
Bytes pngFile(std::uint32_t width, std::uint32_t height, std::uint32_t rows, int textChunks = 0,
              std::size_t textBytes = 0) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    put32be(ihdr, width);
    put32be(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    pngChunk(png, "IHDR", ihdr);
    if (textChunks > 0) {
        Bytes ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
        const Bytes text = deflated(Bytes(textBytes, 'a'));
        ztxt.insert(ztxt.end(), text.begin(), text.end());
        for (int i = 0; i < textChunks; ++i) {
            pngChunk(png, "zTXt", ztxt);
        }
    }
    pngChunk(png, "IDAT", deflated(Bytes(static_cast<std::size_t>(width + 1) * rows, 0)));
    if (rows >= height) {
        pngChunk(png, "IEND", {});
    }
    return png;
}

// A JPEG written by libjpeg: greyscale, `side` x `side`, arithmetic-coded
// or progressive as asked; then its frame header made to declare
// width x height.
Bytes jpegDeclaring(int width, int height, bool arithmetic, bool progressive, int side = 16) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(side);
    cinfo.image_height = static_cast<JDIMENSION>(side);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(side), 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes jpeg(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const std::uint8_t m = jpeg[i + 1];
        if (jpeg[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// A bitmap information header for an embedded picture (BI_JPEG 4, BI_PNG 5)
// that claims 1 x 1.
Dib embedded(std::uint32_t compression, const Bytes& picture) {
    Dib dib;
    dib.info.assign(40, 0);
    const auto set = [&dib](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            dib.info[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    set(0, 40);
    set(4, 1);
    set(8, 1);
    dib.info[12] = 1;
    set(16, compression);
    set(20, static_cast<std::uint32_t>(picture.size()));
    dib.bits = picture;
    return dib;
}

// POLYTEXTOUTW with `strings` strings, each of them the whole record.
Bytes polyTextOfWholeRecords(std::uint32_t strings) {
    const std::uint32_t size = 8 + 32 + 40 * strings;
    Bytes body(16, 0);                // bounds
    metafile_testing::put32(body, 1); // graphics mode
    metafile_testing::putFloat(body, 1);
    metafile_testing::putFloat(body, 1);
    metafile_testing::put32(body, strings);
    for (std::uint32_t i = 0; i < strings; ++i) {
        metafile_testing::put32(body, 10);
        metafile_testing::put32(body, 10);
        metafile_testing::put32(body, size / 2); // characters: the whole record
        metafile_testing::put32(body, 0);        // from the record's first byte
        metafile_testing::put32(body, 0);        // options
        body.insert(body.end(), 16, 0);          // rectangle
        metafile_testing::put32(body, 0);        // no advances
    }
    Bytes record;
    metafile_testing::put32(record, 97);
    metafile_testing::put32(record, size);
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

std::string metafileOutcome(const std::string& path) {
    return kindOf([&] {
        const Metafile m = readMetafileFile(path);
        return std::to_string(m.width) + "x" + std::to_string(m.height) + (m.cut ? " cut" : "") +
               " images " + std::to_string(m.drawing.images.size());
    });
}

// A program of 65535 sections, the resource section last, whose icon group
// directory names `groups` groups that all lie outside every section.
Bytes crowdedSections(std::uint32_t groups) {
    using namespace icon_test;
    const std::uint32_t sections = 65535;
    Bytes rsrc(16 + 8 + 16 + 8 * groups + 16, 0);
    const std::size_t nameDir = 24;
    const std::size_t dataEntry = nameDir + 16 + 8 * groups;
    set16(rsrc, 14, 1);
    set32(rsrc, 16, 14); // RT_GROUP_ICON
    set32(rsrc, 20, 0x80000000u | nameDir);
    set16(rsrc, nameDir + 14, static_cast<std::uint32_t>(groups));
    for (std::uint32_t i = 0; i < groups; ++i) {
        set32(rsrc, nameDir + 16 + 8 * i, i + 1);
        set32(rsrc, nameDir + 16 + 8 * i + 4, static_cast<std::uint32_t>(dataEntry));
    }
    set32(rsrc, dataEntry, 0xFFFFF000u); // nowhere
    set32(rsrc, dataEntry + 4, 64);
    const std::size_t table = 0x44 + 20 + 224;
    const std::size_t rawOffset = (table + 40 * sections + 0xFFF) & ~std::size_t{0xFFF};
    const auto size = static_cast<std::uint32_t>(rsrc.size());
    Bytes file = peHeaders(size, size, static_cast<std::uint32_t>(rawOffset));
    const Bytes resourceSection(file.begin() + table, file.begin() + table + 40);
    file.resize(rawOffset, 0);
    set16(file, 0x44 + 2, sections);
    for (std::uint32_t i = 0; i + 1 < sections; ++i) {
        const std::size_t at = table + 40 * i;
        set32(file, at + 8, 0x1000);
        set32(file, at + 12, 0x100000 + i * 0x1000);
        set32(file, at + 16, 0x200);
        set32(file, at + 20, 0);
    }
    std::copy(resourceSection.begin(), resourceSection.end(),
              file.begin() + static_cast<std::ptrdiff_t>(table + 40 * (sections - 1)));
    file.insert(file.end(), rsrc.begin(), rsrc.end());
    return file;
}

struct Row {
    const char* file;
    std::function<void(const ScratchFolder&)> make;
    std::function<std::string(const ScratchFolder&)> read;
    std::string expected;
};

std::vector<Row> hostileRows() {
    constexpr std::uint64_t kHuge = 1536ull << 20;
    return {
        {"an RTF whose 16 MiB are one paragraph",
         [](const ScratchFolder& dir) {
             std::string rtf = "{\\rtf1\\ansi ";
             while (rtf.size() < (16u << 20) - 16) {
                 rtf += "word word word word word word word word word word word word word word ";
             }
             dir.write("one.rtf", rtf + "}");
         },
         [](const ScratchFolder& dir) {
             TextLoader loader(dir.path() + "one.rtf");
             const RtfDocument& doc = loader.document();
             return std::to_string(doc.paragraphs.size()) + " " +
                    std::to_string(doc.paragraphs[0].runs.size());
         },
         "1 1"},
        {"an RTF of 4.8 million short formatted runs in 16 MiB",
         [](const ScratchFolder& dir) {
             std::string rtf = "{\\rtf1\\ansi ";
             while (rtf.size() < (16u << 20) - 16) {
                 rtf += "{\\i a}b{\\b c}d{\\ul e}f";
             }
             dir.write("runs.rtf", rtf + "}");
         },
         [](const ScratchFolder& dir) {
             TextLoader loader(dir.path() + "runs.rtf");
             const RtfDocument& doc = loader.document();
             const std::size_t runs = doc.paragraphs.empty() ? 0 : doc.paragraphs[0].runs.size();
             return std::to_string(doc.paragraphs.size()) + " " +
                    (runs > 4'500'000 ? "millions" : std::to_string(runs));
         },
         "1 millions"},
        {"an icon whose PNG image carries 999 compressed text chunks",
         [](const ScratchFolder& dir) {
             icon_test::Image image{16, 16, 32, pngFile(16, 16, 16, 999, 8u << 20)};
             dir.writeBytes("text.ico", icon_test::icoFile({image}));
         },
         [](const ScratchFolder& dir) {
             const RgbaImage icon = loadIconFileImage(dir.path() + "text.ico");
             return std::to_string(icon.width) + "x" + std::to_string(icon.height);
         },
         "16x16"},
        {"an EMF stretching a PNG of 32767 x 32767 whose bitmap header says 1 x 1",
         [](const ScratchFolder& dir) {
             dir.writeBytes("png.emf", EmfBuilder(100, 100)
                                           .stretchDib(0, 0, 100, 100,
                                                       embedded(5, pngFile(32767, 32767, 4000)))
                                           .finish());
         },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "png.emf"); },
         "100x100 images 0"},
        {"an EMF with five 144-byte JPEGs declaring 10000 x 10000",
         [](const ScratchFolder& dir) {
             const Bytes jpeg = jpegDeclaring(10000, 10000, false, true, 8);
             EmfBuilder emf(100, 100);
             for (int i = 0; i < 5; ++i) {
                 emf.stretchDib(0, 0, 100, 100, embedded(4, jpeg));
             }
             dir.writeBytes("jpeg.emf", emf.finish());
         },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "jpeg.emf"); },
         "100x100 cut images 0"},
        {"a WMF that fills every object slot, then deletes slot 0 and creates twice, again and "
         "again",
         [](const ScratchFolder& dir) {
             WmfBuilder wmf;
             wmf.windowExt(100, 100).rectangle(0, 0, 50, 50);
             for (int i = 0; i < 65536; ++i) {
                 wmf.createBrush(0, 0xFF0000u);
             }
             // A slot freed and taken, and one more asked of the full table.
             for (int i = 0; i < 200000; ++i) {
                 wmf.record(0x01F0, {0}).createBrush(0, 0x00FF00u).createBrush(0, 0x0000FFu);
             }
             dir.writeBytes("slots.wmf", wmf.finish());
         },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "slots.wmf"); },
         "100x100 images 0"},
        {"a 1 MB EMF with one POLYTEXTOUTW of 26,000 strings, each the whole record",
         [](const ScratchFolder& dir) {
             dir.writeBytes("text.emf",
                            EmfBuilder(100, 100).bytes(polyTextOfWholeRecords(26000)).finish());
         },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "text.emf"); },
         "100x100 cut images 0"},
        {"an arithmetic-coded JPEG of a few hundred bytes declaring 38387 x 62976",
         [](const ScratchFolder& dir) {
             const Bytes jpeg = jpegDeclaring(38387, 62976, true, false);
             ASSERT_LT(jpeg.size(), 1000u);
             dir.writeBytes("arith.jpg", jpeg);
         },
         [](const ScratchFolder& dir) {
             return kindOf([&] {
                 decodeJpegFile(dir.path() + "arith.jpg", 400, 300);
                 return std::string("decoded");
             });
         },
         kind::JPEG},
        {"a sparse 1.5 GB file of FF D8 and zeros named .jpg, its header read",
         [&](const ScratchFolder& dir) {
             test::writeSparse(dir.path() + "zeros.jpg", kHuge, {{0, Bytes{0xFF, 0xD8}}});
         },
         [](const ScratchFolder& dir) {
             return kindOf([&] {
                 readPictureSize(dir.path() + "zeros.jpg", ".jpg");
                 return std::string("read");
             });
         },
         kind::JPEG},
        {"a one-row BMP declaring 5 x 10^8 pixels in a sparse 1.5 GB file",
         [&](const ScratchFolder& dir) {
             Bytes header(54, 0);
             header[0] = 'B';
             header[1] = 'M';
             icon_test::set32(header, 10, 54);
             icon_test::set32(header, 14, 40);
             icon_test::set32(header, 18, 500'000'000);
             icon_test::set32(header, 22, 1);
             icon_test::set16(header, 26, 1);
             icon_test::set16(header, 28, 24);
             test::writeSparse(dir.path() + "row.bmp", 54 + 1'500'000'000ull, {{0, header}});
         },
         [](const ScratchFolder& dir) {
             const DecodedPicture pic = decodeBmpFile(dir.path() + "row.bmp");
             return std::to_string(pic.width) + "x" + std::to_string(pic.height) +
                    (pic.image.empty() || pic.image.width > 65536 ? " wide" : " shown");
         },
         "500000000x1 shown"},
        {"a program of 65,535 sections whose icon groups point outside them",
         [](const ScratchFolder& dir) { dir.writeBytes("sections.exe", crowdedSections(60000)); },
         [](const ScratchFolder& dir) {
             return std::to_string(IconSource::fromFile(dir.path() + "sections.exe").count());
         },
         "0"},
        {"a 100 MB settings file, loaded and saved",
         [](const ScratchFolder& dir) {
             std::string ini = "[Set]\r\nH=321\r\n";
             char line[64];
             for (int i = 0; ini.size() < (100u << 20); ++i) {
                 std::snprintf(line, sizeof line, "Entry%07d=C:\\Folder\\File%07d.txt\r\n", i, i);
                 ini += line;
             }
             dir.write("harpoly.ini", ini);
         },
         [](const ScratchFolder& dir) {
             const std::string path = dir.path() + "harpoly.ini";
             const Settings s = LoadSettings(path, Settings{});
             SaveSettings(path, s, false);
             return std::to_string(s.height);
         },
         "321"},
    };
}

TEST(HostileFiles, EachCostsUnderASecondAnd200MB) {
    for (const Row& row : hostileRows()) {
        SCOPED_TRACE(row.file);
        ScratchFolder dir;
        row.make(dir);
        const test::ChildCost cost =
            test::measureInChild([&] { return row.read(dir); }, 60, kChildLimits);
        if (!cost.finished) {
            ADD_FAILURE() << "killed at its limits, or crashed";
            continue;
        }
        EXPECT_EQ(cost.outcome, row.expected);
        EXPECT_LT(cost.cpuSeconds, kCpuLimitSeconds);
        EXPECT_LT(cost.peakGrowthKb, kMemoryLimitKb);
        std::printf("[ cost     ] %s: %.3f s, %ld MB\n", row.file, cost.cpuSeconds,
                    cost.peakGrowthKb / 1024);
    }
}

} // namespace
} // namespace harpoly

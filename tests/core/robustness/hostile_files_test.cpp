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
#include "robustness/hostile_files.h"
#include "robustness/sparse_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <zlib.h>

namespace harpoly {
namespace {

using namespace hostile;
using test::ScratchFolder;

// Processor time each row's child may spend, taken as the change in getrusage user plus system
// time inside the child, so a busy machine does not push a row over it.
constexpr double kCpuLimitSeconds = 1.0;
// 200 MB in kilobytes, compared with how far the child's VmHWM rose above its VmRSS once the peak
// counter was reset, so what the test process held before the fork is not counted.
constexpr long kMemoryLimitKb = 200 * 1024;
// Far beyond what the rows may cost, and well short of what today's worst
// ones would: a child past them is killed or sees its allocations fail.
constexpr test::ChildLimits kChildLimits{20, std::uint64_t{2} << 30};

// Makes every read a string: the work's own text, or the kind of a harpoly Error it throws; any
// other exception is left to measureInChild, which reports it as "exception: " plus its message,
// so it never matches an expected value.
std::string kindOf(const std::function<std::string()>& work) {
    try {
        return work();
    } catch (const Error& e) {
        return e.kind();
    }
}

// Sums up a read metafile as its size, " cut" when the reader stopped early, and how many images
// it kept, for example "100x100 cut images 0"; a reader error gives its kind instead.
std::string metafileOutcome(const std::string& path) {
    return kindOf([&] {
        const Metafile m = readMetafileFile(path);
        return std::to_string(m.width) + "x" + std::to_string(m.height) + (m.cut ? " cut" : "") +
               " images " + std::to_string(m.drawing.images.size());
    });
}

// One hostile case: `make` writes the file in the parent before the fork, `read` runs only in the
// child, and its string must equal `expected`.
struct Row {
    const char* file;
    std::function<void(const ScratchFolder&)> make;
    std::function<std::string(const ScratchFolder&)> read;
    std::string expected;
};

std::vector<Row> hostileRows() {
    // 1536 MiB, the size of the sparse JPEG; only its first two bytes are written.
    constexpr std::uint64_t kHuge = 1536ull << 20;
    return {
        {"an RTF whose 16 MiB are one paragraph",
         [](const ScratchFolder& dir) { dir.write("one.rtf", richOneParagraph()); },
         [](const ScratchFolder& dir) {
             // Expected "1 1 2 MiB shortened": one paragraph of one run, with its plain text cut
             // to 2 MiB (the shift gives whole MiB, rounded down) and the shortened flag set.
             TextLoader loader(dir.path() + "one.rtf");
             const RtfDocument& doc = loader.document();
             return std::to_string(doc.paragraphs.size()) + " " +
                    std::to_string(doc.paragraphs[0].runs.size()) + " " +
                    std::to_string(doc.plainText().size() >> 20) + " MiB" +
                    (doc.shortened ? " shortened" : "");
         },
         "1 1 2 MiB shortened"},
        {"an RTF of 4.8 million short formatted runs in 16 MiB",
         [](const ScratchFolder& dir) { dir.write("runs.rtf", richManyRuns()); },
         [](const ScratchFolder& dir) {
             TextLoader loader(dir.path() + "runs.rtf");
             const RtfDocument& doc = loader.document();
             // Guarded so that an empty document gives "0 0" instead of indexing a paragraph that
             // is not there.
             const std::size_t runs = doc.paragraphs.empty() ? 0 : doc.paragraphs[0].runs.size();
             return std::to_string(doc.paragraphs.size()) + " " + std::to_string(runs) +
                    (doc.shortened ? " shortened" : "");
         },
         "1 300000 shortened"},
        {"an RTF whose list tables claim 10,000 lists, then paragraphs of nine numbers",
         [](const ScratchFolder& dir) { dir.write("lists.rtf", richListTables()); },
         [](const ScratchFolder& dir) {
             TextLoader loader(dir.path() + "lists.rtf");
             const RtfDocument& doc = loader.document();
             // at(0) throws std::out_of_range on an empty document, which the child reports as an
             // exception, so the row fails rather than reading out of bounds.
             return std::to_string(doc.paragraphs.size()) + " " +
                    std::string(doc.paragraphs.at(0).runs.textOf(0)) + " " +
                    std::string(doc.paragraphs.back().runs.textOf(0)) +
                    (doc.shortened ? " shortened" : "");
         },
         // Letters past eight rounds (AAAAAAAA) are written as numbers.
         "50000 AAAAAAAAA\ta AAAAAAAA50000\ta shortened"},
        {"an icon whose PNG image carries 999 compressed text chunks",
         [](const ScratchFolder& dir) {
             // Sixteen full rows and an IEND make a sound 16 x 16 image; the 999 zTXt chunks would
             // inflate to 8 MiB each, about 8 GB in all.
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
             // The BI_PNG header claims 1 x 1 while the PNG's own header claims 32767 x 32767,
             // with only 4000 rows of data and no IEND; the row expects no image to be kept.
             dir.writeBytes("png.emf", EmfBuilder(100, 100)
                                           .stretchDib(0, 0, 100, 100,
                                                       embedded(5, pngFile(32767, 32767, 4000)))
                                           .finish());
         },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "png.emf"); },
         "100x100 images 0"},
        {"an EMF with five 144-byte JPEGs declaring 10000 x 10000",
         [](const ScratchFolder& dir) {
             // An 8 x 8 progressive greyscale JPEG whose frame header now claims 10000 x 10000;
             // stretched five times, the row expects the drawing cut and no image kept.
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
             // 65536 brushes leave no free object slot.
             for (int i = 0; i < 65536; ++i) {
                 wmf.createBrush(0, 0xFF0000u);
             }
             // A slot freed and taken, and one more asked of the full table.
             for (int i = 0; i < 200000; ++i) {
                 // 0x01F0 deletes object slot 0; the first brush retakes it and the second asks
                 // the full table again, 200000 times.
                 wmf.record(0x01F0, {0}).createBrush(0, 0x00FF00u).createBrush(0, 0x0000FFu);
             }
             dir.writeBytes("slots.wmf", wmf.finish());
         },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "slots.wmf"); },
         "100x100 images 0"},
        {"a 1 MB EMF with one POLYTEXTOUTW of 26,000 strings, each the whole record",
         [](const ScratchFolder& dir) {
             // The record is 8 + 32 + 40 x 26000 = 1,040,040 bytes, and each string claims 520,020
             // characters from the record's start, so taken at its word the text would run to
             // about 27 GB.
             dir.writeBytes("text.emf",
                            EmfBuilder(100, 100).bytes(polyTextOfWholeRecords(26000)).finish());
         },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "text.emf"); },
         "100x100 cut images 0"},
        {"an EMF with an XOR clip of 1,000 overlapping rectangles (read; the painter draws it)",
         [](const ScratchFolder& dir) { dir.writeBytes("clip.emf", xorClipEmf(1000)); },
         [](const ScratchFolder& dir) { return metafileOutcome(dir.path() + "clip.emf"); },
         "1000x1000 images 0"},
        {"an arithmetic-coded JPEG of a few hundred bytes declaring 38387 x 62976",
         [](const ScratchFolder& dir) {
             // Checked here, in the parent, so that a JPEG grown past a few hundred bytes stops
             // the row before the child runs.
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
             // All but the first two bytes are holes, so the 1.5 GB cost little disk.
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
             // 500,000,000 pixels of 24 bits make one row of 1.5e9 bytes, which is exactly what
             // the file holds after its 54-byte header.
             icon_test::set32(header, 18, 500'000'000);
             icon_test::set32(header, 22, 1);
             icon_test::set16(header, 26, 1);
             icon_test::set16(header, 28, 24);
             test::writeSparse(dir.path() + "row.bmp", 54 + 1'500'000'000ull, {{0, header}});
         },
         [](const ScratchFolder& dir) {
             // Expected "500000000x1 shown": the stated size stays as declared, while the pixels
             // held must be present and no wider than 65536.
             const DecodedPicture pic = decodeBmpFile(dir.path() + "row.bmp");
             return std::to_string(pic.width) + "x" + std::to_string(pic.height) +
                    (pic.image.empty() || pic.image.width > 65536 ? " wide" : " shown");
         },
         "500000000x1 shown"},
        {"a program of 65,535 sections whose icon groups point outside them",
         [](const ScratchFolder& dir) { dir.writeBytes("sections.exe", crowdedSections(60000)); },
         [](const ScratchFolder& dir) {
             // Every group's data entry points at 0xFFFFF000, outside all 65,535 sections, so no
             // icon may be counted.
             return std::to_string(IconSource::fromFile(dir.path() + "sections.exe").count());
         },
         "0"},
        {"a 100 MB settings file, loaded and saved",
         [](const ScratchFolder& dir) {
             std::string ini = "[Set]\r\nH=321\r\n";
             char line[64];
             // Each entry line is 40 bytes, so about 2.6 million of them follow the H line before
             // 100 MiB is reached.
             for (int i = 0; ini.size() < (100u << 20); ++i) {
                 std::snprintf(line, sizeof line, "Entry%07d=C:\\Folder\\File%07d.txt\r\n", i, i);
                 ini += line;
             }
             dir.write("harpoly.ini", ini);
         },
         [](const ScratchFolder& dir) {
             const std::string path = dir.path() + "harpoly.ini";
             const Settings s = loadSettings(path, Settings{});
             saveSettings(path, s, false);
             // 321 shows the [Set] value read at the top survived the load and the save of all
             // that bulk.
             return std::to_string(s.height);
         },
         "321"},
    };
}

TEST(HostileFiles, EachCostsUnderASecondAnd200MB) {
    for (const Row& row : hostileRows()) {
        SCOPED_TRACE(row.file);
        // A new scratch folder for each row, so no row reads another's file.
        ScratchFolder dir;
        row.make(dir);
        // The fork comes after `make`, so the child finds the file written; it then runs under a
        // 60-second alarm, 20 processor seconds and 2 GiB of address space beyond what it holds at
        // the start.
        const test::ChildCost cost =
            test::measureInChild([&] { return row.read(dir); }, 60, kChildLimits);
        // A child ended by its alarm or a limit, crashed, or that wrote no report leaves every
        // cost at zero, so its comparisons are skipped.
        if (!cost.finished) {
            ADD_FAILURE() << "killed at its limits, or crashed";
            continue;
        }
        EXPECT_EQ(cost.outcome, row.expected);
        EXPECT_LT(cost.cpuSeconds, kCpuLimitSeconds);
        EXPECT_LT(cost.peakGrowthKb, kMemoryLimitKb);
        // Printed for passing rows too, to show how close each comes to its bounds.
        std::printf("[ cost     ] %s: %.3f s, %ld MB\n", row.file, cost.cpuSeconds,
                    cost.peakGrowthKb / 1024);
    }
}

} // namespace
} // namespace harpoly

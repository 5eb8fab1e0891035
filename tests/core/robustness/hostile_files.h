#pragma once

// Hostile files as the tests make them: small ones whole, large ones as
// generators of their bytes. The core's hostile-file test reads each in a
// child process; the window's stall test previews them.

#include "generate/icon_test_files.h"
#include "imaging/metafile_builder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace harpoly::hostile {

using Bytes = std::vector<std::uint8_t>;
using metafile_testing::Dib;
using metafile_testing::EmfBuilder;
using metafile_testing::WmfBuilder;

inline void put32be(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// A PNG chunk with its checksum.
inline void pngChunk(Bytes& png, const char* type, const Bytes& data) {
    put32be(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32be(png, static_cast<std::uint32_t>(
                     ::crc32(0, png.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

inline Bytes deflated(const Bytes& raw) {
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
inline Bytes pngFile(std::uint32_t width, std::uint32_t height, std::uint32_t rows,
                     int textChunks = 0, std::size_t textBytes = 0) {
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
inline Bytes jpegDeclaring(int width, int height, bool arithmetic, bool progressive,
                           int side = 16) {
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
inline Dib embedded(std::uint32_t compression, const Bytes& picture) {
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
inline Bytes polyTextOfWholeRecords(std::uint32_t strings) {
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

// A program of 65535 sections, the resource section last, whose icon group
// directory names `groups` groups that all lie outside every section.
inline Bytes crowdedSections(std::uint32_t groups) {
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
        set32(file, at + 12, 0x10000 + i * 0x1000);
        set32(file, at + 16, 0x200);
        set32(file, at + 20, 0);
    }
    std::copy(resourceSection.begin(), resourceSection.end(),
              file.begin() + static_cast<std::ptrdiff_t>(table + 40 * (sections - 1)));
    file.insert(file.end(), rsrc.begin(), rsrc.end());
    return file;
}

// An EMF that selects a clip region of `count` overlapping rectangles
// with RGN_XOR, then fills the picture.
inline Bytes xorClipEmf(int count) {
    Bytes body(16, 0); // bounds
    const std::uint32_t rgnSize = 32 + 16 * static_cast<std::uint32_t>(count);
    metafile_testing::put32(body, rgnSize);
    metafile_testing::put32(body, 3); // RGN_XOR
    // RGNDATAHEADER: size 32, type 1, count, bytes, bounds.
    for (const std::uint32_t v :
         {32u, 1u, static_cast<std::uint32_t>(count), 16u * count, 0u, 0u, 1000u, 1000u}) {
        metafile_testing::put32(body, v);
    }
    for (int i = 0; i < count; ++i) {
        for (const int v : {i % 500, (i * 7) % 500, i % 500 + 400, (i * 7) % 500 + 400}) {
            metafile_testing::put32(body, static_cast<std::uint32_t>(v));
        }
    }
    return EmfBuilder(1000, 1000)
        .raw(75, body) // EXTSELECTCLIPRGN
        .rectangle(0, 0, 1000, 1000)
        .finish();
}

// Text without a line break and without a place to break it, as a picture
// inlined in base64 or a minified file without blanks is: a view that wraps
// such a line looks for the end of the word at each of its lines.
inline std::string oneLine(std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        text += "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8";
    }
    text.resize(bytes);
    return text;
}

// Shift-JIS text with line breaks: lines of Japanese.
inline std::string shiftJisLines(std::size_t bytes) {
    // "日本語の文章です。" in Shift-JIS, then CR LF.
    const std::string line =
        "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42"
        "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42\r\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) {
        text += line;
    }
    return text;
}

// Rich text whose 16 MiB are one paragraph.
inline std::string richOneParagraph() {
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < (16u << 20) - 16) {
        rtf += "word word word word word word word word word word word word word word ";
    }
    return rtf + "}";
}

// Rich text whose list tables claim 10,000 lists of nine levels and as
// many instances, then 16 MiB of paragraphs at the deepest level, each level
// numbering with all those above it.
inline std::string richListTables() {
    std::string level = "{\\listlevel\\levelnfc3\\levelstartat1{\\leveltext\\'09";
    std::string numbers;
    for (int i = 0; i < 9; ++i) {
        level += "\\'0" + std::to_string(i);
        numbers += "\\'0" + std::to_string(i + 1);
    }
    level += ";}{\\levelnumbers" + numbers + ";}\\f1}";
    std::string rtf = "{\\rtf1\\ansi{\\*\\listtable";
    for (int list = 1; list <= 10000; ++list) {
        rtf += "{\\list";
        for (int i = 0; i < 9; ++i) {
            rtf += level;
        }
        rtf += "\\listid" + std::to_string(list) + "}";
    }
    rtf += "}{\\*\\listoverridetable";
    for (int list = 1; list <= 10000; ++list) {
        rtf += "{\\listoverride\\listid" + std::to_string(list) + "\\listoverridecount0\\ls" +
               std::to_string(list) + "}";
    }
    rtf += "}";
    while (rtf.size() < (16u << 20) - 16) {
        rtf += "\\pard\\ls1\\ilvl8 a\\par";
    }
    return rtf + "}";
}

// Rich text of millions of short formatted runs in 16 MiB.
inline std::string richManyRuns() {
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < (16u << 20) - 16) {
        rtf += "{\\i a}b{\\b c}d{\\ul e}f";
    }
    return rtf + "}";
}

} // namespace harpoly::hostile

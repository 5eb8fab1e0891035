/*
 * Encodes small test JPEGs in memory with libjpeg's compressor, one scanline at a time, from a
 * caller's row filler. encodeRepeatedRow is the case that copies one row onto every line. The
 * layout sets the size, quality, progressive scans and chroma subsampling. The component count
 * also picks the input colour space.
 */
#include "jpeg_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace harpoly::testing {

namespace {
// Any count other than 1 or 4 is passed to libjpeg as RGB.
J_COLOR_SPACE colourSpaceOf(int components) {
    switch (components) {
    case 1:
        return JCS_GRAYSCALE;
    case 4:
        return JCS_CMYK;
    default:
        return JCS_RGB;
    }
}
} // namespace

// row is copied whole into each scanline buffer, so it has to hold exactly width * components
// samples.
std::string encodeRepeatedRow(const JpegRows& layout, const std::vector<unsigned char>& row) {
    return encodeRows(layout,
                      [&](int, unsigned char* out) { std::copy(row.begin(), row.end(), out); });
}

std::string encodeRows(const JpegRows& layout,
                       const std::function<void(int y, unsigned char* row)>& fill) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The standard error manager ends the process on an encoding error rather than returning.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows out as it writes, and size ends as the encoded length. The
    // buffer is freed with std::free only after the bytes have been copied.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(layout.width);
    cinfo.image_height = static_cast<JDIMENSION>(layout.height);
    cinfo.input_components = layout.components;
    cinfo.in_color_space = colourSpaceOf(layout.components);
    // jpeg_set_defaults reads in_color_space, so it has to come after the colour space is set.
    // Quality, progression and sampling then override the defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    if (layout.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    if (layout.fullChroma) {
        for (int i = 0; i < cinfo.num_components; ++i) {
            cinfo.comp_info[i].h_samp_factor = 1;
            cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    // One buffer is reused for every line, so fill must write all of its samples for each row.
    std::vector<unsigned char> row(static_cast<std::size_t>(layout.width) * layout.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(static_cast<int>(cinfo.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

} // namespace harpoly::testing

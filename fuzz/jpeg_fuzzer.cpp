// The JPEG decoder of the preview, at full size and at a reduced scale, as
// the preview shows it (turned upright, colours from its profile) and for a
// glance while stepping.
#include "core/imaging/jpeg_decoder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using harpoly::fuzz::expectingErrors;
    expectingErrors([&] { (void)harpoly::decodeJpegMemory(data, size); });
    expectingErrors([&] { (void)harpoly::decodeJpegMemory(data, size, 32, 24); });
    harpoly::DecodeTarget shown{40, 30, true, {}};
    shown.asShown = true;
    expectingErrors([&] { (void)harpoly::decodeJpegMemory(data, size, shown); });
    shown.quick = true;
    expectingErrors([&] { (void)harpoly::decodeJpegMemory(data, size, shown); });
    return 0;
}

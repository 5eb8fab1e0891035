// libFuzzer target: EMF+ records on arbitrary bytes. Each input is the
// records of one EMF comment, after the EMF+ identifier and an EMF+ header of
// a file without EMF fallback, inside an EMF of 100 x 100 pixels: the fuzzer
// spends its time in the EMF+ player rather than in the EMF header. Read with
// the reader's own limits and with tight ones; anything but a picture within
// its limits is a fault, as is anything the sanitizers report.
//
// Seeds: EMF+ records written by tests/core/imaging/metafile_builder.h.

#include "metafile_check.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::vector<std::uint8_t> wrap(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> emf;
    put32(emf, 1);   // EMR_HEADER
    put32(emf, 108); // its size
    for (const std::uint32_t v : {0u, 0u, 99u, 99u, 0u, 0u, 2646u, 2646u}) {
        put32(emf, v); // bounds, frame
    }
    put32(emf, 0x464D4520); // " EMF"
    put32(emf, 0x10000);
    put32(emf, 0); // total size, set below
    put32(emf, 3); // records
    put32(emf, 0); // handles
    put32(emf, 0); // description
    put32(emf, 0);
    put32(emf, 0); // palette
    for (const std::uint32_t v : {960u, 960u, 254u, 254u, 0u, 0u, 0u, 0u, 0u}) {
        put32(emf, v); // device, millimetres, pixel format, OpenGL, micrometres
    }
    const std::size_t padded = (size + 3) / 4 * 4;
    put32(emf, 70); // EMR_COMMENT
    put32(emf, static_cast<std::uint32_t>(12 + 4 + 28 + padded));
    put32(emf, static_cast<std::uint32_t>(4 + 28 + size));
    put32(emf, 0x2B464D45); // "EMF+"
    for (const std::uint32_t v : {0x00004001u, 28u, 16u, 0xDBC01002u, 1u, 96u, 96u}) {
        put32(emf, v); // the EMF+ header of a file without EMF fallback
    }
    emf.insert(emf.end(), data, data + size);
    emf.resize(emf.size() + (padded - size), 0);
    for (const std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) {
        put32(emf, v); // EMR_EOF
    }
    set32(emf, 48, static_cast<std::uint32_t>(emf.size()));
    return emf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::readMetafileWithEveryLimit(wrap(data, size));
    return 0;
}

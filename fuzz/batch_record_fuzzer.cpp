// The record of a batch as the undo reads it back: a record torn, spoilt or
// edited by hand is read for what it proves, and nothing else.
#include "core/undo/batch_record.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const harpoly::BatchRecord rec = harpoly::parseBatchRecord(bytes);
    // What the undo relies on: one mark per change, and an end inside the bytes.
    if (rec.undone.size() != rec.changes.size() || rec.end > size) {
        __builtin_trap();
    }
    return 0;
}

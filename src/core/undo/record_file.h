#pragma once

#include "core/platform/file_descriptor.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harpoly {

// A batch's record file, written by appending framed pieces. Where the file
// system allows, the file is mapped into memory and room is reserved ahead,
// so that a piece costs a copy rather than a system call; a piece stays in
// the file when the process is killed right after writing it (the mapping
// is shared with the file's cache). A piece's length is stored last, so a
// piece torn by a kill reads as the end of the record. Closing cuts the
// reserved room off again.
class RecordFile {
public:
    // Creates a new record file; nothing when `path` exists or cannot be made.
    static std::optional<RecordFile> create(const std::string& path);
    // Opens an existing record to append after its first `end` bytes.
    static std::optional<RecordFile> openAt(const std::string& path, std::size_t end);

    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Frames `payload` and appends it. False when it cannot be stored.
    [[nodiscard]] bool append(std::string_view payload);
    // Puts what is written so far on disk.
    [[nodiscard]] bool flush();
    // Cuts the reserved room off and hands over the descriptor (for a flush
    // that may run later, elsewhere).
    FileDescriptor close();

    const std::string& path() const { return path_; }

private:
    RecordFile(FileDescriptor fd, std::string path, std::size_t used);
    bool reserve(std::size_t needed);
    void unmap();

    FileDescriptor fd_;
    std::string path_;
    char* map_ = nullptr;
    std::size_t capacity_ = 0; // bytes of the file reserved and mapped
    std::size_t used_ = 0;
    bool mapped_ = true; // false once mapping or reserving is refused: plain writes
};

} // namespace harpoly

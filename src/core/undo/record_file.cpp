/*
 * Appends framed pieces to a record file and manages where their bytes go. `create` makes a new
 * file and `openAt` reopens an existing one, cut back to its whole pieces. `append` first tries a
 * shared mapping grown by `reserve`, which allocates disk room and then maps or remaps it; if that
 * fails, it drops to positioned writes for the rest of the object's life. `flush` syncs the mapped
 * bytes, then the file's data. `close` unmaps, cuts the reserved room off and hands the descriptor
 * out.
 */
#include "core/undo/record_file.h"

#include "core/undo/batch_record.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

namespace {

// The reserve starts at 256 KiB and doubles, so a need of 600 KiB from nothing goes 256 → 512 →
// 1024 KiB.
constexpr std::size_t kFirstReserve = 256 * 1024;

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void storeU32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<char>(v >> (8 * i));
    }
}

} // namespace

RecordFile::RecordFile(FileDescriptor fd, std::string path, std::size_t used)
    : fd_(std::move(fd)), path_(std::move(path)), used_(used) {}

// The source is left with no mapping and no capacity, so its destructor's `close` neither unmaps
// nor truncates.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)),
      map_(std::exchange(other.map_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      used_(std::exchange(other.used_, 0)), mapped_(other.mapped_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        (void)close();
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
        map_ = std::exchange(other.map_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        used_ = std::exchange(other.used_, 0);
        mapped_ = other.mapped_;
    }
    return *this;
}

RecordFile::~RecordFile() {
    (void)close();
}

std::optional<RecordFile> RecordFile::create(const std::string& path) {
    FileDescriptor fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) {
        return std::nullopt;
    }
    return RecordFile(std::move(fd), path, 0);
}

std::optional<RecordFile> RecordFile::openAt(const std::string& path, std::size_t end) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    // A file shorter than `end` cannot hold the pieces the caller counted, so it is refused.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < end) {
        return std::nullopt;
    }
    // What follows the whole pieces (a piece torn by a kill) is written over.
    if (::ftruncate(fd.get(), static_cast<off_t>(end)) != 0) {
        return std::nullopt;
    }
    return RecordFile(std::move(fd), path, end);
}

void RecordFile::unmap() {
    if (map_) {
        ::munmap(map_, capacity_);
        map_ = nullptr;
    }
}

bool RecordFile::reserve(std::size_t needed) {
    if (needed <= capacity_) {
        return true;
    }
    std::size_t capacity = capacity_ ? capacity_ : kFirstReserve;
    while (capacity < needed) {
        capacity *= 2;
    }
    // The room is allocated, not only the length set: a write into a mapped
    // hole that the disk cannot hold would end the program.
    const std::size_t from = std::max(used_, capacity_);
    if (::fallocate(fd_.get(), 0, static_cast<off_t>(from), static_cast<off_t>(capacity - from)) !=
        0) {
        return false;
    }
    // The remap may move the mapping, so `map_` must be replaced and not reused.
    void* map = map_ ? ::mremap(map_, capacity_, capacity, MREMAP_MAYMOVE)
                     : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
    if (map == MAP_FAILED) {
        return false;
    }
    map_ = static_cast<char*>(map);
    capacity_ = capacity;
    return true;
}

bool RecordFile::append(std::string_view payload) {
    if (!fd_.valid()) {
        return false;
    }
    const std::size_t size = record::kFrameHead + payload.size();
    // The fallback happens once: `mapped_` stays false after it, and the next write starts right
    // after the last whole piece.
    if (mapped_ && !reserve(used_ + size)) {
        // Keep what the mapping holds, then go on with plain writes.
        unmap();
        (void)::ftruncate(fd_.get(), static_cast<off_t>(used_));
        capacity_ = 0;
        mapped_ = false;
    }
    if (!mapped_) {
        const std::string bytes = record::frame(payload);
        if (!writeFullyAt(fd_.get(), bytes, used_)) {
            return false;
        }
        used_ += size;
        return true;
    }
    char* at = map_ + used_;
    storeU32(at + 4, record::checksum(payload));
    std::memcpy(at + record::kFrameHead, payload.data(), payload.size());
    // The length goes in last: until it stands, the piece reads as the end.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    storeU32(at, static_cast<std::uint32_t>(payload.size()));
    used_ += size;
    return true;
}

bool RecordFile::flush() {
    if (!fd_.valid()) {
        return false;
    }
    // In plain-write mode `map_` is null, so only the descriptor is synced.
    if (map_ && ::msync(map_, used_, MS_SYNC) != 0) {
        return false;
    }
    return ::fdatasync(fd_.get()) == 0;
}

FileDescriptor RecordFile::close() {
    if (!fd_.valid()) {
        return FileDescriptor();
    }
    unmap();
    // Only the mapped mode leaves the file longer than `used_`.
    if (capacity_ > 0) {
        (void)::ftruncate(fd_.get(), static_cast<off_t>(used_));
        capacity_ = 0;
    }
    return std::move(fd_);
}

} // namespace harpoly

#pragma once

// Large test files that take no room: holes, except for the parts written.

#include <cstdint>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace harpoly::test {

// A file of `size` bytes, holes except for `parts` written at their offsets.
// Throws std::runtime_error when the file cannot be made.
inline void
writeSparse(const std::string& path, std::uint64_t size,
            const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& parts) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const auto& [offset, bytes] : parts) {
        ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                       static_cast<ssize_t>(bytes.size());
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (!ok) {
        throw std::runtime_error("cannot make the sparse file " + path);
    }
}

} // namespace harpoly::test

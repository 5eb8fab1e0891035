#include "core/platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace harpoly {

namespace {

FileMoment momentOf(const timespec& t) {
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::int64_t>(t.tv_nsec)};
}

timespec timespecOf(const FileMoment& m) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(m.seconds);
    t.tv_nsec = static_cast<long>(m.nanoseconds);
    return t;
}

} // namespace

std::optional<FileIdentity> identityOf(const std::string& path, LinkHandling links) {
    struct stat st {};
    const int rc =
        links == LinkHandling::Itself ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
    if (rc != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::uint64_t>(st.st_size), momentOf(st.st_mtim)};
}

std::optional<FileTimes> timesOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileTimes{momentOf(st.st_atim), momentOf(st.st_mtim)};
}

bool setFileTimes(const std::string& path, const FileTimes& times) {
    const timespec both[2] = {timespecOf(times.accessed), timespecOf(times.modified)};
    return ::utimensat(AT_FDCWD, path.c_str(), both, 0) == 0;
}

} // namespace harpoly

/*
 * Reads a file's identity and times through the stat family of calls, and can set the times again.
 * identityOf is identityAt resolved against the working folder. sameFile compares two identities
 * and skips the inode check wherever inodesAreStable rejects the file system. timesOf and
 * setFileTimes convert to and from FileMoment through the two helpers below.
 */
#include "core/platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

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
    return identityAt(AT_FDCWD, path.c_str(), links);
}

std::optional<FileIdentity> identityAt(int folderFd, const char* name, LinkHandling links) {
    struct stat st {};
    // With Itself, AT_SYMLINK_NOFOLLOW makes a symbolic link report its own inode, size and time
    // rather than those of its target.
    if (::fstatat(folderFd, name, &st, links == LinkHandling::Itself ? AT_SYMLINK_NOFOLLOW : 0) !=
        0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::uint64_t>(st.st_size), momentOf(st.st_mtim)};
}

bool inodesAreStable(const std::string& path) {
    constexpr long kFuse = 0x65735546;
    constexpr long kMsdos = 0x4d44;
    constexpr long kExfat = 0x2011BAB0;
    const std::size_t slash = path.rfind('/');
    // The folder keeps its final slash: "a/b" gives "a/", and a bare name gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct statfs fs {};
    // If statfs fails, the inodes count as stable, so sameFile still compares them.
    if (::statfs(folder.c_str(), &fs) != 0) {
        return true;
    }
    const long type = static_cast<long>(fs.f_type);
    return type != kFuse && type != kMsdos && type != kExfat;
}

bool sameFile(const FileIdentity& now, const FileIdentity& left, bool stableInodes) {
    return now.size == left.size && now.modified == left.modified &&
           (!stableInodes || now.inode == left.inode);
}

std::optional<FileTimes> timesOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileTimes{momentOf(st.st_atim), momentOf(st.st_mtim)};
}

bool setFileTimes(const std::string& path, const FileTimes& times) {
    // utimensat takes the access time first and the modification time second.
    const timespec both[2] = {timespecOf(times.accessed), timespecOf(times.modified)};
    return ::utimensat(AT_FDCWD, path.c_str(), both, 0) == 0;
}

} // namespace harpoly

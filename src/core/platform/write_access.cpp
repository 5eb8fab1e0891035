#include "core/platform/write_access.h"

#include "core/platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace harpoly {

namespace {

bool inGroup(gid_t gid) {
    if (::getegid() == gid) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid) {
            return true;
        }
    }
    return false;
}

bool modeLetsThisUserWrite(const struct stat& st) {
    const uid_t user = ::geteuid();
    if (user == 0) {
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    }
    if (st.st_uid == user) {
        return (st.st_mode & S_IWUSR) != 0;
    }
    if (inGroup(st.st_gid)) {
        return (st.st_mode & S_IWGRP) != 0;
    }
    return (st.st_mode & S_IWOTH) != 0;
}

// Immutable or append-only. A file system that keeps no such flags (or a
// file kind that has none) answers with an error: nothing is set then.
bool hasProtectingFlags(int fd) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        return false;
    }
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

} // namespace

bool mayWriteAsItStands(int fd, const struct stat& st) {
    // Only files and folders are asked for flags: a device would take the
    // request as one of its own.
    const bool flagged = (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && hasProtectingFlags(fd);
    return modeLetsThisUserWrite(st) && !flagged;
}

bool mayWriteAsItStands(const std::string& path) {
    // O_NONBLOCK: a FIFO is opened without waiting for a writer.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!fd.valid()) {
        // A file this user may write but not read has no flags to ask for.
        return errno == EACCES && ::stat(path.c_str(), &st) == 0 && modeLetsThisUserWrite(st);
    }
    return ::fstat(fd.get(), &st) == 0 && mayWriteAsItStands(fd.get(), st);
}

bool isFolderWritable(const std::string& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    // access() also tells a file system mounted read-only.
    return fd.valid() && ::fstat(fd.get(), &st) == 0 && ::access(folder.c_str(), W_OK) == 0 &&
           mayWriteAsItStands(fd.get(), st);
}

} // namespace harpoly

#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace harpoly::test {

// Sets the immutable or append-only flag of a file for the life of the
// guard, and clears it again so that the scratch folder can be removed.
// set() is false where the file system keeps no such flags or the user may
// not set them (they need CAP_LINUX_IMMUTABLE): the test then skips them.
class FileFlags {
public:
    FileFlags() = default;
    FileFlags(const FileFlags&) = delete;
    FileFlags& operator=(const FileFlags&) = delete;
    ~FileFlags() {
        if (fd_ >= 0) {
            ::ioctl(fd_, FS_IOC_SETFLAGS, &old_);
            ::close(fd_);
        }
    }
    bool set(const std::string& path, int flags) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &old_) != 0) {
            return false;
        }
        int with = old_ | flags;
        return ::ioctl(fd_, FS_IOC_SETFLAGS, &with) == 0;
    }

private:
    int fd_ = -1;
    int old_ = 0;
};

} // namespace harpoly::test

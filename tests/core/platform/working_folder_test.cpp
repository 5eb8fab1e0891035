#include "core/app/activation.h"
#include "core/folders/volume_switch.h"
#include "core/platform/folders.h"
#include "core/platform/volumes.h"
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// Puts the process's working folder back at the end of a test.
class WorkingFolderGuard {
public:
    WorkingFolderGuard() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    WorkingFolderGuard(const WorkingFolderGuard&) = delete;
    WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;
    ~WorkingFolderGuard() {
        if (fd_ >= 0) {
            [[maybe_unused]] const int ignored = ::fchdir(fd_);
            ::close(fd_);
        }
    }

private:
    int fd_;
};

dev_t deviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

std::string workingFolderNow() {
    return fs::read_symlink("/proc/self/cwd").string();
}

// A folder on another volume than the root's, if this machine has one.
bool otherVolumeAvailable() {
    return deviceOf("/dev/shm") != 0 && deviceOf("/dev/shm") != deviceOf("/");
}

} // namespace

TEST(WorkingFolder, IsTheProgramFolderOnTheRootVolumeElseTheRoot) {
    for (const char* folder : {"", "/", "relative/bin/", "/nonexistent-harpoly/bin/"}) {
        EXPECT_EQ(workingFolderFor(folder), "/") << folder;
    }
    // This test program's own folder, when it lies on the root's volume.
    const std::string program = programFolder();
    if (deviceOf(program) == deviceOf("/")) {
        EXPECT_EQ(workingFolderFor(program), program);
    }
    if (otherVolumeAvailable()) {
        ScratchFolder stick("/dev/shm");
        EXPECT_EQ(workingFolderFor(stick.path()), "/");
    }
}

// Started from a folder of a removable volume, the program lets it go.
TEST(WorkingFolder, SettlingLeavesNoFolderOfAnotherVolumeInUse) {
    if (!otherVolumeAvailable()) {
        GTEST_SKIP() << "no second volume";
    }
    WorkingFolderGuard guard;
    ScratchFolder stick("/dev/shm");
    ASSERT_EQ(::chdir(stick.path().c_str()), 0);
    ASSERT_EQ(deviceOf("/proc/self/cwd"), deviceOf(stick.path()));
    EXPECT_EQ(settleWorkingFolder(stick.path()), "/");
    EXPECT_EQ(workingFolderNow(), "/");
    EXPECT_NE(deviceOf("/proc/self/cwd"), deviceOf(stick.path()));
}

// Whatever the working folder is, the folders the program tests and opens
// are the same: relative paths name nothing, and the chooser's fallback is
// the program's own current folder.
TEST(WorkingFolder, NothingResolvesAgainstTheWorkingFolder) {
    WorkingFolderGuard guard;
    ScratchFolder here;
    fs::create_directory(here.path() + "photos");
    ASSERT_EQ(::chdir(here.path().c_str()), 0);

    EXPECT_EQ(existingFolderOr("photos/", "/fallback/"), "/fallback/");
    EXPECT_EQ(existingFolderOr(here.path() + "photos/", "/fallback/"), here.path() + "photos/");

    const struct {
        std::string wanted;
        std::string current; // the program's current folder
        std::string opened;
    } cases[] = {
        {here.path() + "photos", "/", here.path() + "photos"},
        {"photos", "/", "/"},
        {"", "/", "/"},
        {"/nonexistent-harpoly", here.path(), here.path()},
        {"/nonexistent-harpoly", here.path() + "gone/", "/"},
        {"/nonexistent-harpoly", "photos", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openingFolder(c.wanted, VolumeFolders(c.current)), c.opened)
            << c.wanted << " / " << c.current;
    }
    EXPECT_TRUE(fs::equivalent("/proc/self/cwd", here.path()));
}

} // namespace harpoly

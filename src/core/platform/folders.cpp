/*
 * Finds the folders the program works from. These are the executable's folder, a working folder
 * that keeps no removable volume busy, and the user's state folder. It can also create a chain of
 * folders. settleWorkingFolder takes the result of programFolder and passes it to
 * workingFolderFor.
 */
#include "core/platform/folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

std::string programFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // readlink adds no terminating zero, and a result that fills the buffer may be cut short, so
    // it is rejected.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) {
        return {};
    }
    std::string path(buf, static_cast<std::size_t>(n));
    // Keeps the trailing slash: "/usr/bin/tool" gives "/usr/bin/".
    return path.substr(0, path.rfind('/') + 1);
}

std::string workingFolderFor(const std::string& programFolder) {
    struct stat root {};
    struct stat program {};
    if (!programFolder.empty() && programFolder.front() == '/' && ::stat("/", &root) == 0 &&
        ::stat(programFolder.c_str(), &program) == 0 && S_ISDIR(program.st_mode) &&
        program.st_dev == root.st_dev) {
        return programFolder;
    }
    return "/";
}

std::string settleWorkingFolder(const std::string& programFolder) {
    const std::string folder = workingFolderFor(programFolder);
    if (::chdir(folder.c_str()) == 0) {
        return folder;
    }
    return ::chdir("/") == 0 ? "/" : std::string{};
}

bool makeFolders(const std::string& folder) {
    // Starting at 1 skips the root. For "/a/b" this creates "/a" and then "/a/b".
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            const std::string part = folder.substr(0, pos);
            // EEXIST is accepted here; the stat below checks that the path really is a folder.
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, and the code falls back to the home folder.
    if (state && state[0] == '/') {
        return std::string(state) + "/harpoly/";
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.local/state/harpoly/";
}

} // namespace harpoly

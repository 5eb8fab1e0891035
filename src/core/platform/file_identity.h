#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace harpoly {

// A moment of a file's times, as the file system holds it.
struct FileMoment {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileMoment&) const = default;
};

// What tells one file apart from another standing at the same name later:
// its inode, its size and its modification time.
struct FileIdentity {
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    FileMoment modified;
    bool operator==(const FileIdentity&) const = default;
};

// The two times a file's owner can set back.
struct FileTimes {
    FileMoment accessed;
    FileMoment modified;
    bool operator==(const FileTimes&) const = default;
};

// Whether a path's last component is looked at itself or through a
// symbolic link standing there.
enum class LinkHandling { Itself, Followed };

// The identity of what stands at `path`; nothing when there is none.
std::optional<FileIdentity> identityOf(const std::string& path, LinkHandling links);
// The same for `name` in the folder open as `folderFd` (cheaper for many
// files of one folder: the folder's path is not looked up each time).
std::optional<FileIdentity> identityAt(int folderFd, const char* name, LinkHandling links);

// Whether the file system holding `path` keeps a file's inode number for
// good. FAT keeps none on disk (the number is made up while the file is in
// memory), nor do most FUSE file systems (NTFS, exFAT and FAT sticks mounted
// without privileges): there a file is told by its size and times alone.
bool inodesAreStable(const std::string& path);

// Whether `now` is the file `left` describes: the same size and modification
// time, and the same inode where the file system keeps inodes.
bool sameFile(const FileIdentity& now, const FileIdentity& left, bool stableInodes);

// The access and modification times of the file at `path` (links followed).
std::optional<FileTimes> timesOf(const std::string& path);

// Sets both times of the file at `path` (links followed). Returns success.
[[nodiscard]] bool setFileTimes(const std::string& path, const FileTimes& times);

} // namespace harpoly

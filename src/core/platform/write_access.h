#pragma once

#include <string>
#include <sys/stat.h>

namespace harpoly {

// Whether this user may change the file or folder open as `fd` (described by
// `st`) as it stands: the write bit of its mode for this user (owner, group or
// others; root, whom the system lets write anything, honours a file that no
// one may write), and neither the immutable nor the append-only flag set (on
// file systems that keep such flags). A write that went around the file, such
// as a rename over it, would otherwise ignore the user's protection.
bool mayWriteAsItStands(int fd, const struct stat& st);

// The same for the file or folder at `path` (a symbolic link is followed).
// False when nothing can be opened there.
bool mayWriteAsItStands(const std::string& path);

// Whether new files may be made in `folder`: it exists, the system lets this
// user write in it, and it may be written as it stands.
bool isFolderWritable(const std::string& folder);

} // namespace harpoly

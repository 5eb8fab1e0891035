#pragma once

#include <string>

namespace harpoly {

// The folder of the running executable (from /proc/self/exe), ending in "/".
// Empty when it cannot be read.
std::string programFolder();

// The folder for the process to work in: one that no user unmounts, so
// that the program never keeps a removable volume busy. The program folder
// when it lies on the volume of "/", else "/" itself.
std::string workingFolderFor(const std::string& programFolder);

// Makes workingFolderFor(`programFolder`) the process's working folder ("/"
// when that cannot be entered) and returns the folder entered. Nothing of the
// program relies on the working folder: every path it uses is absolute.
std::string settleWorkingFolder(const std::string& programFolder);

// Creates `folder` and every missing folder above it (mode 0700 for the new
// ones). Tells whether the folder exists afterwards.
bool makeFolders(const std::string& folder);

// This user's state folder of the program: $XDG_STATE_HOME/harpoly/, by
// default ~/.local/state/harpoly/. Empty when no home folder is known.
std::string stateFolder();

} // namespace harpoly

#pragma once

// What the kernel says of this test process, for tests that hold a preview's
// memory to a bound.

#include <fstream>
#include <string>

namespace harpoly::test {

// A field of /proc/self/status (VmHWM, VmRSS ...), in KiB; 0 when it is missing.
inline long statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return 0;
}

} // namespace harpoly::test

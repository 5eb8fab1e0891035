#pragma once

#include "batch/batch_fakes.h"
#include "batch/file_helpers.h"
#include "core/platform/code_page.h"
#include "core/platform/file_identity.h"
#include "core/platform/file_move.h"
#include "core/undo/undo_engine.h"
#include "core/undo/undo_history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly::testing {

// A file as an undo must give it back: its content and both times.
struct FileState {
    std::string content;
    FileTimes times;
    bool operator==(const FileState&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const FileState& f) {
    return out << "[" << f.content.size() << " bytes, m " << f.times.modified.seconds << "."
               << f.times.modified.nanoseconds << ", a " << f.times.accessed.seconds << "."
               << f.times.accessed.nanoseconds << "]";
}

// Every file of a folder by name.
using FolderState = std::map<std::string, FileState>;

// A file's content, read without touching its access time.
inline std::string contentOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return bytes;
}

inline FolderState folderState(const std::string& folder) {
    FolderState state;
    for (const std::string& name : namesIn(folder)) {
        state[name] = {contentOf(folder + name), timesOf(folder + name).value_or(FileTimes{})};
    }
    return state;
}

// Gives a file times of its own, far from now, with nanoseconds, so that a
// time put back wrongly shows.
inline void setOldTimes(const std::string& path, std::int64_t seconds) {
    ASSERT_TRUE(setFileTimes(path, {{seconds + 7, 123456789}, {seconds, 987654321}}));
}

// A folder of files, a history of its own, and the fakes around the undo.
class UndoRig {
public:
    UndoRig() : history(state.path() + "batches/", [] { return std::int64_t{1700000000}; }) {}

    // Creates the files (content: name and a tail that differs in length)
    // with old times, and lists them.
    void listFiles(std::vector<ListEntry> entries, int current = 0) {
        std::int64_t t = 1000000000;
        for (const auto& e : entries) {
            writeFile(dir / e.name, e.name + std::string(e.name.size() * 3, 'x'));
            setOldTimes(dir / e.name, t += 86400);
        }
        list = FakeFileList(std::move(entries), current);
    }
    BatchPorts batchPorts() {
        BatchPorts ports{list, prompter, busy, moveFileNoReplace, utf8CodePage()};
        ports.history = &history;
        return ports;
    }
    UndoPorts undoPorts(MoveFn move = moveFileNoReplace) {
        return {list, undoPrompter, undoBusy, std::move(move), history, dir.path()};
    }
    UndoResult undo() { return undoLastBatch(undoPorts()); }

    // The list as the window shows it after a re-read: the folder's names,
    // nothing selected, the entry asked for current.
    void rereadList() {
        const std::string current = list.refreshedWith.empty() ? "" : list.refreshedWith.back();
        std::vector<ListEntry> entries;
        int index = 0;
        for (const std::string& name : namesIn(dir.path())) {
            if (name == current) {
                index = static_cast<int>(entries.size());
            }
            entries.push_back({name, false});
        }
        list = FakeFileList(std::move(entries), index);
    }
    std::string currentName() const { return list.name(list.currentIndex()); }

    TempFolder dir;
    TempFolder state;
    UndoHistory history;
    FakeFileList list;
    FakePrompter prompter;
    FakeBusy busy;
    FakePrompter undoPrompter;
    FakeBusy undoBusy;
};

} // namespace harpoly::testing

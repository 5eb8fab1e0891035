/*
 * Keeps a folder of batch records, each named by a zero-padded 20-digit running number plus
 * ".batch", so that name order matches number order. Listing keeps only names of that exact shape
 * and returns full paths newest first. A new record takes the newest number plus one, and pruning
 * unlinks every record past the first kKeptBatches. One background thread does the flushing; the
 * public calls join it first, while createRecord and prune skip that wait so the job itself can
 * call them.
 */
#include "core/undo/undo_history.h"

#include "core/platform/folders.h"
#include "core/platform/whole_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace harpoly {

namespace {

constexpr char kSuffix[] = ".batch";
constexpr std::size_t kNumberDigits = 20;

// The running number of a record's name; nothing for other names.
std::optional<std::uint64_t> recordNumber(const std::string& name) {
    // sizeof counts the closing NUL, so this is 6; "00000000000000000042.batch" has 26 characters
    // and yields 42.
    constexpr std::size_t suffix = sizeof kSuffix - 1;
    if (name.size() != kNumberDigits + suffix ||
        name.compare(kNumberDigits, suffix, kSuffix) != 0) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < kNumberDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return std::nullopt;
        }
        n = n * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return n;
}

} // namespace

UndoHistory::UndoHistory(std::string folder, std::function<std::int64_t()> now)
    : folder_(std::move(folder)), now_(std::move(now)) {}

UndoHistory::~UndoHistory() {
    waitForFlush();
}

std::int64_t UndoHistory::now() const {
    if (now_) {
        return now_();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> UndoHistory::recordPaths() {
    waitForFlush();
    return listRecords();
}

std::vector<std::string> UndoHistory::listRecords() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (recordNumber(e->d_name)) {
                names.emplace_back(e->d_name);
            }
        }
        ::closedir(dir);
    }
    // Descending sort of equal-width digit strings puts the highest number first.
    std::sort(names.rbegin(), names.rend());
    for (std::string& n : names) {
        n = folder_ + n;
    }
    return names;
}

std::optional<RecordFile> UndoHistory::newRecord() {
    waitForFlush();
    return createRecord();
}

std::optional<RecordFile> UndoHistory::createRecord() {
    // An empty folder means there is no state folder, so no record can be made.
    if (folder_.empty() || !makeFolders(folder_)) {
        return std::nullopt;
    }
    const std::vector<std::string> paths = listRecords();
    std::uint64_t next = 1;
    if (!paths.empty()) {
        // The front path is the newest and its bare name already passed recordNumber; with no
        // records the count starts at 1.
        next = *recordNumber(paths.front().substr(folder_.size())) + 1;
    }
    char name[64];
    // For example, 7 gives "00000000000000000007.batch".
    std::snprintf(name, sizeof name, "%020llu%s", static_cast<unsigned long long>(next), kSuffix);
    return RecordFile::create(folder_ + name);
}

void UndoHistory::prune() {
    const std::vector<std::string> paths = listRecords();
    // With 12 records, indexes 10 and 11, the two oldest, are removed.
    for (std::size_t i = kKeptBatches; i < paths.size(); ++i) {
        ::unlink(paths[i].c_str());
    }
}

BatchRecord UndoHistory::read(const std::string& path) {
    waitForFlush();
    try {
        const FileBytes bytes = readFileHead(path, kMaxRecordBytes);
        // A record longer than the cap counts as unreadable and gives an empty record.
        if (bytes.shortened()) {
            return {};
        }
        return parseBatchRecord(bytes.view());
    } catch (const std::exception&) {
        return {};
    }
}

void UndoHistory::flushLater(FileDescriptor fd) {
    // The job takes ownership of the descriptor and its own copy of the folder path, then syncs
    // the file's data before the folder entry.
    runLater([fd = std::move(fd), folder = folder_] {
        (void)::fdatasync(fd.get());
        syncFolder(folder);
    });
}

void UndoHistory::yieldToForeground() {
    // The lowest share of the processor, yet never none: a job the window
    // waits for later must end even on a machine that is never idle.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
}

void UndoHistory::waitForFlush() {
    if (flusher_.joinable()) {
        flusher_.join();
    }
}

std::string undoHistoryFolder() {
    const std::string state = stateFolder();
    return state.empty() ? state : state + "batches/";
}

} // namespace harpoly

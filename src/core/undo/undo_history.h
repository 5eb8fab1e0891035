#pragma once

#include "core/platform/file_descriptor.h"
#include "core/undo/batch_record.h"
#include "core/undo/record_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace harpoly {

// How many batches the history keeps; older records are removed when a new
// batch begins.
inline constexpr int kKeptBatches = 10;

// The folder of batch records: one file per batch, named by a running
// number, so that the newest is last in name order. The main window keeps
// the program's (undoHistoryFolder); tests make their own in a folder of theirs.
class UndoHistory {
public:
    // `now` tells the time in seconds since 1970 UTC; the system clock when empty.
    explicit UndoHistory(std::string folder, std::function<std::int64_t()> now = {});
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    const std::string& folder() const { return folder_; }
    std::int64_t now() const;

    // A new record file for the next batch. Nothing when it cannot be made.
    std::optional<RecordFile> newRecord();
    // The same without waiting for the background job: for that job itself.
    std::optional<RecordFile> createRecord();
    // Removes the oldest records beyond the last kKeptBatches (also from a
    // job run later).
    void prune();

    // The record files, newest first (after the work left to the background).
    std::vector<std::string> recordPaths();

    // Reads one record (at most kMaxRecordBytes of it; a longer one is not
    // readable).
    BatchRecord read(const std::string& path);

    // Runs the end of a batch's record (the identities of renamed files, the
    // flush to disk) on a thread of its own, so the batch does not wait for
    // it. One such job runs at a time; every other use of the history waits
    // for it first.
    template <typename Job> void runLater(Job job) {
        waitForFlush();
        flusher_ = std::thread([job = std::move(job)]() mutable {
            yieldToForeground();
            job();
        });
    }
    // Puts a finished record on disk in the background.
    void flushLater(FileDescriptor fd);
    void waitForFlush();

private:
    // Gives the calling thread the lowest priority, so that the window and
    // the next batch go first.
    static void yieldToForeground();
    std::vector<std::string> listRecords() const;

    std::string folder_;
    std::function<std::int64_t()> now_;
    std::thread flusher_;
};

inline constexpr std::size_t kMaxRecordBytes = 256u << 20;

// The program's history folder: $XDG_STATE_HOME/harpoly/batches/, next to
// the move journal.
std::string undoHistoryFolder();

} // namespace harpoly

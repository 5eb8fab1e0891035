#pragma once

#include "core/platform/file_identity.h"
#include "core/undo/record_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harpoly {

class UndoHistory;

// The largest content of a file written over that a record keeps; a larger
// file is written over unrecorded, and an undo leaves it be.
inline constexpr std::size_t kMaxKeptBytes = 64u << 20;

// Records one batch while it runs, so that it can be undone later. Made after
// the user's OK and before the first change: it writes what the batch is,
// then one piece after each file it changed (renames: all at the end, see
// Flush). Without a history, or when the record cannot be made, it records
// nothing and the batch runs as ever.
class BatchRecorder {
public:
    enum class Flush {
        // The start is on disk before the first change, and a piece follows
        // each file (a crash of the program keeps every piece written). For
        // batches whose undo needs what the change destroys (old times, old
        // content) or that move files between file systems.
        First,
        // For renames, which lose nothing: the whole record is written after
        // the walk, off the batch's thread, as the move journal flushes
        // nothing for a move within one file system. A crash in the middle
        // of the walk leaves no record of it.
        AtEnd,
    };

    BatchRecorder(UndoHistory* history, const std::string& tool, Flush flush);
    BatchRecorder(const BatchRecorder&) = delete;
    BatchRecorder& operator=(const BatchRecorder&) = delete;
    ~BatchRecorder();

    // The file at `from` now stands at `to`.
    void moved(const std::string& from, const std::string& to);
    // The file `fromName` of `folder` is now called `toName` (a recorder made
    // with Flush::AtEnd, which records renames in one folder and nothing
    // else). The renames are written after the walk with the files'
    // identities: a stat per file would cost the walk a tenth.
    void renamed(const std::string& folder, const std::string& fromName, const std::string& toName);
    // The times of the file at `path` were changed from `before`.
    void retimed(const std::string& path, const FileTimes& before);

    // What stood at a path before the batch wrote it.
    enum class Prior {
        Nothing,   // no file: the batch creates one
        Kept,      // its content is on record
        Unrecorded // it cannot be kept: writing over it is not undone
    };
    // Before writing `path`: keeps what stands there, on disk before the write.
    Prior beforeWriting(const std::string& path);
    // After writing `path` over what `prior` tells.
    void written(const std::string& path, Prior prior);

    // The end of the batch; a record of no change is removed. The destructor
    // finishes too (a batch broken off by an error).
    void finish();

private:
    void append(std::string_view payload);
    void finishRenames();

    UndoHistory* history_ = nullptr;
    Flush flush_ = Flush::First;
    std::string tool_;
    std::int64_t time_ = 0;
    std::optional<RecordFile> file_;
    std::string piece_; // reused for the pieces of moves
    std::uint32_t changes_ = 0;
    std::string renameFolder_;                                 // the folder of the renames
    std::vector<std::pair<std::string, std::string>> renames_; // old and new names
};

} // namespace harpoly

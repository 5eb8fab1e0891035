#include "core/undo/batch_recorder.h"

#include "core/platform/whole_file.h"
#include "core/undo/batch_record.h"
#include "core/undo/undo_history.h"

#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

BatchRecorder::BatchRecorder(UndoHistory* history, const std::string& tool, Pieces pieces)
    : history_(history), pieces_(pieces) {
    if (!history_) {
        return;
    }
    // Waits for the previous batch's record to be done: a rename batch takes
    // its files' identities after its walk, and this batch may change them.
    file_ = history_->newRecord();
    if (!file_) {
        return;
    }
    // A record that cannot be started and put on disk before the first
    // change is dropped: the batch runs unrecorded.
    if (!file_->append(record::header(tool, history_->now())) || !file_->flush() ||
        !syncFolder(history_->folder())) {
        const std::string path = file_->path();
        file_.reset();
        ::unlink(path.c_str());
    }
}

BatchRecorder::~BatchRecorder() {
    finish();
}

void BatchRecorder::append(std::string_view payload) {
    if (file_ && file_->append(payload)) {
        ++changes_;
    }
}

void BatchRecorder::moved(const std::string& from, const std::string& to) {
    if (!file_) {
        return;
    }
    // The file as the batch left it: the undo leaves it be if it changed.
    if (const auto left = identityOf(to, LinkHandling::Itself)) {
        record::moved(piece_, from, to, *left);
        append(piece_);
    }
}

void BatchRecorder::renamed(const std::string& folder, const std::string& fromName,
                            const std::string& toName) {
    if (!file_ || pieces_ != Pieces::Renames) {
        return;
    }
    if (renameFolder_.empty()) {
        if (!file_->append(record::folder(folder))) {
            return;
        }
        renameFolder_ = folder;
    }
    if (folder != renameFolder_) {
        return;
    }
    // Names only: the identities follow after the walk.
    record::renamed(piece_, static_cast<std::uint32_t>(newNames_.size()), fromName, toName);
    if (file_->append(piece_)) {
        newNames_.push_back(toName);
        ++changes_;
    }
}

void BatchRecorder::retimed(const std::string& path, const FileTimes& before) {
    if (!file_) {
        return;
    }
    if (const auto left = identityOf(path, LinkHandling::Followed)) {
        append(record::retimed(path, *left, before));
    }
}

BatchRecorder::Prior BatchRecorder::beforeWriting(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return Prior::Nothing;
    }
    if (!file_ || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxKeptBytes) {
        return Prior::Unrecorded;
    }
    try {
        // The times first: reading the content may touch the access time.
        const auto times = timesOf(path);
        const auto content = readWholeFile(path);
        if (!content || !times || content->size() > kMaxKeptBytes) {
            return Prior::Unrecorded;
        }
        // The old content must be on disk before the write destroys it.
        if (!file_->append(record::kept(path, *times, st.st_mode & 07777, *content)) ||
            !file_->flush()) {
            return Prior::Unrecorded;
        }
        return Prior::Kept;
    } catch (const std::exception&) {
        return Prior::Unrecorded;
    }
}

void BatchRecorder::written(const std::string& path, Prior prior) {
    if (!file_ || prior == Prior::Unrecorded) {
        return;
    }
    if (const auto left = identityOf(path, LinkHandling::Itself)) {
        append(prior == Prior::Kept ? record::replaced(path, *left) : record::created(path, *left));
    }
}

void BatchRecorder::finish() {
    if (!file_) {
        return;
    }
    const std::string path = file_->path();
    if (changes_ == 0) {
        file_.reset();
        ::unlink(path.c_str());
        return;
    }
    if (pieces_ == Pieces::Renames) {
        finishRenames();
        return;
    }
    (void)file_->append(record::batchEnded());
    history_->flushLater(file_->close());
    file_.reset();
    history_->prune();
}

void BatchRecorder::finishRenames() {
    // The identities of the renamed files, the end and the flush are left to
    // the history's background job; the history waits for it before any
    // other use.
    history_->runLater([history = history_, file = std::move(*file_),
                        folder = std::move(renameFolder_), names = std::move(newNames_)]() mutable {
        std::vector<FileIdentity> ids;
        ids.reserve(names.size());
        for (const std::string& name : names) {
            // A file gone already gets an identity no file has: its rename
            // is not undone.
            ids.push_back(identityOf(folder + name, LinkHandling::Itself).value_or(FileIdentity{}));
        }
        (void)file.append(record::identities(0, ids));
        (void)file.append(record::batchEnded());
        FileDescriptor fd = file.close();
        history->prune();
        (void)::fdatasync(fd.get());
        syncFolder(history->folder());
    });
    file_.reset();
}

} // namespace harpoly

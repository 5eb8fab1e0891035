#include "core/undo/batch_recorder.h"

#include "core/platform/whole_file.h"
#include "core/undo/batch_record.h"
#include "core/undo/undo_history.h"

#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

BatchRecorder::BatchRecorder(UndoHistory* history, const std::string& tool, Flush flush)
    : history_(history), flush_(flush), tool_(tool) {
    if (!history_) {
        return;
    }
    time_ = history_->now();
    if (flush_ == Flush::AtEnd) {
        // The whole record is written at the end. The previous batch's
        // record is done first: it takes its files' identities after its
        // walk, and this batch may rename them.
        history_->waitForFlush();
        return;
    }
    file_ = history_->newRecord();
    if (!file_) {
        return;
    }
    const bool started = file_->append(record::header(tool_, time_));
    // A record that cannot be started, or not put on disk before the batch
    // when it must be, is dropped: the batch runs unrecorded.
    if (!started ||
        (flush == Flush::First && (!file_->flush() || !syncFolder(history_->folder())))) {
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
    if (!history_ || flush_ != Flush::AtEnd) {
        return;
    }
    if (renames_.empty()) {
        renameFolder_ = folder;
    }
    if (folder == renameFolder_) {
        renames_.emplace_back(fromName, toName);
    }
}

namespace {

// Writes the renames with the identities of the files now at their new names.
void writeRenames(RecordFile& file, const std::string& folder,
                  const std::vector<std::pair<std::string, std::string>>& renames) {
    (void)file.append(record::folder(folder));
    std::string piece;
    std::vector<FileIdentity> ids;
    ids.reserve(renames.size());
    for (std::uint32_t i = 0; i < renames.size(); ++i) {
        record::renamed(piece, i, renames[i].first, renames[i].second);
        (void)file.append(piece);
        // A file gone already gets an identity no file has: its rename is
        // not undone.
        ids.push_back(
            identityOf(folder + renames[i].second, LinkHandling::Itself).value_or(FileIdentity{}));
    }
    (void)file.append(record::identities(0, ids));
}

} // namespace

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
    if (flush_ == Flush::AtEnd) {
        finishRenames();
        return;
    }
    if (!file_) {
        return;
    }
    const std::string path = file_->path();
    if (changes_ == 0) {
        file_.reset();
        ::unlink(path.c_str());
        return;
    }
    (void)file_->append(record::batchEnded());
    history_->flushLater(file_->close());
    file_.reset();
    history_->prune();
}

void BatchRecorder::finishRenames() {
    if (!history_ || renames_.empty()) {
        return;
    }
    // The record, the end and the flush are left to the history's background
    // job; the history waits for it before any other use.
    history_->runLater([history = history_, tool = std::move(tool_), time = time_,
                        folder = std::move(renameFolder_), renames = std::move(renames_)] {
        std::optional<RecordFile> file = history->createRecord();
        if (!file) {
            return;
        }
        if (!file->append(record::header(tool, time))) {
            const std::string path = file->path();
            file.reset();
            ::unlink(path.c_str());
            return;
        }
        writeRenames(*file, folder, renames);
        (void)file->append(record::batchEnded());
        FileDescriptor fd = file->close();
        history->prune();
        (void)::fdatasync(fd.get());
        syncFolder(history->folder());
    });
    renames_.clear();
    history_ = nullptr;
}

} // namespace harpoly

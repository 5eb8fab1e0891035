#include "core/undo/undo_engine.h"

#include "core/app/ui_ports.h"
#include "core/browse/file_list_port.h"
#include "core/platform/file_descriptor.h"
#include "core/platform/file_move.h"
#include "core/platform/shown_name.h"
#include "core/platform/whole_file.h"
#include "core/undo/undo_history.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

namespace {

const char* const kNothingToUndo = "元に戻せる処理はありません。";
const char* const kUnreadableRecords = "読めない記録がありました。その処理は元に戻せません。";
const char* const kDamagedRecord = "記録の一部が読めません。読めた変更だけを元に戻します。";
const char* const kChangedSince =
    "次のファイルは処理の後で変更されていたため元に戻しませんでした。";
const char* const kNotReversed = "次のファイルは元に戻せませんでした。";
constexpr std::size_t kListedFiles = 20; // lines of a notice before "ほか...件"

enum class Outcome {
    Undone,
    AlreadyUndone, // found as it was before the batch (an undo broken off after it)
    Changed,       // not as the batch left it: left be
    Failed,        // as the batch left it, but could not be put back
};

std::string_view folderPart(std::string_view path) {
    return path.substr(0, path.rfind('/') + 1);
}
std::string_view namePart(std::string_view path) {
    return path.substr(path.rfind('/') + 1);
}
std::string baseName(const std::string& path) {
    return std::string(namePart(path));
}

// A moved file counts as back where it was when a file of its size and
// modification time stands there (a move across file systems makes a new
// inode; the mover keeps the time).
bool standsAsBefore(const std::string& original, const FileIdentity& left) {
    const auto id = identityOf(original, LinkHandling::Itself);
    return id && id->size == left.size && id->modified == left.modified;
}

// What an undo asks of the folders of its files, asked again only when the
// folder changes, as an undo goes folder by folder: whether the file system
// keeps inode numbers, and the identities of files, looked up from the
// folder held open.
class InodeCheck {
public:
    bool stableAt(const std::string& path) {
        enter(path);
        return stable_;
    }
    std::optional<FileIdentity> identity(const std::string& path, LinkHandling links) {
        enter(path);
        if (!folderFd_.valid()) {
            return identityOf(path, links);
        }
        return identityAt(folderFd_.get(), path.c_str() + folder_.size(), links);
    }

private:
    void enter(const std::string& path) {
        const std::size_t length = path.rfind('/') + 1;
        if (known_ && folder_.size() == length && path.compare(0, length, folder_) == 0) {
            return;
        }
        folder_ = path.substr(0, length);
        stable_ = inodesAreStable(path);
        folderFd_ = FileDescriptor(
            length == 0 ? -1 : ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        known_ = true;
    }

    std::string folder_;
    FileDescriptor folderFd_;
    bool stable_ = true;
    bool known_ = false;
};

// Whether the file at `path` is as the batch left it.
bool asLeft(const std::optional<FileIdentity>& id, const BatchChange& c, InodeCheck& inodes) {
    return id && sameFile(*id, c.left, inodes.stableAt(c.path));
}

Outcome reverseMove(const BatchChange& c, const MoveFn& move, InodeCheck& inodes) {
    const auto id = inodes.identity(c.path, LinkHandling::Itself);
    if (asLeft(id, c, inodes)) {
        return move(c.path, c.original) ? Outcome::Undone : Outcome::Failed;
    }
    if (!id && standsAsBefore(c.original, c.left)) {
        return Outcome::AlreadyUndone;
    }
    return Outcome::Changed;
}

Outcome reverseTimes(const BatchChange& c, InodeCheck& inodes) {
    const auto id = identityOf(c.path, LinkHandling::Followed);
    if (asLeft(id, c, inodes)) {
        return setFileTimes(c.path, c.before) ? Outcome::Undone : Outcome::Failed;
    }
    if (id &&
        sameFile(*id, {c.left.inode, c.left.size, c.before.modified}, inodes.stableAt(c.path))) {
        return Outcome::AlreadyUndone;
    }
    return Outcome::Changed;
}

Outcome removeCreated(const BatchChange& c, InodeCheck& inodes) {
    const auto id = identityOf(c.path, LinkHandling::Itself);
    if (asLeft(id, c, inodes)) {
        if (::unlink(c.path.c_str()) != 0) {
            return Outcome::Failed;
        }
        syncFolder(folderOf(c.path));
        return Outcome::Undone;
    }
    return id ? Outcome::Changed : Outcome::AlreadyUndone;
}

// Puts the previous content back with its permission bits and times.
bool putBack(const BatchChange& c) {
    try {
        writeWholeFile(c.path, c.previous);
    } catch (const std::exception&) {
        return false;
    }
    (void)::chmod(c.path.c_str(), c.mode);
    return setFileTimes(c.path, c.before);
}

Outcome restoreReplaced(const BatchChange& c, InodeCheck& inodes) {
    const auto id = identityOf(c.path, LinkHandling::Itself);
    if (asLeft(id, c, inodes)) {
        return putBack(c) ? Outcome::Undone : Outcome::Failed;
    }
    // The content already back (an undo broken off before the times were):
    // only the times and bits are put back again.
    if (id && id->size == c.previous.size()) {
        try {
            if (readWholeFile(c.path) == c.previous) {
                (void)::chmod(c.path.c_str(), c.mode);
                (void)setFileTimes(c.path, c.before);
                return Outcome::AlreadyUndone;
            }
        } catch (const std::exception&) {
        }
    }
    return Outcome::Changed;
}

Outcome reverse(const BatchChange& c, const MoveFn& move, InodeCheck& inodes) {
    switch (c.kind) {
    case BatchChange::Kind::Moved:
        return reverseMove(c, move, inodes);
    case BatchChange::Kind::Retimed:
        return reverseTimes(c, inodes);
    case BatchChange::Kind::Created:
        return removeCreated(c, inodes);
    case BatchChange::Kind::Replaced:
        return restoreReplaced(c, inodes);
    }
    return Outcome::Changed;
}

// A file as the undo's texts name it: its name alone in the list's folder,
// else its whole path.
std::string shownFile(const std::string& path, const std::string& displayFolder) {
    return folderPart(path) == displayFolder ? shownName(namePart(path)) : shownPath(path);
}

// One line of the question: what the undo will do to one file. A batch may
// list thousands, so the line is built with few copies.
std::string changeLine(const BatchChange& c, const std::string& displayFolder) {
    std::string line = shownFile(c.path, displayFolder);
    switch (c.kind) {
    case BatchChange::Kind::Moved:
        line += " -> ";
        line += folderPart(c.path) == folderPart(c.original) ? shownName(namePart(c.original))
                                                             : shownPath(c.original);
        return line;
    case BatchChange::Kind::Retimed:
        return line + " " + localTimeText(c.left.modified.seconds) + " -> " +
               localTimeText(c.before.modified.seconds);
    case BatchChange::Kind::Created:
        return line + " -> 削除";
    case BatchChange::Kind::Replaced:
        return line + " -> 前の内容";
    }
    return line;
}

std::string fileList(const std::vector<std::string>& files) {
    std::string text;
    for (std::size_t i = 0; i < files.size() && i < kListedFiles; ++i) {
        text += "\n" + files[i];
    }
    if (files.size() > kListedFiles) {
        text += "\nほか" + std::to_string(files.size() - kListedFiles) + "件";
    }
    return text;
}

struct Candidate {
    std::string path;
    BatchRecord record;
};

// The newest record with a change not yet undone. Records that prove
// nothing (no whole header, or no whole change) are gathered in `unreadable`.
std::optional<Candidate> newestNotUndone(UndoHistory& history,
                                         std::vector<std::string>& unreadable) {
    for (const std::string& path : history.recordPaths()) {
        BatchRecord rec = history.read(path);
        const bool provesAChange = std::any_of(rec.changes.begin(), rec.changes.end(),
                                               [](const BatchChange& c) { return c.proven; });
        if (!rec.readable || (!provesAChange && rec.damaged > 0)) {
            unreadable.push_back(path);
            continue;
        }
        if (!rec.undoFinished && provesAChange) {
            return Candidate{path, std::move(rec)};
        }
    }
    return std::nullopt;
}

struct Reversal {
    std::vector<const BatchChange*> changed, failed;
    std::vector<const BatchChange*> done; // undone now or found undone
};

// Reverses the changes of `rec` not yet marked undone, newest first,
// writing the progress into its record file.
Reversal reverseRecord(UndoHistory& history, const std::string& path, const BatchRecord& rec,
                       const MoveFn& move, BusyIndicator* busy,
                       const std::function<void(UndoStep)>& reached) {
    const auto reach = [&](UndoStep step) {
        if (reached) {
            reached(step);
        }
    };
    history.waitForFlush();
    // Without its record file the undo still runs: each reversal checks the
    // file first, so running it again later does no harm.
    std::optional<RecordFile> file = RecordFile::openAt(path, rec.end);
    if (file && !rec.undoBegun) {
        (void)file->append(record::undoBegun());
    }
    reach(UndoStep::RecordBegun);
    Reversal result;
    InodeCheck inodes;
    for (std::size_t i = rec.changes.size(); i-- > 0;) {
        const BatchChange& c = rec.changes[i];
        if (!rec.undone[i] && c.proven) {
            switch (reverse(c, move, inodes)) {
            case Outcome::Undone:
                reach(UndoStep::FileUndone);
                [[fallthrough]];
            case Outcome::AlreadyUndone:
                result.done.push_back(&c);
                if (file) {
                    (void)file->append(record::undone(static_cast<std::uint32_t>(i)));
                }
                break;
            case Outcome::Changed:
                result.changed.push_back(&c);
                break;
            case Outcome::Failed:
                result.failed.push_back(&c);
                break;
            }
        }
        if (busy) {
            busy->step();
        }
    }
    reach(UndoStep::BeforeRecordEnd);
    if (file) {
        (void)file->append(record::undoFinished());
        history.flushLater(file->close());
    }
    return result;
}

void removeRecords(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        ::unlink(p.c_str());
    }
}

} // namespace

std::string localTimeText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::tzset();
    if (!::localtime_r(&t, &local)) {
        return std::to_string(seconds);
    }
    char text[64];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

UndoResult undoLastBatch(const UndoPorts& ports) {
    std::vector<std::string> unreadable;
    std::optional<Candidate> found = newestNotUndone(ports.history, unreadable);
    // Told once: the records that prove nothing go once the user has seen so.
    const std::string unreadableLine = unreadable.empty() ? "" : kUnreadableRecords;
    removeRecords(unreadable);
    if (!found) {
        ports.prompter.notice(unreadableLine.empty() ? kNothingToUndo
                                                     : kNothingToUndo + ("\n" + unreadableLine),
                              kUndoCaption);
        return UndoResult::NothingToUndo;
    }
    const BatchRecord& rec = found->record;

    std::string detail;
    if (!unreadableLine.empty()) {
        detail += unreadableLine + "\n";
    }
    if (rec.damaged > 0) {
        detail += std::string(kDamagedRecord) + "\n";
    }
    for (std::size_t i = rec.changes.size(); i-- > 0;) {
        if (!rec.undone[i] && rec.changes[i].proven) {
            detail += changeLine(rec.changes[i], ports.displayFolder);
            detail += '\n';
        }
    }
    const std::string question =
        shownName(rec.tool) + "(" + localTimeText(rec.time) + ")の変更を元に戻しますか?";
    if (!ports.prompter.ask(question, kUndoCaption, detail)) {
        return UndoResult::Cancelled;
    }

    FileListPort& list = ports.list;
    const int current = list.currentIndex();
    const std::string currentName =
        current >= 0 && current < list.count() ? list.name(current) : std::string();
    const std::string currentPath = ports.displayFolder + currentName;

    ports.busy.begin(static_cast<int>(rec.changes.size()));
    const Reversal result =
        reverseRecord(ports.history, found->path, rec, ports.move, &ports.busy, ports.reached);
    ports.busy.end();

    // The current entry stays current, under its old name when the undo
    // gave it back.
    std::string reselect = currentName;
    for (const BatchChange* c : result.done) {
        if (!currentName.empty() && c->kind == BatchChange::Kind::Moved && c->path == currentPath &&
            folderOf(c->original) == ports.displayFolder) {
            reselect = baseName(c->original);
        }
    }
    list.refresh(reselect);

    std::string report;
    const auto listFiles = [&](const char* heading, const std::vector<const BatchChange*>& cs) {
        if (cs.empty()) {
            return;
        }
        std::vector<std::string> files;
        for (const BatchChange* c : cs) {
            files.push_back(shownFile(c->path, ports.displayFolder));
        }
        report += (report.empty() ? "" : "\n") + std::string(heading) + fileList(files);
    };
    listFiles(kChangedSince, result.changed);
    listFiles(kNotReversed, result.failed);
    if (!report.empty()) {
        ports.prompter.notice(report, kUndoCaption);
    }
    return UndoResult::Undone;
}

int finishInterruptedUndos(UndoHistory& history, const MoveFn& move) {
    int finished = 0;
    for (const std::string& path : history.recordPaths()) {
        const BatchRecord rec = history.read(path);
        if (rec.readable && rec.undoBegun && !rec.undoFinished) {
            (void)reverseRecord(history, path, rec, move, nullptr, {});
            ++finished;
        }
    }
    return finished;
}

void finishInterruptedUndos() {
    UndoHistory history(undoHistoryFolder());
    (void)finishInterruptedUndos(history, moveFileNoReplace);
}

} // namespace harpoly

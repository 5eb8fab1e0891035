#include "core/undo/broken_off_batches.h"

#include "core/platform/file_identity.h"
#include "core/undo/batch_record.h"
#include "core/undo/record_file.h"
#include "core/undo/undo_history.h"

#include <unistd.h>

namespace harpoly {

namespace {

// Appends the identities of the renames still without one, a piece per run
// of consecutive numbers (the recorder numbers them 0, 1, 2...).
void appendIdentities(RecordFile& file, const BatchRecord& rec) {
    std::uint32_t first = 0;
    std::vector<FileIdentity> ids;
    const auto flushRun = [&] {
        if (!ids.empty()) {
            (void)file.append(record::identities(first, ids));
            ids.clear();
        }
    };
    for (const BatchChange& c : rec.changes) {
        if (c.proven || c.kind != BatchChange::Kind::Moved) {
            continue;
        }
        if (ids.empty() || c.ordinal != first + ids.size()) {
            flushRun();
            first = c.ordinal;
        }
        // A file gone since gets an identity no file has: its rename is
        // not undone.
        ids.push_back(identityOf(c.path, LinkHandling::Itself).value_or(FileIdentity{}));
    }
    flushRun();
}

} // namespace

int closeBrokenOffBatches(UndoHistory& history) {
    int closed = 0;
    for (const std::string& path : history.recordPaths()) {
        const BatchRecord rec = history.read(path);
        if (!rec.brokenOff || rec.undoBegun) {
            continue;
        }
        ++closed;
        if (rec.changes.empty()) {
            ::unlink(path.c_str());
            continue;
        }
        std::optional<RecordFile> file = RecordFile::openAt(path, rec.end);
        if (!file) {
            continue; // left as it is: an undo reverses its renames by name
        }
        appendIdentities(*file, rec);
        (void)file->append(record::batchEnded());
        (void)file->flush();
    }
    return closed;
}

} // namespace harpoly

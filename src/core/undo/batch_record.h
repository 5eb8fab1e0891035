#pragma once

#include "core/platform/file_identity.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harpoly {

// One change a batch made, as its record tells it.
struct BatchChange {
    enum class Kind : char {
        Moved = 'M',    // renamed or moved from `original` to `path`
        Retimed = 'T',  // its times changed; `before` holds the old ones
        Created = 'C',  // made by the batch where no file stood
        Replaced = 'R', // written over a file whose content was `previous`
    };
    Kind kind = Kind::Moved;
    std::string path;       // where the batch left the file
    std::string original;   // Moved: where it stood before
    FileIdentity left;      // the file as the batch left it
    FileTimes before;       // Retimed, Replaced: the times before the batch
    std::string previous;   // Replaced: the content before the batch
    std::uint32_t mode = 0; // Replaced: the permission bits before the batch
    // Whether `left` is on record: a rename's identity is recorded after the
    // batch, and a crash before then leaves the rename unproven.
    bool proven = true;
};

// A batch's record as read back: what the batch was, what it changed, and
// how far an undo of it came.
struct BatchRecord {
    bool readable = false; // its header is whole; nothing else counts without it
    std::string tool;      // the tab's caption
    std::int64_t time = 0; // when it began, seconds since 1970 UTC
    std::vector<BatchChange> changes;
    std::vector<bool> undone; // by change: an undo reversed it
    bool ended = false;       // the batch ran to its end
    bool undoBegun = false;
    bool undoFinished = false;
    int damaged = 0;     // pieces that failed their check, and unproven changes, left out
    std::size_t end = 0; // where the whole pieces end: later pieces go there
};

// The pieces of a record file. Each is framed with its length and a CRC-32
// of its bytes, so that a torn or edited piece is known and left out; a
// length of 0 (the unwritten rest of the file) ends the record.
namespace record {

inline constexpr std::size_t kFrameHead = 8; // length and check, 4 bytes each

// The frame around `payload`: length, check, payload.
std::string frame(std::string_view payload);
std::uint32_t checksum(std::string_view bytes);

// The payloads of the pieces.
std::string header(std::string_view tool, std::int64_t time);
void moved(std::string& out, std::string_view from, std::string_view to, const FileIdentity& left);
// The folder of the renames that follow.
std::string folder(std::string_view path);
// A rename inside that folder, the `ordinal`-th change of the batch; its
// identity comes later, with `identities`.
void renamed(std::string& out, std::uint32_t ordinal, std::string_view fromName,
             std::string_view toName);
// The identities of the renames from the `first`-th change on, in order. A
// rename whose own piece was spoilt is passed over.
std::string identities(std::uint32_t first, const std::vector<FileIdentity>& left);
std::string retimed(std::string_view path, const FileIdentity& left, const FileTimes& before);
std::string created(std::string_view path, const FileIdentity& left);
// The previous content of a file about to be written over; `replaced`
// follows once the new content stands.
std::string kept(std::string_view path, const FileTimes& before, std::uint32_t mode,
                 std::string_view content);
std::string replaced(std::string_view path, const FileIdentity& left);
std::string batchEnded();
std::string undoBegun();
std::string undone(std::uint32_t changeIndex);
std::string undoFinished();

} // namespace record

// Reads a record file's bytes. Never fails: what cannot be proven whole is
// left out and counted in `damaged`.
BatchRecord parseBatchRecord(std::string_view bytes);

} // namespace harpoly

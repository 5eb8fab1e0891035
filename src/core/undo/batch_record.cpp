/*
 * Encodes and decodes the undo record of a file batch as a run of framed pieces. Each payload is a
 * type letter followed by little-endian integers and texts prefixed with their u32 length;
 * record::frame prepends the length and a CRC-32. The record:: functions build the payloads for
 * the writer. parseBatchRecord walks the frames, checks each checksum and passes the payload to
 * takePiece, which accepts nothing until an 'H' header of kVersion has been read. ReadingState
 * carries links between pieces: a 'K' waits for its 'R', a 'P' folder applies to the 'N' renames
 * after it, and those renames get their identities later from an 'I' piece, matched by ordinal.
 */
#include "core/undo/batch_record.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

namespace harpoly {

namespace {

// A header with any other version is rejected, which leaves the whole record unreadable.
constexpr std::uint32_t kVersion = 1;

// CRC-32 tables for eight bytes at a time: table[k][b] is the CRC of byte b
// followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
// t[0] is built bit by bit with the reflected shift-and-xor step. Each further table advances the
// previous entry through one zero byte, and checksum uses this to fold eight bytes in one step.
constexpr CrcTables makeCrcTables() {
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
    }
    return t;
}
// constexpr, so the tables are computed at compile time.
constexpr CrcTables kCrc = makeCrcTables();

// Writes the low byte first; for example 0x01020304 becomes 04 03 02 01. FieldReader::unsignedOf
// reads the same order back.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>(v >> (8 * i));
    }
}
void putU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>(v >> (8 * i));
    }
}
// Stored as the two's-complement bit pattern; FieldReader::i64 casts it back.
void putI64(std::string& out, std::int64_t v) {
    putU64(out, static_cast<std::uint64_t>(v));
}
// Writes a u32 length followed by the raw bytes, with no terminator.
void putText(std::string& out, std::string_view text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}
// A moment takes 16 bytes, and an identity takes 32 (inode 8, size 8, moment 16).
void putMoment(std::string& out, const FileMoment& m) {
    putI64(out, m.seconds);
    putI64(out, m.nanoseconds);
}
void putIdentity(std::string& out, const FileIdentity& id) {
    putU64(out, id.inode);
    putU64(out, id.size);
    putMoment(out, id.modified);
}
void putTimes(std::string& out, const FileTimes& t) {
    putMoment(out, t.accessed);
    putMoment(out, t.modified);
}

// The shared layout of the 'C' and 'R' payloads.
std::string pathAndIdentity(char type, std::string_view path, const FileIdentity& left) {
    std::string out(1, type);
    putText(out, path);
    putIdentity(out, left);
    return out;
}

// Takes fields off the front of one piece; any shortfall spoils the piece.
class FieldReader {
public:
    explicit FieldReader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    // True only when every byte has been consumed without a shortfall. Pieces use this to reject
    // trailing bytes as well as missing ones.
    bool atEnd() const { return ok_ && in_.empty(); }

    // After the first shortfall every later read returns 0, so a caller can check ok() or atEnd()
    // once, after all its fields.
    std::uint64_t unsignedOf(int bytes) {
        if (!ok_ || in_.size() < static_cast<std::size_t>(bytes)) {
            ok_ = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[i])) << (8 * i);
        }
        in_.remove_prefix(static_cast<std::size_t>(bytes));
        return v;
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(unsignedOf(4)); }
    std::uint64_t u64() { return unsignedOf(8); }
    std::int64_t i64() { return static_cast<std::int64_t>(unsignedOf(8)); }
    // A length that runs past the remaining bytes spoils the reader instead of truncating the
    // text.
    std::string text() {
        const std::uint32_t length = u32();
        if (!ok_ || length > in_.size()) {
            ok_ = false;
            return {};
        }
        std::string s(in_.substr(0, length));
        in_.remove_prefix(length);
        return s;
    }
    // Braced lists read their fields left to right.
    FileMoment moment() { return FileMoment{i64(), i64()}; }
    FileIdentity identity() { return FileIdentity{u64(), u64(), moment()}; }
    FileTimes times() { return FileTimes{moment(), moment()}; }

private:
    std::string_view in_;
    bool ok_ = true;
};

// The previous content of a file, waiting for the piece that says it was
// written over.
struct KeptContent {
    FileTimes before;
    std::uint32_t mode = 0;
    std::string content;
};

// What pieces refer back to.
struct ReadingState {
    // Keyed by path, so a second 'K' for the same path replaces the first before its 'R' arrives.
    std::map<std::string, KeptContent> kept;
    std::string folder;                                            // of the renames
    std::unordered_map<std::uint32_t, std::size_t> waitingRenames; // by ordinal: their change
};

// Gives the renames from the `first`-th change on their identities.
bool takeIdentities(FieldReader& in, BatchRecord& record, ReadingState& state) {
    // All identities are read first, and the piece is rejected if any field is short or bytes are
    // left over. They are then applied by position: with first=5 and count=3, ids[0..2] go to
    // ordinals 5, 6 and 7. An ordinal with no waiting rename, such as one whose 'N' piece failed,
    // is skipped, and each matched rename becomes proven.
    const std::uint32_t first = in.u32();
    const std::uint32_t count = in.u32();
    std::vector<FileIdentity> ids;
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        ids.push_back(in.identity());
    }
    if (!in.atEnd()) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto waiting = state.waitingRenames.find(first + i);
        if (waiting != state.waitingRenames.end()) {
            record.changes[waiting->second].left = ids[i];
            record.changes[waiting->second].proven = true;
            state.waitingRenames.erase(waiting);
        }
    }
    return true;
}

// Reads one piece into `record`; false when its fields do not add up.
bool takePiece(std::string_view payload, BatchRecord& record, ReadingState& state) {
    std::map<std::string, KeptContent>& kept = state.kept;
    // An empty payload has no type letter.
    if (payload.empty()) {
        return false;
    }
    const char type = payload[0];
    FieldReader in(payload.substr(1));
    // Until the header has been read, only 'H' is accepted; any other piece fails, and
    // parseBatchRecord then stops.
    if (!record.readable) {
        if (type != 'H') {
            return false;
        }
        const std::uint32_t version = in.u32();
        std::string tool = in.text();
        const std::int64_t time = in.i64();
        if (!in.atEnd() || version != kVersion) {
            return false;
        }
        record.readable = true;
        record.tool = std::move(tool);
        record.time = time;
        return true;
    }
    // A change starts as proven; only 'N' clears that flag.
    BatchChange change;
    switch (type) {
    case 'M':
        change.kind = BatchChange::Kind::Moved;
        change.original = in.text();
        change.path = in.text();
        change.left = in.identity();
        break;
    // The folder is a plain prefix joined to the names of the 'N' pieces that follow; an empty
    // folder is rejected.
    case 'P':
        state.folder = in.text();
        return in.atEnd() && !state.folder.empty();
    case 'N': {
        const std::uint32_t ordinal = in.u32();
        const std::string from = in.text();
        const std::string to = in.text();
        // A second rename with the same ordinal is rejected, so each ordinal maps to exactly one
        // change.
        if (!in.atEnd() || state.folder.empty() || from.empty() || to.empty() ||
            state.waitingRenames.count(ordinal) != 0) {
            return false;
        }
        // The change is pushed at the end of this function, so its index is the current size.
        state.waitingRenames[ordinal] = record.changes.size();
        change.kind = BatchChange::Kind::Moved;
        change.original = state.folder + from;
        change.path = state.folder + to;
        change.proven = false;
        break;
    }
    case 'I':
        return takeIdentities(in, record, state);
    case 'T':
        change.kind = BatchChange::Kind::Retimed;
        change.path = in.text();
        change.left = in.identity();
        change.before = in.times();
        break;
    case 'C':
        change.kind = BatchChange::Kind::Created;
        change.path = in.text();
        change.left = in.identity();
        break;
    // 'K' adds no change; its content waits in `kept` until the matching 'R'.
    case 'K': {
        std::string path = in.text();
        KeptContent k;
        k.before = in.times();
        k.mode = in.u32();
        k.content = in.text();
        if (!in.atEnd()) {
            return false;
        }
        kept[path] = std::move(k);
        return true;
    }
    case 'R': {
        change.kind = BatchChange::Kind::Replaced;
        change.path = in.text();
        change.left = in.identity();
        const auto k = kept.find(change.path);
        // Written over without its previous content on record: nothing
        // proves what to put back.
        if (!in.atEnd() || k == kept.end()) {
            return false;
        }
        change.before = k->second.before;
        change.mode = k->second.mode;
        // The kept entry is moved out and erased, so a second 'R' for the same path fails unless
        // another 'K' comes first.
        change.previous = std::move(k->second.content);
        kept.erase(k);
        break;
    }
    // 'E', 'U' and 'F' carry no fields and only set flags.
    case 'E':
        record.ended = true;
        return in.atEnd();
    case 'U':
        record.undoBegun = true;
        return in.atEnd();
    case 'F':
        record.undoFinished = true;
        return in.atEnd();
    // The index must name a change already read; `undone` grows with `changes`, so the index is
    // always within it.
    case 'D': {
        const std::uint32_t index = in.u32();
        if (!in.atEnd() || index >= record.changes.size()) {
            return false;
        }
        record.undone[index] = true;
        return true;
    }
    default:
        return false;
    }
    // A shared check for the pieces that add a change: every change needs a path, and a move also
    // needs its original.
    if (!in.atEnd() || change.path.empty() ||
        (change.kind == BatchChange::Kind::Moved && change.original.empty())) {
        return false;
    }
    record.changes.push_back(std::move(change));
    record.undone.push_back(false);
    return true;
}

} // namespace

namespace record {

// CRC-32 starting from all ones and inverted at the end. Each 8-byte block is XORed with the
// running CRC over its first four bytes, and each byte is then looked up in the table for the
// number of bytes that follow it (byte i in kCrc[7], byte i+7 in kCrc[0]). The remaining 0 to 7
// bytes go one at a time with kCrc[0].
std::uint32_t checksum(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    const auto byte = [&bytes](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint32_t low =
            c ^ (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
        c = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
            kCrc[4][low >> 24] ^ kCrc[3][byte(i + 4)] ^ kCrc[2][byte(i + 5)] ^
            kCrc[1][byte(i + 6)] ^ kCrc[0][byte(i + 7)];
    }
    for (; i < bytes.size(); ++i) {
        c = kCrc[0][(c ^ byte(i)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// The checksum covers only the payload, not the length.
std::string frame(std::string_view payload) {
    std::string out;
    out.reserve(kFrameHead + payload.size());
    putU32(out, static_cast<std::uint32_t>(payload.size()));
    putU32(out, checksum(payload));
    out += payload;
    return out;
}

std::string header(std::string_view tool, std::int64_t time) {
    std::string out = "H";
    putU32(out, kVersion);
    putText(out, tool);
    putI64(out, time);
    return out;
}

// Clears the caller's buffer and writes into it, so one buffer can serve every change of a batch.
void moved(std::string& out, std::string_view from, std::string_view to, const FileIdentity& left) {
    out.clear();
    out += 'M';
    putText(out, from);
    putText(out, to);
    putIdentity(out, left);
}

std::string folder(std::string_view path) {
    std::string out = "P";
    putText(out, path);
    return out;
}

void renamed(std::string& out, std::uint32_t ordinal, std::string_view fromName,
             std::string_view toName) {
    out.clear();
    out += 'N';
    putU32(out, ordinal);
    putText(out, fromName);
    putText(out, toName);
}

std::string identities(std::uint32_t first, const std::vector<FileIdentity>& left) {
    std::string out = "I";
    // 9 bytes of fixed fields ('I' and two u32) plus 32 bytes for each identity.
    out.reserve(9 + left.size() * 32);
    putU32(out, first);
    putU32(out, static_cast<std::uint32_t>(left.size()));
    for (const FileIdentity& id : left) {
        putIdentity(out, id);
    }
    return out;
}

std::string retimed(std::string_view path, const FileIdentity& left, const FileTimes& before) {
    std::string out = "T";
    putText(out, path);
    putIdentity(out, left);
    putTimes(out, before);
    return out;
}

std::string created(std::string_view path, const FileIdentity& left) {
    return pathAndIdentity('C', path, left);
}

std::string kept(std::string_view path, const FileTimes& before, std::uint32_t mode,
                 std::string_view content) {
    std::string out = "K";
    putText(out, path);
    putTimes(out, before);
    putU32(out, mode);
    putText(out, content);
    return out;
}

std::string replaced(std::string_view path, const FileIdentity& left) {
    return pathAndIdentity('R', path, left);
}

std::string batchEnded() {
    return "E";
}
std::string undoBegun() {
    return "U";
}
std::string undone(std::uint32_t changeIndex) {
    std::string out = "D";
    putU32(out, changeIndex);
    return out;
}
std::string undoFinished() {
    return "F";
}

} // namespace record

BatchRecord parseBatchRecord(std::string_view bytes) {
    BatchRecord rec;
    ReadingState state;
    const std::size_t total = bytes.size();
    // A rename's piece takes some 40 bytes: room for as many changes as the
    // record can hold, so that a long batch is not copied as the list grows.
    const std::size_t likely = std::min<std::size_t>(total / 40, 1u << 20);
    rec.changes.reserve(likely);
    state.waitingRenames.reserve(likely);
    // Loops while a whole frame head remains.
    while (bytes.size() >= record::kFrameHead) {
        FieldReader head(bytes.substr(0, record::kFrameHead));
        const std::uint32_t length = head.u32();
        const std::uint32_t check = head.u32();
        // A zero length stops the walk without counting any damage.
        if (length == 0) {
            break; // the unwritten rest of the file
        }
        if (length > bytes.size() - record::kFrameHead) {
            ++rec.damaged; // torn off at the end
            break;
        }
        const std::string_view payload = bytes.substr(record::kFrameHead, length);
        // After the header, a bad piece is counted and skipped; its length is still trusted, so
        // the walk goes on to the next frame.
        if (record::checksum(payload) != check || !takePiece(payload, rec, state)) {
            ++rec.damaged;
            if (!rec.readable) {
                break; // without its header nothing of a record is proven
            }
        }
        bytes.remove_prefix(record::kFrameHead + length);
        // Offset just past the last framed piece, including pieces counted as damaged, so new
        // pieces are appended after them.
        rec.end = total - bytes.size();
    }
    // Fewer than 8 bytes left over count as a torn head only if any of them is non-zero; all-zero
    // bytes are unwritten space.
    if (bytes.size() < record::kFrameHead &&
        bytes.find_first_not_of('\0') != std::string_view::npos) {
        ++rec.damaged; // a piece's head torn off at the end
    }
    // Renames whose 'I' piece never arrived stay in `changes` but add to `damaged`.
    for (const BatchChange& c : rec.changes) {
        rec.damaged += c.proven ? 0 : 1;
    }
    return rec;
}

} // namespace harpoly

// A record that is torn, damaged or edited by hand: only what it names whole
// is undone, and the damage is told once.
#include "undo_fixture.h"

#include "core/batch/batch_renames.h"
#include "core/undo/batch_record.h"

#include <gtest/gtest.h>

namespace harpoly {
namespace {

using namespace harpoly::testing;

// Where each piece of a record starts: [length][check][payload].
std::vector<std::size_t> pieceOffsets(const std::string& bytes) {
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length =
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
            static_cast<unsigned char>(bytes[at + 2]) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
        offsets.push_back(at);
        at += 8 + length;
    }
    return offsets;
}

const char* const kDamaged = "記録の一部が読めません。読めた変更だけを元に戻します。\n";
const char* const kNothing = "元に戻せる処理はありません。";
const char* const kUnreadable = "読めない記録がありました。その処理は元に戻せません。";

TEST(DamagedRecord, OnlyWholeChangesAreUndoneAndTheDamageIsToldOnce) {
    // The record of renaming a, b, c to n1, n2, n3 has the pieces: header,
    // folder, n1, n2, n3, their identities, end.
    struct Case {
        const char* what;
        std::function<void(std::string&, const std::vector<std::size_t>&)> damage;
        std::set<std::string> after; // empty: nothing can be undone
        const char* detail;
    };
    const std::set<std::string> untouched{"n1.txt", "n2.txt", "n3.txt"};
    const Case cases[] = {
        {"torn inside its end",
         [](std::string& b, const auto& at) { b.resize(at[6] + 6); },
         {"a.txt", "b.txt", "c.txt"},
         "n3.txt -> c.txt\nn2.txt -> b.txt\nn1.txt -> a.txt\n"},
        {"a name edited by hand",
         [](std::string& b, const auto& at) {
             const std::size_t name = b.find("n2.txt", at[3]);
             b[name + 1] = '9';
         },
         {"a.txt", "n2.txt", "c.txt"},
         "n3.txt -> c.txt\nn1.txt -> a.txt\n"},
        {"a check spoilt",
         [](std::string& b, const auto& at) { b[at[2] + 5] ^= 0x40; },
         {"n1.txt", "b.txt", "c.txt"},
         "n3.txt -> c.txt\nn2.txt -> b.txt\n"},
        {"torn before the identities",
         [](std::string& b, const auto& at) { b.resize(at[5] + 12); },
         {},
         nullptr},
        {"a length made too long",
         [](std::string& b, const auto& at) { b[at[4] + 2] = 0x7f; },
         {},
         nullptr},
        {"the identities spoilt",
         [](std::string& b, const auto& at) { b[at[5] + 20] ^= 1; },
         {},
         nullptr},
        {"the header spoilt", [](std::string& b, const auto&) { b[10] ^= 1; }, {}, nullptr},
        {"not a record at all",
         [](std::string& b, const auto&) { b.assign(300, '\x5a'); },
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UndoRig rig;
        rig.listFiles({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
        ASSERT_TRUE(renameNumbered(rig.batchPorts(), rig.dir.path(), "リネーム1", "n", 1));
        rig.history.waitForFlush();
        const std::string path = rig.history.recordPaths().at(0);
        std::string bytes = readFile(path);
        const auto offsets = pieceOffsets(bytes);
        ASSERT_EQ(offsets.size(), 7u);
        c.damage(bytes, offsets);
        writeFile(path, bytes);

        const UndoResult result = rig.undo();
        if (c.after.empty()) {
            EXPECT_EQ(result, UndoResult::NothingToUndo);
            EXPECT_EQ(namesIn(rig.dir.path()), untouched);
            ASSERT_EQ(rig.undoPrompter.noticed.size(), 1u);
            EXPECT_EQ(rig.undoPrompter.noticed[0].text, kNothing + std::string("\n") + kUnreadable);
        } else {
            EXPECT_EQ(result, UndoResult::Undone);
            EXPECT_EQ(namesIn(rig.dir.path()), c.after);
            ASSERT_EQ(rig.undoPrompter.asked.size(), 1u);
            EXPECT_EQ(rig.undoPrompter.asked[0].detail, kDamaged + std::string(c.detail));
        }
        // Told once: a second press finds nothing left to undo and no more damage.
        rig.undoPrompter.noticed.clear();
        EXPECT_EQ(rig.undo(), UndoResult::NothingToUndo);
        ASSERT_EQ(rig.undoPrompter.noticed.size(), 1u);
        EXPECT_EQ(rig.undoPrompter.noticed[0].text, kNothing);
    }
}

TEST(DamagedRecord, ChecksAreTheStandardCrc32) {
    // The check value of the standard CRC-32 catalogue, and lengths around
    // the eight bytes a step takes.
    EXPECT_EQ(record::checksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(record::checksum(""), 0u);
    EXPECT_EQ(record::checksum("a"), 0xE8B7BE43u);
    EXPECT_EQ(record::checksum("12345678"), 0x9AE0DAAFu);
    EXPECT_EQ(record::checksum("1234567890123456"), 0x1E5FCDB7u);
    EXPECT_EQ(record::checksum("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(DamagedRecord, ReadingStopsAtTheUnwrittenRest) {
    // A record broken off by a kill ends in the room reserved for it: zeros.
    std::string bytes = record::frame(record::header("リネーム1", 5)) +
                        record::frame(record::created("/x/y", {1, 2, {3, 4}}));
    bytes += std::string(4096, '\0');
    const BatchRecord rec = parseBatchRecord(bytes);
    EXPECT_TRUE(rec.readable);
    EXPECT_EQ(rec.tool, "リネーム1");
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].path, "/x/y");
    EXPECT_EQ(rec.damaged, 0);
    EXPECT_FALSE(rec.ended);
}

} // namespace
} // namespace harpoly

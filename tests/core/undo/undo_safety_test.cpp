// What an undo leaves alone: files changed since the batch, names taken
// meanwhile, folders it cannot write; and how far back it goes.
#include "undo_fixture.h"

#include "core/batch/batch_renames.h"
#include "core/undo/batch_recorder.h"

#include <gtest/gtest.h>

namespace harpoly {
namespace {

using namespace harpoly::testing;

// a.txt, b.txt, c.txt renamed to n1.txt, n2.txt, n3.txt.
struct RenamedThree {
    // Builds the three files, keeps their full state in before, and then renames them with numbers
    // from 1 in list order, so a.txt, b.txt and c.txt become n1.txt, n2.txt and n3.txt.
    RenamedThree() {
        rig.listFiles({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
        before = folderState(rig.dir.path());
        renamed = renameNumbered(rig.batchPorts(), rig.dir.path(), "リネーム1", "n", 1);
        // The record's end runs in the background: done before anyone can
        // touch the files in the window.
        rig.history.waitForFlush();
        // After the reread the fake list shows n1.txt to n3.txt unselected, as the window would,
        // so later batches and undos work on the renamed names.
        rig.rereadList();
    }
    // Gives an empty string when the undo showed no notice, so tests can compare it without
    // indexing an empty vector.
    std::string noticed() const {
        return rig.undoPrompter.noticed.empty() ? "" : rig.undoPrompter.noticed.back().text;
    }

    UndoRig rig;
    FolderState before;
    // The constructor does not stop on a failed rename, so every user checks this first: SetUp for
    // the fixture tests and the case loop for the table test.
    bool renamed = false;
};

// The protected base puts rig, before and noticed() straight into each TEST_F body, and SetUp ends
// the test early when the batch failed.
class UndoSafetyTest : public ::testing::Test, protected RenamedThree {
protected:
    void SetUp() override { ASSERT_TRUE(renamed); }
};

TEST(UndoSafety, FilesChangedSinceTheBatchAreLeftAndListed) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> change; // done to n2.txt
        std::set<std::string> after;
    };
    const Case cases[] = {
        {"renamed by hand",
         [](const std::string& d) { ::rename((d + "n2.txt").c_str(), (d + "mine.txt").c_str()); },
         {"a.txt", "mine.txt", "c.txt"}},
        {"written",
         [](const std::string& d) { writeFile(d + "n2.txt", "edited"); },
         {"a.txt", "n2.txt", "c.txt"}},
        {"retimed",
         [](const std::string& d) { setOldTimes(d + "n2.txt", 1600000000); },
         {"a.txt", "n2.txt", "c.txt"}},
        {"replaced by another file",
         [](const std::string& d) {
             // Same size and times, another inode (made while the old one is held).
             writeFile(d + "copy", readFile(d + "n2.txt"));
             // Copying the times as well leaves size and times equal to those of the renamed file,
             // so only the other inode shows that this is a different file.
             ASSERT_TRUE(setFileTimes(d + "copy", *timesOf(d + "n2.txt")));
             ::rename((d + "copy").c_str(), (d + "n2.txt").c_str());
         },
         {"a.txt", "n2.txt", "c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh RenamedThree for each case gives it its own folders and history, so no case sees
        // what another case changed.
        RenamedThree s;
        ASSERT_TRUE(s.renamed);
        c.change(s.rig.dir.path());
        ASSERT_EQ(s.rig.undo(), UndoResult::Undone);
        EXPECT_EQ(namesIn(s.rig.dir.path()), c.after);
        // Comparing the whole state shows that a.txt got its content and both times back, and not
        // only its name.
        EXPECT_EQ(folderState(s.rig.dir.path()).at("a.txt"), s.before.at("a.txt"));
        ASSERT_EQ(s.rig.undoPrompter.noticed.size(), 1u);
        EXPECT_EQ(s.noticed(), std::string("次のファイルは処理の後で変更されていたため元に戻し"
                                           "ませんでした。\nn2.txt"));
        EXPECT_EQ(s.rig.undoPrompter.noticed.back().caption, "元に戻す");
    }
}

TEST_F(UndoSafetyTest, AnOldNameTakenMeanwhileReplacesNothing) {
    writeFile(rig.dir / "b.txt", "a new file under the old name");
    ASSERT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(readFile(rig.dir / "b.txt"), "a new file under the old name");
    EXPECT_EQ(readFile(rig.dir / "n2.txt"), before.at("b.txt").content);
    EXPECT_EQ(namesIn(rig.dir.path()),
              (std::set<std::string>{"a.txt", "b.txt", "c.txt", "n2.txt"}));
    EXPECT_EQ(noticed(), "次のファイルは元に戻せませんでした。\nn2.txt");
}

// Every move fails with EACCES, yet the result is still Undone, and all three names arrive in one
// notice, newest change first.
TEST_F(UndoSafetyTest, AFolderThatCannotBeWrittenGivesOneNotice) {
    // As in a folder of another user: every move back is refused.
    ASSERT_EQ(undoLastBatch(rig.undoPorts([](const std::string&, const std::string&) {
                  errno = EACCES;
                  return false;
              })),
              UndoResult::Undone);
    ASSERT_EQ(rig.undoPrompter.noticed.size(), 1u);
    EXPECT_EQ(noticed(), "次のファイルは元に戻せませんでした。\nn3.txt\nn2.txt\nn1.txt");
}

// Declining the prompt returns Cancelled before any busy display begins and keeps the record, so
// the next undo, answered yes, restores the whole folder.
TEST_F(UndoSafetyTest, CancelChangesNothingAndTheBatchStaysUndoable) {
    rig.undoPrompter.answer = false;
    EXPECT_EQ(rig.undo(), UndoResult::Cancelled);
    EXPECT_EQ(namesIn(rig.dir.path()), (std::set<std::string>{"n1.txt", "n2.txt", "n3.txt"}));
    EXPECT_EQ(rig.undoBusy.begun, 0);
    rig.undoPrompter.answer = true;
    EXPECT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(folderState(rig.dir.path()), before);
}

// Changing n1.txt's extension adds a second batch. The undos go newest first: the extension
// change, then the rename, then nothing. The third undo gives a notice without asking, so asked
// stays at two.
TEST_F(UndoSafetyTest, PressedAgainItUndoesTheBatchBeforeThenTellsThereIsNothing) {
    rig.list.entries[0].selected = true; // n1.txt
    ASSERT_TRUE(changeExtension(rig.batchPorts(), rig.dir.path(), "拡張子変更", "md"));

    ASSERT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(rig.undoPrompter.asked.back().detail, "n1.md -> n1.txt\n");
    ASSERT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(rig.undoPrompter.asked.back().detail,
              "n3.txt -> c.txt\nn2.txt -> b.txt\nn1.txt -> a.txt\n");
    EXPECT_EQ(folderState(rig.dir.path()), before);

    EXPECT_EQ(rig.undo(), UndoResult::NothingToUndo);
    EXPECT_EQ(rig.undoPrompter.asked.size(), 2u);
    ASSERT_EQ(rig.undoPrompter.noticed.size(), 1u);
    EXPECT_EQ(noticed(), "元に戻せる処理はありません。");
}

// Each rename gives the one file the prefix f<i>_ and numbers from 0, so rename i names it f<i>_0.
// Only ten records are kept, so ten undos walk back from f12_0 to f2_0, and the eleventh finds
// nothing.
TEST(UndoHistoryLength, KeepsTheLastTenBatchesAndDropsEmptyOnes) {
    UndoRig rig;
    rig.listFiles({{"f", true}});
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(renameNumbered(rig.batchPorts(), rig.dir.path(), "リネーム1",
                                   "f" + std::to_string(i) + "_", 0));
        rig.rereadList();
        // The reread leaves nothing selected, so the entry is selected again for the next rename
        // to include it.
        rig.list.entries[0].selected = true;
    }
    // A batch that changed nothing leaves no record behind.
    { BatchRecorder nothing(&rig.history, "リネーム1", BatchRecorder::Flush::AtEnd); }
    rig.history.waitForFlush();
    EXPECT_EQ(rig.history.recordPaths().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(rig.undo(), UndoResult::Undone);
    }
    EXPECT_EQ(rig.undo(), UndoResult::NothingToUndo);
    // Ten renames back: the name the third rename gave.
    EXPECT_EQ(namesIn(rig.dir.path()), (std::set<std::string>{"f2_0"}));
}

} // namespace
} // namespace harpoly

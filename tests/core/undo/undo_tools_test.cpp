// Each tool's batch, then the undo: the folders are as before, byte for byte,
// names, contents and times.
#include "undo_fixture.h"

#include "batch/jpeg_fixtures.h"
#include "core/batch/batch_renames.h"
#include "core/batch/jpeg_selection.h"
#include "core/batch/timestamp_change.h"
#include "core/generate/icon_extraction.h"
#include "core/generate/list_file.h"
#include "core/platform/file_times.h"
#include "core/platform/shown_name.h"
#include "generate/icon_test_files.h"

#include <gtest/gtest.h>
#include <optional>
#include <time.h>

namespace harpoly {
namespace {

using namespace harpoly::testing;

// The batch time in the question comes from the rig's history clock, which is fixed at 1700000000
// and shown as local time.
std::string question(const std::string& tool) {
    return tool + "(" + localTimeText(1700000000) + ")の変更を元に戻しますか?";
}

// b.JPG is current, and b.JPG and a.txt are selected. After each tool the current entry follows
// its renamed file. The undo must restore the folder exactly, ask once, give no notice, and
// advance the busy display once per change.
TEST(UndoRenames, EachRenameToolIsUndoneWithTheCurrentEntryKept) {
    struct Case {
        const char* tool;
        std::function<bool(const BatchPorts&, const std::string&)> run;
        const char* renamedCurrent; // the current entry's name after the batch
        const char* detail;         // the undo's list, newest change first
        int changes;
    };
    const Case cases[] = {
        {"リネーム1",
         [](const BatchPorts& p, const std::string& f) {
             // Numbers follow list order, so b.JPG gets 1 and a.txt gets 2, and the extension
             // comes out lowercased.
             return renameNumbered(p, f, "リネーム1", "旅行", 1);
         },
         "旅行1.jpg", "旅行2.txt -> a.txt\n旅行1.jpg -> b.JPG\n", 2},
        {"リネーム2",
         [](const BatchPorts& p, const std::string& f) {
             return renameInsert(p, f, "リネーム2", 1, "_old");
         },
         "b_old.jpg", "a_old.txt -> a.txt\nb_old.jpg -> b.JPG\n", 2},
        {"リネーム3",
         [](const BatchPorts& p, const std::string& f) {
             // a.txt has no b to replace, so it stays unchanged and is not recorded, which leaves
             // one change, one detail line and a busy range of 1.
             return renameReplace(p, f, "リネーム3", "b", "z");
         },
         "z.jpg", "z.jpg -> b.JPG\n", 1}, // a.txt keeps its name: no change
        {"拡張子変更",
         [](const BatchPorts& p, const std::string& f) {
             return changeExtension(p, f, "拡張子変更", "png");
         },
         "b.png", "a.png -> a.txt\nb.png -> b.JPG\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        UndoRig rig;
        // c is unselected, so no tool touches it, and because it is in before, the final
        // comparison also shows the undo left it alone.
        rig.listFiles({{"b.JPG", true}, {"a.txt", true}, {"c", false}});
        const FolderState before = folderState(rig.dir.path());
        ASSERT_TRUE(c.run(rig.batchPorts(), rig.dir.path()));
        rig.rereadList();
        ASSERT_EQ(rig.currentName(), c.renamedCurrent);
        // This checks that the batch really changed the folder, so the equality after the undo
        // cannot pass without doing anything.
        ASSERT_NE(folderState(rig.dir.path()), before);

        ASSERT_EQ(rig.undo(), UndoResult::Undone);
        EXPECT_EQ(folderState(rig.dir.path()), before);
        ASSERT_EQ(rig.undoPrompter.asked.size(), 1u);
        EXPECT_EQ(rig.undoPrompter.asked[0].question, question(c.tool));
        EXPECT_EQ(rig.undoPrompter.asked[0].caption, "元に戻す");
        EXPECT_EQ(rig.undoPrompter.asked[0].detail, c.detail);
        EXPECT_TRUE(rig.undoPrompter.noticed.empty());
        EXPECT_EQ(rig.undoBusy.range, c.changes);
        EXPECT_EQ(rig.undoBusy.steps, c.changes);
        EXPECT_EQ(rig.undoBusy.ended, 1);
        // b.JPG is the current entry's name again after the undo, and the list is refreshed on it.
        EXPECT_EQ(rig.list.refreshedWith.back(), "b.JPG");
    }
}

// A folder on a file system of its own (/dev/shm), when there is one.
std::optional<std::string> otherFileSystemBase(const std::string& than) {
    struct stat a {
    }, b{};
    // A different st_dev means a different file system, so moving between the two folders cannot
    // be a single rename. /dev/shm must also be writable.
    if (::stat("/dev/shm", &b) != 0 || ::stat(than.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        return std::nullopt;
    }
    return "/dev/shm";
}

TEST(UndoJpegSelection, MovesComeBackFromTheOutputFolderOnThisOrAnotherFileSystem) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "another file system" : "one file system");
        UndoRig rig;
        std::optional<TempFolder> output;
        if (across) {
            const auto base = otherFileSystemBase(rig.dir.path());
            if (!base) {
                // Without a separate writable file system, only the one-file-system case runs.
                continue;
            }
            output.emplace(*base);
        } else {
            output.emplace();
        }
        const std::pair<const char*, int> pictures[] = {
            {"big.jpg", 64}, {"small.jpg", 8}, {"wide.jpeg", 40}};
        std::vector<ListEntry> entries;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        for (const auto& [name, width] : pictures) {
            writeFile(rig.dir / name, encodeJpeg(width, 16));
            // Accessed after its last change, so that reading the header
            // leaves the access time be.
            ASSERT_TRUE(setFileTimes(rig.dir / name,
                                     {{now.tv_sec + 3600, now.tv_nsec}, {1200000000, 555}}));
            entries.push_back({name, false});
        }
        // The batch did not make this file, so the undo must leave it, and outputBefore includes
        // it.
        writeFile(output->path() + "kept.txt", "not ours");
        rig.list = FakeFileList(entries, 0);
        const FolderState before = folderState(rig.dir.path());
        const FolderState outputBefore = folderState(output->path());

        ASSERT_TRUE(selectJpegsBySize(rig.batchPorts(), rig.dir.path(), output->path(), "JPEG選択",
                                      JpegSizeCondition::area(0, 600)));
        ASSERT_EQ(namesIn(rig.dir.path()), (std::set<std::string>{"small.jpg"}));
        rig.rereadList();

        ASSERT_EQ(rig.undo(), UndoResult::Undone);
        EXPECT_EQ(folderState(rig.dir.path()), before);
        // The output folder is back to kept.txt alone, so every moved picture came back and none
        // was left behind.
        EXPECT_EQ(folderState(output->path()), outputBefore);
        EXPECT_EQ(rig.undoPrompter.asked.at(0).question, question("JPEG選択"));
        EXPECT_EQ(rig.list.refreshedWith.back(), "small.jpg");
    }
}

TEST(UndoTimestamps, OldModificationAndAccessTimesComeBack) {
    UndoRig rig;
    // a.txt and c.txt are selected, and index 1 makes b.txt current.
    rig.listFiles({{"a.txt", true}, {"b.txt", false}, {"c.txt", true}}, 1);
    const FolderState before = folderState(rig.dir.path());
    // setLastWriteTime is the setter, and the rig's history is passed so the batch is recorded.
    TimestampPorts ports{rig.list, rig.prompter, rig.busy, setLastWriteTime, {}, &rig.history};
    ASSERT_TRUE(
        changeTimestamps(ports, rig.dir.path(), "日時変更", kLastWriteTimeItem, {1500000000, 0}));
    ASSERT_EQ(timesOf(rig.dir / "a.txt")->modified.seconds, 1500000000);

    ASSERT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(folderState(rig.dir.path()), before);
    const std::string& detail = rig.undoPrompter.asked.at(0).detail;
    // The detail lists c.txt before a.txt, newest change first, each line giving the time set by
    // the batch and then the time restored.
    EXPECT_EQ(detail, "c.txt " + localTimeText(1500000000) + " -> " +
                          localTimeText(before.at("c.txt").times.modified.seconds) + "\na.txt " +
                          localTimeText(1500000000) + " -> " +
                          localTimeText(before.at("a.txt").times.modified.seconds) + "\n");
    // The list is refreshed on b.txt, the entry that was current, although b.txt itself was not
    // changed.
    EXPECT_EQ(rig.list.refreshedWith.back(), "b.txt");
}

TEST(UndoIconExtraction, NewPicturesGoAndAPictureWrittenOverComesBack) {
    using namespace icon_test;
    UndoRig rig;
    TempFolder output;
    const Image icon{16, 16, 24,
                     dibImage(
                         16, 16, 24, [](int x, int) { return x < 8 ? 0xF01010u : 0x1020E0u; },
                         [](int, int) { return false; })};
    // Three icon entries give tool-0.bmp to tool-2.bmp, and tool-1.bmp was already there with its
    // own content, times and mode.
    const Bytes exe = peFile({{icon}, {icon}, {icon}});
    writeFile(rig.dir / "tool.exe", std::string(exe.begin(), exe.end()));
    writeFile(output / "tool-1.bmp", "an older picture");
    setOldTimes(output / "tool-1.bmp", 1100000000);
    ::chmod((output / "tool-1.bmp").c_str(), 0640);
    rig.list = FakeFileList({{"tool.exe", false}}, 0);
    const FolderState before = folderState(output.path());

    IconExtractRequest request;
    request.name = "tool.exe";
    request.displayFolder = rig.dir.path();
    request.outputFolder = output.path();
    request.caption = "アイコン抽出";
    request.history = &rig.history;
    ASSERT_EQ(extractIcons(request, rig.list, rig.prompter, rig.busy, [] {}),
              IconExtractResult::Written);
    ASSERT_EQ(namesIn(output.path()).size(), 3u);
    ASSERT_NE(readFile(output / "tool-1.bmp"), "an older picture");

    ASSERT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(folderState(output.path()), before);
    struct stat st {};
    ASSERT_EQ(::stat((output / "tool-1.bmp").c_str(), &st), 0);
    // FolderState holds only content and times, so the mode is checked separately to show the old
    // picture's permissions came back.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The detail gives full shown paths because the output folder is not the listed folder. It
    // runs from tool-2 down to tool-0, and the written-over picture has a different label from the
    // two new ones.
    const std::string out = shownPath(output.path());
    EXPECT_EQ(rig.undoPrompter.asked.at(0).detail, out + "tool-2.bmp -> 削除\n" + out +
                                                       "tool-1.bmp -> 前の内容\n" + out +
                                                       "tool-0.bmp -> 削除\n");
}

TEST(UndoListFile, ANewPageGoesAndAPageWrittenOverComesBack) {
    // The first pass has no page before the batch. The second writes 5000 bytes with old times
    // first, so the undo must either delete the page or put those bytes and times back.
    for (const bool pageWasThere : {false, true}) {
        SCOPED_TRACE(pageWasThere ? "written over" : "new");
        UndoRig rig;
        TempFolder program;
        // The request reads this settings file through settingsPath.
        writeFile(program / "harpoly.ini", "[Ext]\r\nWeb=jpg\r\n");
        rig.listFiles({{"a.jpg", false}, {"b.jpg", false}});
        if (pageWasThere) {
            writeFile(rig.dir / "index.html", std::string(5000, 'p'));
            setOldTimes(rig.dir / "index.html", 1300000000);
        }
        const FolderState before = folderState(rig.dir.path());
        ListFileRequest request;
        request.kindIndex = 0;
        request.kindText = "リンク(html)";
        request.caption = "リンク作成";
        request.displayFolder = rig.dir.path();
        request.settingsPath = program / "harpoly.ini";
        request.history = &rig.history;
        ASSERT_EQ(makeListFile(request, rig.list, rig.prompter, [] {}), ListFileResult::Written);
        // This checks that the page was created or changed, so the comparison after the undo is
        // meaningful.
        ASSERT_NE(folderState(rig.dir.path()), before);

        ASSERT_EQ(rig.undo(), UndoResult::Undone);
        EXPECT_EQ(folderState(rig.dir.path()), before);
        EXPECT_EQ(rig.undoPrompter.asked.at(0).detail,
                  pageWasThere ? "index.html -> 前の内容\n" : "index.html -> 削除\n");
    }
}

} // namespace
} // namespace harpoly

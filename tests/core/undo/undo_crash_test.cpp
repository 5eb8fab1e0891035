// An undo killed at each of its steps leaves every file once and whole, and
// the next start finishes it. A rename killed in the middle of its walk
// leaves a record from which every file it renamed is given back.
#include "undo_fixture.h"

#include "core/batch/batch_renames.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace harpoly {
namespace {

using namespace harpoly::testing;

// Runs `work` in a child process; true when it died by SIGKILL.
bool killedInChild(UndoRig& rig, const std::function<void()>& work) {
    rig.history.waitForFlush(); // no thread of ours runs across the fork
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

// Runs the undo in a child process that kills itself the `nth` time it
// reaches `step`; true when it died so.
bool undoKilledAt(UndoRig& rig, UndoStep step, int nth) {
    return killedInChild(rig, [&] {
        int seen = 0;
        UndoPorts ports = rig.undoPorts();
        ports.reached = [&](UndoStep s) {
            if (s == step && ++seen == nth) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        (void)undoLastBatch(ports);
    });
}

std::multiset<std::string> contents(const FolderState& state) {
    std::multiset<std::string> all;
    for (const auto& [name, file] : state) {
        all.insert(file.content);
    }
    return all;
}

TEST(UndoCrash, AKilledUndoIsFinishedAtTheNextStart) {
    struct Case {
        const char* when;
        UndoStep step;
        int nth;
    };
    const Case cases[] = {
        {"after the record", UndoStep::RecordBegun, 1},
        {"after the first file", UndoStep::FileUndone, 1},
        {"mid-walk", UndoStep::FileUndone, 2},
        {"after the last file", UndoStep::FileUndone, 3},
        {"before the record's end", UndoStep::BeforeRecordEnd, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        UndoRig rig;
        rig.listFiles({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
        const FolderState before = folderState(rig.dir.path());
        ASSERT_TRUE(renameNumbered(rig.batchPorts(), rig.dir.path(), "リネーム1", "n", 1));

        ASSERT_TRUE(undoKilledAt(rig, c.step, c.nth));
        const FolderState broken = folderState(rig.dir.path());
        EXPECT_EQ(broken.size(), 3u);
        EXPECT_EQ(contents(broken), contents(before));

        // The next start.
        UndoHistory restarted(rig.history.folder());
        EXPECT_EQ(finishInterruptedUndos(restarted, moveFileNoReplace), 1);
        EXPECT_EQ(folderState(rig.dir.path()), before);
        EXPECT_EQ(finishInterruptedUndos(restarted, moveFileNoReplace), 0);
        EXPECT_EQ(rig.undo(), UndoResult::NothingToUndo);
    }
}

// Kills the process at the `nth` step of the walk (0: as the walk begins).
class KillingBusy : public BusyIndicator {
public:
    explicit KillingBusy(int nth) : nth_(nth) {}
    void begin(int) override { killAt(0); }
    void step() override { killAt(++steps_); }
    void end() override {}

private:
    void killAt(int step) const {
        if (step == nth_) {
            ::kill(::getpid(), SIGKILL);
        }
    }
    int nth_;
    int steps_ = 0;
};

// Renames every listed file to n1, n2... in a child process killed at the
// `nth` step of the walk; true when it died so.
bool renameKilledAt(UndoRig& rig, int nth) {
    return killedInChild(rig, [&] {
        KillingBusy busy(nth);
        BatchPorts ports{rig.list, rig.prompter, busy, moveFileNoReplace, utf8CodePage()};
        ports.history = &rig.history;
        (void)renameNumbered(ports, rig.dir.path(), "リネーム1", "n", 1);
    });
}

TEST(UndoCrash, ARenameKilledMidWalkIsUndoneByItsRecord) {
    struct Case {
        const char* when;
        int nth;                      // the step of the walk it is killed at
        std::set<std::string> killed; // the names it leaves
        const char* detail;           // the undo's question; null: nothing to undo
    };
    const Case cases[] = {
        {"before the first file", 0, {"a.txt", "b.txt", "c.txt"}, nullptr},
        {"after the first file", 1, {"n1.txt", "b.txt", "c.txt"}, "n1.txt -> a.txt\n"},
        {"mid-walk", 2, {"n1.txt", "n2.txt", "c.txt"}, "n2.txt -> b.txt\nn1.txt -> a.txt\n"},
        {"after the last file",
         3,
         {"n1.txt", "n2.txt", "n3.txt"},
         "n3.txt -> c.txt\nn2.txt -> b.txt\nn1.txt -> a.txt\n"},
    };
    for (const Case& c : cases) {
        // Undone by the names alone in the same run, or after a start that
        // closed the record with the files' identities.
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(std::string(c.when) + (restart ? ", after a restart" : ""));
            UndoRig rig;
            rig.listFiles({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
            const FolderState before = folderState(rig.dir.path());
            ASSERT_TRUE(renameKilledAt(rig, c.nth));
            EXPECT_EQ(namesIn(rig.dir.path()), c.killed);

            if (restart) {
                UndoHistory restarted(rig.history.folder());
                EXPECT_EQ(finishInterruptedUndos(restarted, moveFileNoReplace), 0);
                const auto paths = restarted.recordPaths();
                // A record of no change is removed; the others are closed,
                // every rename proven.
                ASSERT_EQ(paths.size(), c.detail ? 1u : 0u);
                if (c.detail) {
                    const BatchRecord rec = restarted.read(paths[0]);
                    EXPECT_TRUE(rec.ended);
                    EXPECT_EQ(rec.damaged, 0);
                    EXPECT_TRUE(std::all_of(rec.changes.begin(), rec.changes.end(),
                                            [](const BatchChange& ch) { return ch.proven; }));
                }
            }
            if (!c.detail) {
                EXPECT_EQ(rig.undo(), UndoResult::NothingToUndo);
                EXPECT_EQ(folderState(rig.dir.path()), before);
                continue;
            }
            ASSERT_EQ(rig.undo(), UndoResult::Undone);
            ASSERT_EQ(rig.undoPrompter.asked.size(), 1u);
            EXPECT_EQ(rig.undoPrompter.asked[0].detail, c.detail);
            EXPECT_EQ(folderState(rig.dir.path()), before);
            EXPECT_TRUE(rig.undoPrompter.noticed.empty());
            EXPECT_EQ(rig.undo(), UndoResult::NothingToUndo);
        }
    }
}

TEST(UndoCrash, ARenameKilledMidWalkIsUndoneWithoutReplacingAnything) {
    UndoRig rig;
    rig.listFiles({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
    const FolderState before = folderState(rig.dir.path());
    ASSERT_TRUE(renameKilledAt(rig, 2));
    writeFile(rig.dir / "a.txt", "a new file under the old name");

    ASSERT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(readFile(rig.dir / "a.txt"), "a new file under the old name");
    EXPECT_EQ(folderState(rig.dir.path()).at("n1.txt"), before.at("a.txt"));
    EXPECT_EQ(folderState(rig.dir.path()).at("b.txt"), before.at("b.txt"));
    EXPECT_EQ(namesIn(rig.dir.path()),
              (std::set<std::string>{"a.txt", "b.txt", "c.txt", "n1.txt"}));
    ASSERT_EQ(rig.undoPrompter.noticed.size(), 1u);
    EXPECT_EQ(rig.undoPrompter.noticed[0].text, "次のファイルは元に戻せませんでした。\nn1.txt");
}

TEST(UndoCrash, AFileChangedAfterTheRestartThatClosedItsRecordIsLeft) {
    UndoRig rig;
    rig.listFiles({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
    ASSERT_TRUE(renameKilledAt(rig, 2));
    UndoHistory restarted(rig.history.folder());
    (void)finishInterruptedUndos(restarted, moveFileNoReplace);
    writeFile(rig.dir / "n2.txt", "edited");

    ASSERT_EQ(rig.undo(), UndoResult::Undone);
    EXPECT_EQ(namesIn(rig.dir.path()), (std::set<std::string>{"a.txt", "n2.txt", "c.txt"}));
    ASSERT_EQ(rig.undoPrompter.noticed.size(), 1u);
    EXPECT_EQ(rig.undoPrompter.noticed[0].text,
              "次のファイルは処理の後で変更されていたため元に戻しませんでした。\nn2.txt");
}

} // namespace
} // namespace harpoly

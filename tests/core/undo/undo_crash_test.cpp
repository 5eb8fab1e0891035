// An undo killed at each of its steps leaves every file once and whole, and
// the next start finishes it.
#include "undo_fixture.h"

#include "core/batch/batch_renames.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace harpoly {
namespace {

using namespace harpoly::testing;

// Runs the undo in a child process that kills itself the `nth` time it
// reaches `step`; true when it died so.
bool undoKilledAt(UndoRig& rig, UndoStep step, int nth) {
    rig.history.waitForFlush(); // no thread of ours runs across the fork
    const pid_t pid = ::fork();
    if (pid == 0) {
        int seen = 0;
        UndoPorts ports = rig.undoPorts();
        ports.reached = [&](UndoStep s) {
            if (s == step && ++seen == nth) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        (void)undoLastBatch(ports);
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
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

} // namespace
} // namespace harpoly

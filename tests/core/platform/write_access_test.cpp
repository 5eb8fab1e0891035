/*
 * Tests the write-permission checks and the two replacing writers. mayWriteAsItStands and
 * isFolderWritable are run against modes, the immutable and append-only flags set through
 * FileFlags, and missing paths; running as root changes one expected answer. writeWholeFile and
 * overwriteFile then meet things they must refuse, such as read-only or flagged files, folders,
 * FIFOs and dangling or read-only links. There they must throw FCreate and leave the path, a
 * link's target and the folder's entry count unchanged. On what they may replace, a link's target
 * must receive the content while the link stays a link.
 */
#include "core/platform/write_access.h"

#include "core/errors.h"
#include "core/platform/whole_file.h"
#include "platform/protected_file.h"
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

namespace {

namespace fs = std::filesystem;
using test::FileFlags;
using test::ScratchFolder;

// Returns the kind of the Error the action throws, or "no error" when it returns normally.
std::string kindOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.kind();
    }
    return "no error";
}

// What stands at a path, told apart enough to see that a refused write left
// it as it was.
std::string describe(const std::string& path) {
    // lstat describes a link itself rather than its target, so a link replaced by a file shows up
    // as a change.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "nothing";
    }
    if (S_ISLNK(st.st_mode)) {
        return "link to " + fs::read_symlink(path).string();
    }
    if (S_ISDIR(st.st_mode)) {
        return "folder";
    }
    if (S_ISFIFO(st.st_mode)) {
        return "fifo";
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The mode is masked to permission and special bits and printed in decimal, together with the
    // content, so a change to either changes the string; for example 0444 with "old" gives "file
    // 292 old".
    return "file " + std::to_string(st.st_mode & 07777) + " " + bytes;
}

// Counts every entry, so a temporary left beside the target raises the count after a refused
// write.
std::size_t entriesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

// With an effective user id of 0, permission bits do not stop this process from writing, which
// changes one expected answer below.
const bool kRoot = ::geteuid() == 0;

} // namespace

// 0200 counts as writable, so readability plays no part; 0555 does not, since the execute bits
// give no write.
TEST(WriteAccess, TheModeForThisUserDecides) {
    ScratchFolder dir;
    const struct {
        mode_t mode;
        bool writable;
    } cases[] = {
        {0644, true},
        {0600, true},
        {0200, true},
        {0444, false},
        {0400, false},
        {0000, false},
        {0555, false},
        // Only the group may write: not the owner; root, whom the system
        // lets write anything, holds back only where no one may write.
        {0464, kRoot},
    };
    for (const auto& c : cases) {
        dir.write("f", "x");
        ::chmod((dir.path() + "f").c_str(), c.mode);
        EXPECT_EQ(mayWriteAsItStands(dir.path() + "f"), c.writable) << std::oct << c.mode;
    }
    // A path with nothing at it is not writable as it stands.
    EXPECT_FALSE(mayWriteAsItStands(dir.path() + "missing"));
}

TEST(WriteAccess, ImmutableAndAppendOnlyFilesMayNotBeWritten) {
    for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
        ScratchFolder dir;
        dir.write("f", "x");
        FileFlags flags;
        // Setting these flags can fail where the file system or the process's privileges do not
        // allow it, and the test is then skipped.
        if (!flags.set(dir.path() + "f", flag)) {
            GTEST_SKIP() << "file flags cannot be set here";
        }
        EXPECT_FALSE(mayWriteAsItStands(dir.path() + "f")) << flag;
    }
}

TEST(WriteAccess, AFolderIsWritableWhenItsModeAndFlagsLetThisUserWrite) {
    ScratchFolder dir;
    dir.write("file", "x");
    const std::string open = dir.path() + "open/";
    const std::string closed = dir.path() + "closed/";
    ::mkdir(open.c_str(), 0755);
    ::mkdir(closed.c_str(), 0555);
    EXPECT_TRUE(isFolderWritable(open));
    EXPECT_FALSE(isFolderWritable(closed));
    EXPECT_FALSE(isFolderWritable(dir.path() + "missing/"));
    // A regular file is no folder, so the answer is false even though the file may be written.
    EXPECT_FALSE(isFolderWritable(dir.path() + "file"));
    FileFlags flags;
    // The immutable flag must outweigh the 0755 mode; this is checked only where the flag can be
    // set.
    if (flags.set(open, FS_IMMUTABLE_FL)) {
        EXPECT_FALSE(isFolderWritable(open));
    }
}

// Both ways of replacing a file (through a temporary and a rename, and in
// place) refuse what may not be replaced as it stands, and leave it exactly
// as it was, with nothing beside it.
TEST(WriteAccess, AReplacingWriteLeavesWhatItMayNotReplaceAsItWas) {
    const struct {
        const char* name;
        std::function<void(const ScratchFolder&, const std::string&)> make;
        int flags;
    } cases[] = {
        {"read-only file",
         [](auto& d, auto& p) {
             d.write("t", "old");
             ::chmod(p.c_str(), 0444);
         },
         0},
        {"owner read-only",
         [](auto& d, auto& p) {
             d.write("t", "old");
             ::chmod(p.c_str(), 0400);
         },
         0},
        {"immutable file", [](auto& d, auto&) { d.write("t", "old"); }, FS_IMMUTABLE_FL},
        {"append-only file", [](auto& d, auto&) { d.write("t", "old"); }, FS_APPEND_FL},
        {"folder", [](auto&, auto& p) { ::mkdir(p.c_str(), 0700); }, 0},
        {"fifo", [](auto&, auto& p) { ::mkfifo(p.c_str(), 0600); }, 0},
        {"dangling link", [](auto& d, auto& p) { fs::create_symlink(d.path() + "gone", p); }, 0},
        {"link to a read-only file",
         [](auto& d, auto& p) {
             d.write("real", "old");
             ::chmod((d.path() + "real").c_str(), 0444);
             fs::create_symlink(d.path() + "real", p);
         },
         0},
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> write;
    } writers[] = {
        {"writeWholeFile", [](const std::string& p) { writeWholeFile(p, "new"); }},
        {"overwriteFile", [](const std::string& p) { overwriteFile(p, std::string_view("new")); }},
    };
    for (const auto& c : cases) {
        for (const auto& w : writers) {
            ScratchFolder dir;
            const std::string path = dir.path() + "t";
            c.make(dir, path);
            FileFlags flags;
            // This skips just the one case with continue, so the remaining cases and writers still
            // run.
            if (c.flags != 0 && !flags.set(path, c.flags)) {
                continue; // no file flags here
            }
            const std::string before = describe(path);
            // Where a case makes no "real" file, this is "nothing" before and after.
            const std::string beforeReal = describe(dir.path() + "real");
            const std::size_t entries = entriesIn(dir.path());
            // A FIFO with a reader lets a writer open it; its type still stops
            // the write, and nothing waits.
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            EXPECT_EQ(kindOf([&] { w.write(path); }), kind::FCreate) << c.name << " " << w.name;
            if (reader >= 0) {
                ::close(reader);
            }
            EXPECT_EQ(describe(path), before) << c.name << " " << w.name;
            EXPECT_EQ(describe(dir.path() + "real"), beforeReal) << c.name << " " << w.name;
            // An unchanged entry count shows that the refused write left no temporary in the
            // folder.
            EXPECT_EQ(entriesIn(dir.path()), entries) << c.name << " " << w.name;
        }
    }
}

TEST(WriteAccess, AReplacingWriteReplacesWhatItMayWrite) {
    const struct {
        const char* name;
        std::function<void(const ScratchFolder&, const std::string&)> make;
        std::string linkTarget; // the file a link at the path leads to, else ""
    } cases[] = {
        {"nothing", [](auto&, auto&) {}, ""},
        {"plain file", [](auto& d, auto&) { d.write("t", "a longer old content"); }, ""},
        {"write-only file",
         [](auto& d, auto& p) {
             d.write("t", "old");
             ::chmod(p.c_str(), 0200);
         },
         ""},
        {"link to a file",
         [](auto& d, auto& p) {
             d.write("real", "old");
             fs::create_symlink(d.path() + "real", p);
         },
         "real"},
    };
    for (const auto& c : cases) {
        // Each case is written both ways: through a temporary and a rename when inPlace is false,
        // and in place when it is true.
        for (const bool inPlace : {false, true}) {
            ScratchFolder dir;
            const std::string path = dir.path() + "t";
            c.make(dir, path);
            if (inPlace) {
                overwriteFile(path, std::string_view("new"));
            } else {
                writeWholeFile(path, "new");
            }
            // For the link case the content must land in the link's target, so that file is the
            // one read back.
            const std::string holder = c.linkTarget.empty() ? "t" : c.linkTarget;
            // The write-only case has mode 0200, which the check may keep, so read permission is
            // added before reading back.
            fs::permissions(dir.path() + holder, fs::perms::owner_read, fs::perm_options::add);
            EXPECT_EQ(dir.read(holder), "new") << c.name << " " << inPlace;
            if (!c.linkTarget.empty()) {
                // The writer must write through the link instead of putting a plain file in its
                // place.
                EXPECT_TRUE(fs::is_symlink(path)) << c.name << " " << inPlace;
            }
        }
    }
}

} // namespace harpoly

/*
 * Tests the whole-file reader and the two writers on real files. readFileHead and ReadableFile are
 * checked on the cap, the shortened flag and a file that grew after opening. Refusals are checked
 * too: folders, FIFOs and missing paths give FOpen, while overwriteFile gives FCreate. The last
 * test checks that loadSettings and writeWholeFile sweep leftover save temporaries. Each test
 * works in its own ScratchFolder, and kindOf turns a thrown Error into its kind string so that
 * outcomes compare as strings.
 */
#include "core/platform/whole_file.h"

#include "core/errors.h"
#include "core/settings/settings.h"
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

namespace {

using test::ScratchFolder;

// Returns the kind of the Error the action throws, or "no error" when it returns normally;
// exceptions of other types reach the test unchanged.
std::string kindOf(const auto& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.kind();
    }
    return "no error";
}

// Skips every name starting with a dot, so "." and ".." never count; a folder that cannot be
// opened yields an empty set.
std::set<std::string> namesInFolder(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') {
                names.insert(e->d_name);
            }
        }
        ::closedir(d);
    }
    return names;
}

} // namespace

TEST(WholeFile, ReadsUpToTheCapAndTellsAShortenedRead) {
    ScratchFolder dir;
    struct Case {
        std::string content;
        std::size_t cap;
        std::string read;
        bool shortened;
    };
    // A cap equal to the size (6 of "abcdef") is not shortened, a cap of 4 reads "abcd" and is
    // shortened, and a cap of 0 on "abc" reads nothing yet counts as shortened, unlike an empty
    // file under a cap of 10.
    const Case cases[] = {
        {"", 10, "", false},         {"abc", 10, "abc", false}, {"abcdef", 6, "abcdef", false},
        {"abcdef", 4, "abcd", true}, {"abc", 0, "", true},      {"abc", kNoReadCap, "abc", false},
    };
    for (const Case& c : cases) {
        dir.write("f", c.content);
        const FileBytes bytes = readFileHead(dir.path() + "f", c.cap);
        EXPECT_EQ(bytes.view(), c.read) << c.content << " cap " << c.cap;
        EXPECT_EQ(bytes.shortened(), c.shortened) << c.content << " cap " << c.cap;
        // fileSize is the whole file's size even when the read stopped at the cap, for example 6
        // for "abcdef" at cap 4.
        EXPECT_EQ(bytes.fileSize, c.content.size());
    }
}

TEST(WholeFile, ReadsOnWhenTheFileGrewSinceItWasOpened) {
    ScratchFolder dir;
    dir.write("f", "abc");
    ReadableFile file(dir.path() + "f");
    // The rewrite truncates and refills the file already opened above, so the reader must follow
    // the 100000 bytes there now rather than the 3 seen at opening.
    dir.write("f", std::string(100000, 'x'));
    const FileBytes bytes = file.read();
    EXPECT_EQ(bytes.size, 100000u);
    EXPECT_FALSE(bytes.shortened());
}

TEST(WholeFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
    ScratchFolder dir;
    ::mkdir((dir.path() + "folder").c_str(), 0700);
    ::mkfifo((dir.path() + "fifo").c_str(), 0600);
    // "missing/below" lacks its parent folder, and the FIFO has no writer, so opening it must be
    // refused by its type instead of blocking.
    for (const char* name : {"folder", "fifo", "missing", "missing/below"}) {
        const std::string path = dir.path() + name;
        EXPECT_EQ(kindOf([&] { readFileHead(path, 10); }), kind::FOpen) << name;
    }
    // Only a missing file is no error to the whole-file reader.
    EXPECT_FALSE(readWholeFile(dir.path() + "missing"));
    EXPECT_FALSE(readWholeFile(dir.path() + "missing/below"));
    // Unlike the missing paths, which give a false result, the FIFO still throws.
    EXPECT_EQ(kindOf([&] { readWholeFile(dir.path() + "fifo"); }), kind::FOpen);
}

TEST(WholeFile, OverwriteReplacesTheContentInPlace) {
    ScratchFolder dir;
    dir.write("f", "a longer old content");
    // The new content is shorter than the old, so the check shows the file was truncated and not
    // just overwritten at its start.
    overwriteFile(dir.path() + "f", std::string_view("new"));
    EXPECT_EQ(dir.read("f"), "new");
    dir.write("plain", "x");
    // "plain" is a regular file, so nothing can be created below it.
    EXPECT_EQ(kindOf([&] { overwriteFile(dir.path() + "plain/below", std::string_view("y")); }),
              kind::FCreate);
    // A FIFO in the file's place, with no reader, is refused at once.
    ::mkfifo((dir.path() + "fifo").c_str(), 0600);
    EXPECT_EQ(kindOf([&] { overwriteFile(dir.path() + "fifo", std::string_view("y")); }),
              kind::FCreate);
}

// A save broken off between the creation of its temporary and the rename
// leaves the temporary behind; the next start (loading the settings) or the
// next save takes it away, unless a live writer still holds it.
TEST(WholeFile, TemporariesOfABrokenOffSaveGoAtTheNextStartOrSave) {
    ScratchFolder dir;
    const std::string path = dir.path() + "harpoly.ini";
    // A completed save leaves only the settings file and no temporary of its own.
    writeWholeFile(path, "[Set]\r\n");
    EXPECT_EQ(namesInFolder(dir.path()), std::set<std::string>{"harpoly.ini"});

    // Two leftover temporaries of harpoly.ini, then one belonging to another file name, which the
    // sweep must leave alone.
    dir.write("harpoly.ini.tmp-99999-0", "half a save");
    dir.write("harpoly.ini.tmp-99999-1", "");
    dir.write("other.ini.tmp-99999-0", "not ours to judge");
    const int held = ::open((dir.path() + "harpoly.ini.tmp-4242-7").c_str(),
                            O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // The exclusive flock on this temporary stands for a save still in progress, which the sweep
    // must not remove.
    ASSERT_EQ(::flock(held, LOCK_EX), 0); // a writer at work
    loadSettings(path, Settings{});
    EXPECT_EQ(
        namesInFolder(dir.path()),
        (std::set<std::string>{"harpoly.ini", "harpoly.ini.tmp-4242-7", "other.ini.tmp-99999-0"}));
    ::close(held);

    // With the lock released, the formerly held temporary counts as a leftover too, so this save
    // removes it along with the new one.
    dir.write("harpoly.ini.tmp-99999-2", "another");
    writeWholeFile(path, "[Set]\r\nW=1\r\n");
    EXPECT_EQ(namesInFolder(dir.path()),
              (std::set<std::string>{"harpoly.ini", "other.ini.tmp-99999-0"}));
    EXPECT_EQ(dir.read("harpoly.ini"), "[Set]\r\nW=1\r\n");
}

} // namespace harpoly

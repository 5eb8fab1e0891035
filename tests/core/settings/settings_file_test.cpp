/*
 * Tests how settings are seeded, loaded and saved, mostly by comparing the exact bytes on disk or
 * by reparsing them with IniFile. Each test gets the SettingsFile fixture: a scratch folder, a
 * settings path inside it, and defaults whose folders point at that folder. seedSettingsFile
 * creates a first file, loadSettings(path, defaults) reads it over the caller's values, and
 * saveSettings(path, settings, maximised) rewrites it. Failures show up as Error with kind
 * FCreate, and settingsFileMissing decides whether a place counts as empty.
 */
#include "core/settings/settings.h"

#include "core/errors.h"
#include "core/settings/ini_file.h"
#include "platform/protected_file.h"
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// Each entry gets CRLF appended, so an empty entry becomes a blank line; for example {"a", ""}
// gives "a\r\n\r\n". The expected texts use this for the blank line that ends each section.
std::string crlf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\r\n";
    }
    return text;
}

// The exact bytes seedSettingsFile writes when no prepared file is given. It holds only [Ext], and
// its Ext line lists 22 names, which is where the 22 checked below comes from.
const std::string kSeed = crlf({
    "[Ext]",
    "Ext=txt,htm,html,php,bat,ini,asx,smil,css,mpg,mpeg,wmv,asf,avi,jpg,jpeg,bmp,gif,png,rm,ram,"
    "ico",
    "Txt=txt,htm,html,php,bat,ini,asx,smil,css",
    "WM=mpg,mpeg,wmv,asf,avi",
    "Img=jpg,jpeg,bmp,ico",
    "Web=jpg,jpeg,bmp,gif,png",
    "Real=rm,ram",
});

// Both folders point at the scratch folder, so the Work= and Dir= lines a save writes name a path
// the expected text can be built from.
Settings defaultsFor(const std::string& folder) {
    Settings d;
    d.outputFolder = folder;
    d.displayFolder = folder;
    return d;
}

// Members initialise in declaration order, and path and defaults both call dir.path(), so dir must
// stay first. path appends the name directly, so dir.path() is taken to end in a slash.
class SettingsFile : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::string path = dir.path() + "harpoly.ini";
    Settings defaults = defaultsFor(dir.path());
};

} // namespace

TEST_F(SettingsFile, FirstRunThenCloseAtTheDefaultsGivesTheExampleFile) {
    seedSettingsFile(path);
    EXPECT_EQ(dir.read("harpoly.ini"), kSeed);

    const Settings loaded = loadSettings(path, defaults);
    EXPECT_EQ(loaded.filterExtensions.size(), 22u);
    EXPECT_EQ(loaded.textExtensions, (std::vector<std::string>{"txt", "htm", "html", "php", "bat",
                                                               "ini", "asx", "smil", "css"}));
    EXPECT_EQ(loaded.imageExtensions, (std::vector<std::string>{"jpg", "jpeg", "bmp", "ico"}));
    // The seed has no [Set] or [ShortCut], so only the four extension lists may differ from the
    // defaults.
    Settings expected = defaults;
    expected.filterExtensions = loaded.filterExtensions;
    expected.textExtensions = loaded.textExtensions;
    expected.mediaExtensions = loaded.mediaExtensions;
    expected.imageExtensions = loaded.imageExtensions;
    EXPECT_EQ(loaded, expected);

    // The save appends [Set] and [ShortCut] after the seed, each section followed by a blank line.
    // The leading "" is the blank line that now closes [Ext].
    saveSettings(path, loaded, false);
    const std::string& P = dir.path();
    EXPECT_EQ(dir.read("harpoly.ini"),
              kSeed + crlf({"", "[Set]", "H=500", "W=650", "T=50", "L=50", "Max=0", "Preview=0",
                            "AutoPlay=0", "FL_W=150", "Work=" + P, "Dir=" + P, "", "[ShortCut]",
                            "K1=13", "K2=8", "K3=45", ""}));
}

TEST_F(SettingsFile, ReadsHandWrittenValues) {
    const struct {
        const char* text;
        // Each case builds its expected Settings by editing a copy of the defaults, so only the
        // fields it names are meant to change.
        Settings (*expect)(Settings);
    } cases[] = {
        {"[Set]\nH=abc\nW=0x1F4\n",
         [](Settings s) {
             // "H=abc" is no number, so the height keeps its default, while hex 0x1F4 is read as
             // 500.
             s.width = 500;
             return s;
         }},
        {"[Set]\nmax=1\nH=10\nW=20\nT=30\nL=40\n",
         [](Settings s) {
             // With max=1, H and W are not applied, but T and L still are.
             s.maximised = true;
             s.top = 30;
             s.left = 40;
             return s;
         }},
        {"[Set]\nDir = /d/Photos/ \nWork=/no/slash\n",
         [](Settings s) {
             // The blanks around the value are trimmed, but no slash is added to or removed from
             // either folder.
             s.displayFolder = "/d/Photos/";
             s.outputFolder = "/no/slash";
             return s;
         }},
        {"[Ext]\nExt=jpg, png\n",
         [](Settings s) {
             // The list is split at commas and the blank before "png" is trimmed.
             s.filterExtensions = {"jpg", "png"};
             return s;
         }},
        {"[ShortCut]\nK1=8205\nK2=0x10025\nK3=-1\n",
         [](Settings s) {
             // Only the low 16 bits of a key survive: 0x10025 becomes 0x25, and -1 becomes 0xFFFF.
             s.nextKey = 8205;
             s.previousKey = 0x25;
             s.pictureModeKey = 0xFFFF;
             return s;
         }},
        {"[Set]\nPreview=2\nAutoPlay=yes\nFL_W=-5\n",
         [](Settings s) {
             // Any nonzero number counts as true, "yes" is no number so autoPlay keeps its
             // default, and a negative list width is taken as written.
             s.previewOff = true;
             s.listWidth = -5;
             return s;
         }},
    };
    // Keys the file does not set must come back as the caller's values, not as fixed ones.
    defaults.nextKey = 100; // the caller's current keys are the defaults
    for (const auto& c : cases) {
        dir.write("harpoly.ini", c.text);
        EXPECT_EQ(loadSettings(path, defaults), c.expect(defaults)) << c.text;
    }
    std::remove(path.c_str());
    EXPECT_EQ(loadSettings(path, defaults), defaults); // a missing file reads as empty
    EXPECT_FALSE(std::ifstream(path).good());          // and loading never writes
}

TEST_F(SettingsFile, AFileOfRandomBytesGivesTheDefaults) {
    // A fixed seed gives the same bytes on every run.
    std::mt19937 rng(3);
    std::string bytes(256 * 1024, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng());
    }
    dir.write("harpoly.ini", bytes);
    EXPECT_EQ(loadSettings(path, defaults), defaults);
    // A save over garbage must produce a file that loads back to exactly what was saved.
    saveSettings(path, defaults, false); // and the next save still writes a sound file
    EXPECT_EQ(loadSettings(path, defaults), defaults);
}

TEST_F(SettingsFile, SaveKeepsForeignTextAndDropsCommentsAndBlanks) {
    dir.write("harpoly.ini", "stray line\r\n[Ext]\r\n; my comment\r\n\r\nExt = jpg, png\r\n"
                             "[Set]\r\nDir = /d/Photos/\r\nExtra=kept\r\n[Mine]\r\nA=1\r\n");
    Settings s = loadSettings(path, defaults);
    EXPECT_EQ(s.displayFolder, "/d/Photos/");
    saveSettings(path, s, false);
    // The stray line before the first section, the comment and the blank are gone, and "Ext = jpg,
    // png" is rewritten without blanks around "=". The foreign Extra key and the [Mine] section
    // stay in place. Dir already exists, so only the missing [Set] keys are appended, and
    // [ShortCut] is added at the end.
    EXPECT_EQ(dir.read("harpoly.ini"),
              crlf({"[Ext]",      "Ext=jpg, png", "",           "[Set]",    "Dir=/d/Photos/",
                    "Extra=kept", "H=500",        "W=650",      "T=50",     "L=50",
                    "Max=0",      "Preview=0",    "AutoPlay=0", "FL_W=150", "Work=" + dir.path(),
                    "",           "[Mine]",       "A=1",        "",         "[ShortCut]",
                    "K1=13",      "K2=8",         "K3=45",      ""}));
}

TEST_F(SettingsFile, MaximisedSaveLeavesThePlacementAlone) {
    Settings s = defaults;
    s.height = 700;
    s.width = 900;
    s.top = 10;
    s.left = 20;
    // First save while maximised: Max leads the new section.
    saveSettings(path, s, true);
    IniFile ini(dir.read("harpoly.ini"));
    ASSERT_EQ(ini.sections().size(), 2u);
    // A maximised save writes no placement, so [Set] has no H and Max is its first line.
    EXPECT_EQ(ini.sections()[0].lines.front().text, "Max=1");
    EXPECT_FALSE(ini.hasKey("Set", "H"));

    // An unmaximised save appends H W T L after Dir and clears Max in place.
    saveSettings(path, s, false);
    // parse reuses the same IniFile object on the new text.
    ini.parse(dir.read("harpoly.ini"));
    std::vector<std::string> lines;
    const auto sections = ini.sections();
    for (const auto& l : sections[0].lines) {
        lines.push_back(l.text);
    }
    // Lines already in the file keep their places, with Max changed to 0 in place, and the
    // placement keys follow Dir.
    EXPECT_EQ(lines, (std::vector<std::string>{"Max=0", "Preview=0", "AutoPlay=0", "FL_W=150",
                                               "Work=" + dir.path(), "Dir=" + dir.path(), "H=700",
                                               "W=900", "T=10", "L=20"}));

    // A maximised close with other numbers keeps the last unmaximised ones.
    s.height = s.width = s.top = s.left = 1;
    saveSettings(path, s, true);
    const Settings back = loadSettings(path, defaults);
    EXPECT_TRUE(back.maximised);
    EXPECT_EQ(back.height, 500); // not read while maximised: the design size
    EXPECT_EQ(back.width, 650);
    // T and L are read even while maximised, and they are the 10 and 20 from the unmaximised save,
    // not the later 1s.
    EXPECT_EQ(back.top, 10);
    EXPECT_EQ(back.left, 20);
    ini.parse(dir.read("harpoly.ini"));
    // The file still holds the last unmaximised size.
    EXPECT_EQ(ini.readInteger("Set", "H", 0), 700);
    EXPECT_EQ(ini.readInteger("Set", "W", 0), 900);
}

TEST_F(SettingsFile, RoundTripsEveryValue) {
    seedSettingsFile(path);
    Settings s = loadSettings(path, defaults);
    // This covers both int32 limits, zero, non-ASCII and raw bytes in the folders, and a key of 0.
    s.height = -1;
    s.width = INT32_MAX;
    s.top = INT32_MIN;
    s.left = 0;
    s.previewOff = true;
    s.autoPlay = true;
    s.listWidth = 321;
    s.outputFolder = "/tmp/出力 folder/";
    s.displayFolder = "/tmp/\x95\x5C/";
    s.nextKey = 8205;
    s.previousKey = 16423;
    s.pictureModeKey = 0;
    saveSettings(path, s, false);
    EXPECT_EQ(loadSettings(path, defaults), s);
}

TEST_F(SettingsFile, AFolderALineCannotHoldKeepsTheOldValue) {
    dir.write("harpoly.ini", "[Set]\r\nDir=/old/\r\nWork=/old/\r\n");
    Settings s = defaults;
    // A folder holding a newline cannot fit on one line, and a leading blank would be trimmed on
    // reading, so the saved file must keep "/old/" for both.
    s.displayFolder = "/tmp/a\nb/";
    s.outputFolder = " /lead/";
    saveSettings(path, s, false);
    const Settings back = loadSettings(path, defaults);
    EXPECT_EQ(back.displayFolder, "/old/");
    EXPECT_EQ(back.outputFolder, "/old/");
}

TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileAndThrows) {
    // This passes only if the action throws Error of the given kind. No throw adds a failure, and
    // any other exception type escapes and fails the test.
    const auto expectKind = [](const char* kindName, const auto& action) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), kindName);
        }
    };
    // A path below a regular file can never be created, not even by root.
    dir.write("plain", "x");
    const std::string below = dir.path() + "plain/harpoly.ini";
    expectKind(kind::FCreate, [&] { seedSettingsFile(below); });
    expectKind(kind::FCreate, [&] { saveSettings(below, defaults, false); });
    EXPECT_EQ(dir.read("plain"), "x");

    // A write cut short (here by a file size limit, which binds root too)
    // leaves the old file whole and no temporary file behind.
    dir.write("harpoly.ini", kSeed);
    {
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process; ignoring it makes the oversized write fail with an
        // error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // 64 bytes is less than the full saved file (the seed plus two sections), so the write is
        // cut short.
        small.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &small);
        expectKind(kind::FCreate, [&] { saveSettings(path, defaults, false); });
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_EQ(dir.read("harpoly.ini"), kSeed);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 2u); // plain and harpoly.ini
}

// Something at the settings file's place that cannot serve as the user's
// settings file is never seeded over: it reads as missing at start (never a
// hang on a FIFO), and the save at close is refused with the file-creation
// error, leaving it exactly as it was. The user's own read-only or immutable
// file is read, and its save refused the same way.
TEST_F(SettingsFile, WhatMayNotBeReplacedIsReadAsMissingOrAsItIsAndNeverWritten) {
    const std::string handWritten = crlf({"[Set]", "W=777", "Dir=/photos/"});
    const struct {
        const char* name;
        std::function<void()> make;
        int flags;
        bool read; // its values are loaded
    } cases[] = {
        {"folder", [&] { ::mkdir(path.c_str(), 0700); }, 0, false},
        {"fifo", [&] { ::mkfifo(path.c_str(), 0600); }, 0, false},
        {"dangling link", [&] { fs::create_symlink(dir.path() + "gone.ini", path); }, 0, false},
        {"another user's file",
         [&] {
             dir.write("harpoly.ini", handWritten);
             // If chown fails, removing the file makes settingsFileMissing true below, which skips
             // this case.
             if (::chown(path.c_str(), 65534, 65534) != 0) {
                 fs::remove(path); // only root can give a file away
             }
         },
         0, false},
        {"read-only file",
         [&] {
             dir.write("harpoly.ini", handWritten);
             ::chmod(path.c_str(), 0444);
         },
         0, true},
        {"immutable file", [&] { dir.write("harpoly.ini", handWritten); }, FS_IMMUTABLE_FL, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(path);
        c.make();
        test::FileFlags flags;
        // A case is skipped when its object could not be made or its flag could not be set.
        if (settingsFileMissing(path) || (c.flags != 0 && !flags.set(path, c.flags))) {
            continue; // not possible for this user or on this file system
        }
        // symlink_status looks at the link itself, so a dangling link is compared as a link, not
        // through its missing target.
        const auto stateBefore = fs::symlink_status(path);
        // Bytes are kept only for the readable cases, whose content must survive the refused save
        // unchanged.
        const std::string bytes = c.read ? dir.read("harpoly.ini") : std::string{};

        const Settings loaded = loadSettings(path, defaults);
        EXPECT_EQ(loaded.width, c.read ? 777 : defaults.width) << c.name;
        EXPECT_EQ(loaded.displayFolder, c.read ? "/photos/" : defaults.displayFolder) << c.name;

        Settings changed = loaded;
        changed.width = 900;
        try {
            saveSettings(path, changed, false);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), kind::FCreate) << c.name;
        }
        // Type and permissions must match what was there before, so the save neither replaced nor
        // changed mode on what it refused.
        EXPECT_EQ(fs::symlink_status(path).type(), stateBefore.type()) << c.name;
        EXPECT_EQ(fs::symlink_status(path).permissions(), stateBefore.permissions()) << c.name;
        if (c.read) {
            EXPECT_EQ(dir.read("harpoly.ini"), bytes) << c.name;
        }
    }
}

TEST_F(SettingsFile, OnlyAnEmptyPlaceIsSeeded) {
    // A missing parent folder, and a path below a regular file, both count as missing.
    EXPECT_TRUE(settingsFileMissing(path));
    EXPECT_TRUE(settingsFileMissing(dir.path() + "missing/harpoly.ini"));
    dir.write("plain", "x");
    EXPECT_TRUE(settingsFileMissing(dir.path() + "plain/harpoly.ini"));
    fs::create_symlink(dir.path() + "gone.ini", path);
    // A dangling link is not missing, even though its target does not exist.
    EXPECT_FALSE(settingsFileMissing(path));
}

// A shared install's prepared file gives a new settings file its content, byte
// for byte; where it cannot be read the seed lines stand in. The copy is the
// user's own, writable even when the prepared file is not.
TEST_F(SettingsFile, ANewFileStartsAsACopyOfThePreparedOne) {
    ScratchFolder program;
    const std::string prepared = program.path() + "harpoly.ini";
    const std::string preparedText =
        "; prepared\r\n[Set]\r\nDir=/srv/photos/\r\n[Ext]\r\nImg=png\r\n";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string preparedPath;
        std::string seeded;
    } cases[] = {
        {"prepared file",
         [&] {
             program.write("harpoly.ini", preparedText);
             ::chmod(prepared.c_str(), 0444);
         },
         prepared, preparedText},
        {"none given", [] {}, "", kSeed},
        {"missing", [] {}, prepared, kSeed},
        {"folder", [&] { ::mkdir(prepared.c_str(), 0755); }, prepared, kSeed},
        {"fifo", [&] { ::mkfifo(prepared.c_str(), 0644); }, prepared, kSeed},
    };
    for (const auto& c : cases) {
        fs::remove_all(prepared);
        fs::remove_all(path);
        c.make();
        seedSettingsFile(path, c.preparedPath);
        EXPECT_EQ(dir.read("harpoly.ini"), c.seeded) << c.name;
        // This save must not throw even when the copy came from a 0444 prepared file, which shows
        // the new file is writable.
        saveSettings(path, loadSettings(path, defaults), false);
    }
    fs::remove_all(prepared);
    // The prepared file is made again to check that its values, not just its bytes, are what
    // loading returns.
    program.write("harpoly.ini", preparedText);
    fs::remove(path);
    seedSettingsFile(path, prepared);
    const Settings fromPrepared = loadSettings(path, defaults);
    EXPECT_EQ(fromPrepared.displayFolder, "/srv/photos/");
    EXPECT_EQ(fromPrepared.imageExtensions, std::vector<std::string>{"png"});
}

} // namespace harpoly

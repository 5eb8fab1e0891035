// The settings file as the main window meets it at start and at close: a save
// that may not replace the file is shown in a box captioned as the program
// (the window's information panel goes with it) and leaves the file as it
// was; a read-only program folder's prepared file decides the first start of
// a shared install and is never written.
#include "../core/platform/protected_file.h"
#include "core/settings/settings_location.h"
#include "ui/app/harpoly_application.h"
#include "window_rig.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harpoly;
using namespace harpoly::ui;

namespace {

namespace fs = std::filesystem;
using test::folderOf;
using test::writeFile;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What stands at a path: its type, mode and, for a regular file, its bytes.
std::string snapshot(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "nothing";
    }
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
    if (S_ISREG(st.st_mode)) {
        text += " " + readFile(path);
    } else if (S_ISLNK(st.st_mode)) {
        text += " -> " + fs::read_symlink(path).string();
    }
    return text;
}

QStringList filterEntries(const QComboBox& box) {
    QStringList entries;
    for (int i = 0; i < box.count(); ++i) {
        entries << box.itemText(i);
    }
    return entries;
}

const QString kSaveFailed = QString::fromUtf8(kAppTitle) + "|" +
                            QStringLiteral(" エラーが発生しました。 ( 不正なファイル名 )");

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aRefusedSaveIsShownInABoxAndLeavesTheFile_data();
    void aRefusedSaveIsShownInABoxAndLeavesTheFile();
    void anUnattendedCloseAsksNothing();
    void aReadOnlyProgramFoldersPreparedFileDecidesTheFirstStart();
};

void SettingsWindowTest::aRefusedSaveIsShownInABoxAndLeavesTheFile_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("read"); // its values are loaded at start
    QTest::newRow("read-only file") << "read-only" << true;
    QTest::newRow("immutable file") << "immutable" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("fifo") << "fifo" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("another user's file") << "other user" << false;
}

void SettingsWindowTest::aRefusedSaveIsShownInABoxAndLeavesTheFile() {
    QFETCH(QString, what);
    QFETCH(bool, read);
    test::WindowRig w;
    writeFile(w.display + "a.txt", "a");
    const std::string text = test::seedSettingsText() + "[Set]\r\nDir=" + w.display + "\r\n";
    const char* const path = w.settings.c_str();
    test::FileFlags flags;
    if (what == "read-only") {
        writeFile(w.settings, text);
        ::chmod(path, 0444);
    } else if (what == "immutable") {
        writeFile(w.settings, text);
        if (!flags.set(w.settings, FS_IMMUTABLE_FL)) {
            QSKIP("file flags cannot be set here");
        }
    } else if (what == "folder") {
        ::mkdir(path, 0700);
    } else if (what == "fifo") {
        ::mkfifo(path, 0600);
    } else if (what == "dangling") {
        fs::create_symlink(w.program + "gone.ini", w.settings);
    } else {
        writeFile(w.settings, text);
        if (::chown(path, 65534, 65534) != 0) {
            QSKIP("only root can give a file to another user");
        }
    }
    const std::string before = snapshot(w.settings);

    w.start();
    // Read as it is, or as a missing file: no error, no seed over it.
    QVERIFY(!w.info().contains(QStringLiteral("エラー")));
    QCOMPARE(w.mainWindow->displayFolder(), read ? w.display : w.program);
    QCOMPARE(snapshot(w.settings), before);

    w.previewOffBox->setChecked(true); // a change the save would write
    w.mainWindow->close();
    QVERIFY(!w.mainWindow->isVisible());
    QCOMPARE(w.prompter.notices, QStringList{kSaveFailed});
    QCOMPARE(snapshot(w.settings), before);
}

// A session that ends closes the window by a signal: a refused save must not
// hold the program in a box that no one answers.
void SettingsWindowTest::anUnattendedCloseAsksNothing() {
    test::WindowRig w;
    writeFile(w.settings, test::seedSettingsText());
    ::chmod(w.settings.c_str(), 0444);
    w.start();
    w.mainWindow->closeUnattended();
    QVERIFY(!w.mainWindow->isVisible());
    QVERIFY(w.prompter.notices.isEmpty());
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なファイル名 )"));
    QCOMPARE(readFile(w.settings), test::seedSettingsText());
}

void SettingsWindowTest::aReadOnlyProgramFoldersPreparedFileDecidesTheFirstStart() {
    test::WindowRig w;
    QTemporaryDir home;
    writeFile(w.display + "a.txt", "a");
    writeFile(w.display + "b.png", "b");
    const std::string prepared =
        "[Ext]\r\nExt=png,jpg\r\nTxt=txt\r\nImg=png\r\n\r\n[Set]\r\nDir=" + w.display +
        "\r\nWork=" + w.output + "\r\n";
    writeFile(w.program + "harpoly.ini", prepared);
    ::chmod(w.program.c_str(), 0555);
    const SettingsLocation location =
        locateSettings(w.program, folderOf(home) + "config", folderOf(home));
    QCOMPARE(location.file, folderOf(home) + "config/harpoly/harpoly.ini");
    QCOMPARE(location.prepared, w.program + "harpoly.ini");
    w.settings = location.file;
    w.defaultFolder = location.defaultFolder;
    w.preparedSettings = location.prepared;

    w.start();
    QCOMPARE(w.mainWindow->displayFolder(), w.display);
    QCOMPARE(w.mainWindow->outputFolder(), w.output);
    QCOMPARE(filterEntries(*w.filterBox), (QStringList{"*.*", "*.jpg", "*.png"}));
    QCOMPARE(readFile(w.settings), prepared); // the user's copy starts as the prepared one
    w.click("a.txt");
    QVERIFY(w.textPane->isVisible()); // txt is in the prepared text list

    w.mainWindow->close();
    QVERIFY(w.prompter.notices.isEmpty());
    QCOMPARE(readFile(w.program + "harpoly.ini"), prepared);
    const std::string saved = readFile(w.settings);
    QVERIFY(saved.starts_with("[Ext]\r\nExt=png,jpg\r\n"));
    QVERIFY(saved.find("FL_W=") != std::string::npos);
    ::chmod(w.program.c_str(), 0700);
}

int main(int argc, char** argv) {
    HarpolyApplication app(argc, argv);
    SettingsWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "settings_window_test.moc"

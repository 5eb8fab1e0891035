// The main window with its real folder chooser and tool tabs: the chooser
// opened by key and button, confirmed and dismissed; the batch tabs driven
// through the file list's selection; the generating tabs writing into the
// display and output folders; errors of a tab shown in the information panel.
#include "../core/generate/icon_test_files.h"
#include "core/app/ui_ports.h"
#include "core/folders/directory_outline.h"
#include "core/folders/volume_switch.h"
#include "core/platform/volumes.h"
#include "core/settings/settings.h"
#include "ui/app/harpoly_application.h"
#include "ui/common/panel_bar.h"
#include "ui/folders/folder_chooser_window.h"
#include "window_rig.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using namespace harpoly;
using namespace harpoly::ui;

namespace {

using test::folderOf;
using test::writeFile;

// Returns the device number of the file system holding `path`, following links as stat does. A
// path that cannot be stat'ed gives 0, so two unreadable paths compare equal.
dev_t deviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// Turns the byte path into a QString through QFile::decodeName, the local file-name decoding.
// Names that are not UTF-8 are then looked up by their own bytes.
bool exists(const std::string& path) {
    return QFile::exists(QFile::decodeName(QByteArray::fromStdString(path)));
}

// Encodes a solid picture of the given size as JPEG bytes in memory. The tabs read the width and
// height back from these bytes; the fill colour plays no part in any check.
std::string jpegOfSize(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes.toStdString();
}

// The main window on its own program, display and output folders, wired to
// the application as the real start-up does.
struct Window : test::WindowRig {
    // Writes the settings before start so the window opens on this rig's display folder (Dir) and
    // output folder (Work) instead of its program folder. The lines follow the seed text in a
    // [Set] section, with CRLF endings.
    Window() {
        writeFile(settings, test::seedSettingsText() + "[Set]\r\nDir=" + display +
                                "\r\nWork=" + output + "\r\n");
    }
    // Reads the names straight from the view's model, row by row, so the result is what the user
    // sees, in the list's own order.
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < fileList->model()->rowCount(); ++i) {
            names << fileList->model()->index(i, 0).data().toString();
        }
        return names;
    }
    std::string current() const { return mainWindow->currentEntryName(); }
    // Selects the rows as a user does in the list: `currentRow` by a plain
    // click, the others added by Ctrl-clicks.
    void select(int currentRow, const std::vector<int>& others = {}) {
        QItemSelectionModel* selection = fileList->selectionModel();
        auto* model = fileList->model();
        // Both calls go through the selection model, so the view's current row and the model's
        // selection match what clicks would leave. ClearAndSelect drops any earlier selection and
        // makes `currentRow` both current and selected. The later Select calls add rows without
        // moving the current one. For example, select(2, {0}) leaves row 2 current and rows 0 and
        // 2 selected.
        selection->setCurrentIndex(model->index(currentRow, 0),
                                   QItemSelectionModel::ClearAndSelect);
        for (int row : others) {
            selection->select(model->index(row, 0), QItemSelectionModel::Select);
        }
    }
    // Puts tab `name` on show and returns its page.
    QWidget* showTab(const char* name) {
        // Tabs are found by the page's object name, not by position or caption. A name with no
        // page gives nullptr, which the caller has to check.
        for (int i = 0; i < toolStrip->count(); ++i) {
            if (toolStrip->widget(i)->objectName() == QLatin1String(name)) {
                toolStrip->setCurrentIndex(i);
                return toolStrip->widget(i);
            }
        }
        return nullptr;
    }
    // Presses a tab's action button with the mouse, as a user does.
    void press(QWidget* page, const char* button) {
        // QVERIFY2 returns from this helper only, not from the test. A missing button is recorded
        // as a failure named after the button, and the calling test goes on.
        auto* action = page->findChild<QPushButton*>(QLatin1String(button));
        QVERIFY2(action != nullptr, button);
        // A real mouse click goes through event delivery, so an exception escaping the handler
        // would be caught by the application's notify() and not reach the test.
        QTest::mouseClick(action, Qt::LeftButton);
    }
    // Presses the button outside any event delivery, where the application's
    // last-resort catch in notify() does not reach: an error must be reported
    // inside the button's own handler, or it lands in the test.
    void pressDirectly(QWidget* page, const char* button) {
        auto* action = page->findChild<QPushButton*>(QLatin1String(button));
        QVERIFY2(action != nullptr, button);
        try {
            action->click();
        } catch (...) {
            QFAIL("an exception left the click handler");
        }
    }
    // Finds the chooser as a child of the main window. If there were several, findChild would
    // return just one, which is why the key test below counts them with findChildren.
    FolderChooserWindow* chooser() const { return mainWindow->findChild<FolderChooserWindow*>(); }
};

} // namespace

class MainWindowIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    // The working folder is saved before each test and put back after it, so a test that moves it
    // cannot change where the next one starts. The QVERIFY in cleanup fails the test if the saved
    // folder is gone.
    void init() { startDir_ = QDir::currentPath(); }
    void cleanup() { QVERIFY(QDir::setCurrent(startDir_)); }

    void displayChooserConfirmsFolder_data();
    void displayChooserConfirmsFolder();
    void displayChooserClosedChangesNothing_data();
    void displayChooserClosedChangesNothing();
    void outputChooserChangesOnlyOutputLine_data();
    void outputChooserChangesOnlyOutputLine();
    void chooserLeavesNoWorkingFolderOnTheVolumeItLeft();
    void renameTabRunsOverSelection_data();
    void renameTabRunsOverSelection();
    void enterInNameFieldPressesConvert();
    void progressRunsOverWholeList();
    void jpegSelectionMovesMatchingPictures();
    void jpegSelectionErrorIsShownOnce();
    void linkTabWritesPageIntoList();
    void aReadOnlyPageIsLeftAsItWasAndReported();
    void iconTabWritesIconIntoOutputFolder();
    void iconTabWriteErrorIsShownAndBusyEnds();

private:
    QString startDir_;
};

// ---------------------------------------------------------------- chooser

void MainWindowIntegrationTest::displayChooserConfirmsFolder_data() {
    // Each row opens the display-folder chooser one way: by the F7 key on the list, or by a mouse
    // click on the display-folder button.
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F7") << true;
    QTest::newRow("BI") << false;
}

void MainWindowIntegrationTest::displayChooserConfirmsFolder() {
    QFETCH(bool, byKey);
    Window w;
    // The display folder holds a0.txt and b.txt, and sub holds a.txt and b.txt. So the current
    // name b.txt exists in both folders, while a.txt exists only in sub.
    for (const char* name : {"a0.txt", "b.txt"}) {
        writeFile(w.display + name, name);
    }
    QVERIFY(QDir().mkdir(QString::fromStdString(w.display + "sub")));
    for (const char* name : {"a.txt", "b.txt"}) {
        writeFile(w.display + "sub/" + name, name);
    }
    w.start();
    // Row 1 is b.txt, after a0.txt.
    w.select(1);
    QCOMPARE(w.current(), std::string("b.txt"));

    if (byKey) {
        QTest::keyClick(w.fileList, Qt::Key_F7);
    } else {
        QTest::mouseClick(w.displayFolderButton, Qt::LeftButton);
    }
    QPointer<FolderChooserWindow> chooser = w.chooser();
    QVERIFY(chooser != nullptr);
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->windowTitle(), QStringLiteral("表示フォルダの選択"));
    // The chooser opens at the main window's position. The main window is disabled while the
    // chooser is open, leaving the chooser as the window that takes input.
    QCOMPARE(chooser->pos(), w.mainWindow->pos());
    QVERIFY(!w.mainWindow->isEnabled());
    QVERIFY(chooser->isEnabled());
    DirectoryOutline& outline = chooser->outline();
    // The outline's path has no trailing slash while the window's folders keep one, hence the
    // appended "/" in every such comparison.
    QCOMPARE(outline.fullPath(outline.selected()) + "/", w.display);
    // The main window's keys are shut off while the chooser is open.
    QTest::keyClick(chooser->findChild<QTreeView*>("CD"), Qt::Key_F8);
    // F8 would open the output chooser if it reached the main window. Finding still only one
    // chooser shows that the key did not get through.
    QCOMPARE(w.mainWindow->findChildren<FolderChooserWindow*>().size(), 1);

    // The keys go to the chooser's tree: into the sub-folder, then Return.
    auto* tree = chooser->findChild<QTreeView*>("CD");
    // QTRY_COMPARE runs the event loop until the focus reaches the tree, as the focus may move
    // only after pending events run.
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    // Right opens the selected display folder in the tree, and Down moves to its first child, sub,
    // the only folder below it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(outline.fullPath(outline.selected()) + "/", w.display + "sub/");
    // Return in the tree confirms the selected folder, as the confirm button does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    const std::string sub = w.display + "sub/";
    QCOMPARE(w.mainWindow->displayFolder(), sub);
    // The display-folder bar shows the new folder after its label. The output folder is left as it
    // was.
    QCOMPARE(w.displayFolderBar->text(0), QString::fromStdString(" 表示フォルダ = " + sub));
    QCOMPARE(w.mainWindow->outputFolder(), w.output);
    // The list is refilled from sub: a0.txt is gone and sub's own a.txt and b.txt are shown.
    QCOMPARE(w.listed(), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(w.current(), std::string("a.txt")); // b.txt is not looked for again
    QVERIFY(w.mainWindow->isEnabled());
    // The chooser is not destroyed at the moment it closes. QTRY keeps the event loop running
    // until the QPointer turns null.
    QTRY_VERIFY(chooser.isNull());
}

void MainWindowIntegrationTest::displayChooserClosedChangesNothing_data() {
    // Three ways of leaving without confirming: Esc in the tree, the B2 button, or close() on the
    // chooser window, which stands for the close box.
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("B2") << "B2";
    QTest::newRow("close box") << "close";
}

void MainWindowIntegrationTest::displayChooserClosedChangesNothing() {
    QFETCH(QString, how);
    Window w;
    QVERIFY(QDir().mkdir(QString::fromStdString(w.display + "sub")));
    writeFile(w.display + "a.txt", "a");
    writeFile(w.display + "b.txt", "b");
    w.start();
    w.select(1);
    // The folder line is kept so that the end can show it was not rewritten with the folder that
    // was selected but never confirmed.
    const QString line = w.displayFolderBar->text(0);

    QTest::keyClick(w.fileList, Qt::Key_F7);
    QPointer<FolderChooserWindow> chooser = w.chooser();
    QVERIFY(chooser != nullptr);
    auto* tree = chooser->findChild<QTreeView*>("CD");
    QTest::keyClick(tree, Qt::Key_Right);
    QTest::keyClick(tree, Qt::Key_Down); // a different folder is selected, not confirmed
    if (how == "Esc") {
        QTest::keyClick(tree, Qt::Key_Escape);
    } else if (how == "B2") {
        QTest::mouseClick(chooser->findChild<QPushButton*>("B2"), Qt::LeftButton);
    } else {
        chooser->close();
    }
    QVERIFY(w.mainWindow->isEnabled());
    // Right after closing, the chooser may still exist hidden or may already be gone. Either state
    // passes here, and QTRY then waits for its deletion.
    QVERIFY(!chooser || !chooser->isVisible());
    QTRY_VERIFY(chooser.isNull());
    QCOMPARE(w.mainWindow->displayFolder(), w.display);
    QCOMPARE(w.displayFolderBar->text(0), line);
    QCOMPARE(w.listed(), (QStringList{"a.txt", "b.txt"}));
    // The current row and the selected row survive, since the list was not refilled.
    QCOMPARE(w.current(), std::string("b.txt"));
    QVERIFY(w.mainWindow->fileList().isSelected(1));
}

void MainWindowIntegrationTest::outputChooserChangesOnlyOutputLine_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F8") << true;
    QTest::newRow("BO") << false;
}

void MainWindowIntegrationTest::outputChooserChangesOnlyOutputLine() {
    QFETCH(bool, byKey);
    Window w;
    // The chooser walks into the subfolder out of the output folder. The display folder holds
    // three files; row 2 is current and rows 0 and 2 are selected.
    QVERIFY(QDir().mkdir(QString::fromStdString(w.output + "out")));
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        writeFile(w.display + name, name);
    }
    w.start();
    w.select(2, {0});
    const QString displayLine = w.displayFolderBar->text(0);

    if (byKey) {
        QTest::keyClick(w.fileList, Qt::Key_F8);
    } else {
        QTest::mouseClick(w.outputFolderButton, Qt::LeftButton);
    }
    QPointer<FolderChooserWindow> chooser = w.chooser();
    QVERIFY(chooser != nullptr);
    QCOMPARE(chooser->windowTitle(), QStringLiteral("出力フォルダの選択"));
    QVERIFY(!w.mainWindow->isEnabled());
    QCOMPARE(chooser->outline().fullPath(chooser->outline().selected()) + "/", w.output);
    auto* tree = chooser->findChild<QTreeView*>("CD");
    QTest::keyClick(tree, Qt::Key_Right);
    QTest::keyClick(tree, Qt::Key_Down);
    // B1 confirms the folder selected in the chooser.
    QTest::mouseClick(chooser->findChild<QPushButton*>("B1"), Qt::LeftButton);

    QCOMPARE(w.mainWindow->outputFolder(), w.output + "out/");
    QCOMPARE(w.outputFolderBar->text(0),
             QString::fromStdString(" 出力フォルダ = " + w.output + "out/"));
    QCOMPARE(w.mainWindow->displayFolder(), w.display);
    QCOMPARE(w.displayFolderBar->text(0), displayLine);
    // Changing only the output folder leaves the list, its current item c.txt and its selection of
    // rows 0 and 2 untouched.
    QCOMPARE(w.listed(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    QCOMPARE(w.current(), std::string("c.txt"));
    auto& list = w.mainWindow->fileList();
    QVERIFY(list.isSelected(0) && !list.isSelected(1) && list.isSelected(2));
    QVERIFY(w.mainWindow->isEnabled());
}

// ---------------------------------------------------------------- batch tabs

// Walking from a folder on one volume (a USB stick; here /dev/shm) to one on
// another leaves the process's working folder on neither: the stick can be
// unmounted while the program runs.
void MainWindowIntegrationTest::chooserLeavesNoWorkingFolderOnTheVolumeItLeft() {
    // A folder under /dev/shm normally lies on a memory file system, a device of its own. The test
    // is skipped when it is not, or when the folder cannot be made.
    QTemporaryDir stickDir(QStringLiteral("/dev/shm/harpoly-XXXXXX"));
    Window w;
    // deviceOf gives 0 on failure, so two unreadable paths also compare equal, and the test is
    // skipped then too.
    if (!stickDir.isValid() || deviceOf(folderOf(stickDir)) == deviceOf(w.display)) {
        QSKIP("needs two folders on file systems of their own");
    }
    const std::string stick = folderOf(stickDir);
    // Rewrites the settings that the rig seeded, so that the window starts in the stick folder and
    // keeps the rig's output folder.
    writeFile(w.settings,
              test::seedSettingsText() + "[Set]\r\nDir=" + stick + "\r\nWork=" + w.output + "\r\n");
    // /proc/self/cwd links to this process's working folder, and stat follows the link to that
    // folder's device. The value is taken before start so the end can check that the working
    // folder came back to this device.
    const dev_t workingDevice = deviceOf("/proc/self/cwd");
    w.start();
    QCOMPARE(w.mainWindow->displayFolder(), stick);

    QTest::keyClick(w.fileList, Qt::Key_F7);
    QPointer<FolderChooserWindow> chooser = w.chooser();
    QVERIFY(chooser != nullptr);
    DirectoryOutline& outline = chooser->outline();
    QCOMPARE(outline.fullPath(outline.selected()) + "/", stick);
    // While the chooser shows the stick folder, the working folder must not be on the stick's
    // device.
    QVERIFY(deviceOf("/proc/self/cwd") != deviceOf(stick));

    // The walk uses the outline's own calls instead of keys. It picks the volume that holds the
    // display folder, then goes down the path components below that volume's root.
    outline.setVolume(volumeOf(w.display, outline.volumes()));
    walkToFolder(outline, componentsBelow(w.display, outline.volume()));
    QCOMPARE(outline.fullPath(outline.selected()) + "/", w.display);
    // B1 confirms the folder the walk reached.
    QTest::mouseClick(chooser->findChild<QPushButton*>("B1"), Qt::LeftButton);

    QCOMPARE(w.mainWindow->displayFolder(), w.display);
    QVERIFY(deviceOf("/proc/self/cwd") != deviceOf(stick));
    QCOMPARE(deviceOf("/proc/self/cwd"), workingDevice); // where the test put it
}

void MainWindowIntegrationTest::renameTabRunsOverSelection_data() {
    QTest::addColumn<bool>("selectSome");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::addColumn<QString>("currentAfter");
    QTest::addColumn<QStringList>("notices");

    // With b.txt and c.JPG selected and the name 旅 numbered from 1, OK renames the selection in
    // list order. b.txt becomes 旅1.txt and c.JPG becomes 旅2.jpg, its extension in lower case. The
    // current item follows c.JPG to its new name.
    QTest::newRow("OK") << true << true << QStringList{"a.txt", "旅1.txt", "旅2.jpg"} << "旅2.jpg"
                        << QStringList{};
    // Cancel keeps every name. With nothing selected the tab stops with a notice, asks nothing,
    // and leaves the first entry current.
    QTest::newRow("Cancel") << true << false << QStringList{"a.txt", "b.txt", "c.JPG"} << "c.JPG"
                            << QStringList{};
    QTest::newRow("nothing selected")
        << false << true << QStringList{"a.txt", "b.txt", "c.JPG"} << "a.txt"
        << QStringList{"処理中止|ファイルが選択されていません。"};
}

void MainWindowIntegrationTest::renameTabRunsOverSelection() {
    QFETCH(bool, selectSome);
    QFETCH(bool, answer);
    QFETCH(QStringList, listedAfter);
    QFETCH(QString, currentAfter);
    QFETCH(QStringList, notices);
    Window w;
    for (const char* name : {"a.txt", "b.txt", "c.JPG"}) {
        writeFile(w.display + name, name);
    }
    w.start();
    if (selectSome) {
        // Row 2, c.JPG, is current, and b.txt is added to the selection.
        w.select(2, {1});
    }
    QWidget* page = w.showTab("TS1");
    QVERIFY(page != nullptr);
    page->findChild<QLineEdit*>("E1")->setText(QStringLiteral("旅"));
    auto* startNumberEdit = page->findChild<QLineEdit*>("E2");
    startNumberEdit->setText(QStringLiteral("1"));
    // The stub prompter answers each question with this value. It records questions and notices as
    // "caption|text".
    w.prompter.answer = answer;

    w.press(page, "BEnt1");

    QCOMPARE(w.prompter.notices, notices);
    // One question is asked when something is selected, and none when the tab stops for lack of a
    // selection.
    QCOMPARE(w.prompter.asked.size(), selectSome ? 1 : 0);
    QCOMPARE(w.listed(), listedAfter);
    QCOMPARE(QString::fromStdString(w.current()), currentAfter);
    QCOMPARE(w.fileList->currentIndex().row(), listedAfter.indexOf(currentAfter));
    // The start-number field is emptied after the press in all three rows, the stopped one
    // included.
    QVERIFY(startNumberEdit->text().isEmpty());
    // Each name the list shows must also exist on disk, so the renames really happened in the
    // folder.
    for (const QString& name : listedAfter) {
        QVERIFY2(exists(w.display + name.toStdString()), qPrintable(name));
    }
    // Afterwards the busy indicator is hidden and no override cursor is left set, on the cancel
    // and stop paths as well.
    QVERIFY(!w.progressBar->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void MainWindowIntegrationTest::enterInNameFieldPressesConvert() {
    Window w;
    writeFile(w.display + "a.txt", "a");
    w.start();
    w.select(0);
    QWidget* page = w.showTab("TS1");
    auto* newNameEdit = page->findChild<QLineEdit*>("E1");
    // The keys go to the field itself, so the Return is handled by the field and not by the list.
    newNameEdit->setFocus();
    QTest::keyClicks(newNameEdit, "new");
    QTest::keyClick(newNameEdit, Qt::Key_Return);
    // Return in the name field presses the convert button: the question is asked once with the
    // typed name and its first number, and then a.txt becomes new1.txt.
    QCOMPARE(w.prompter.asked, QStringList{"リネーム1|選択ファイルをnew1等に変更しますか?"});
    QCOMPARE(w.listed(), QStringList{"new1.txt"});
}

void MainWindowIntegrationTest::progressRunsOverWholeList() {
    Window w;
    for (int i = 0; i < 120; ++i) {
        // The width of 3 with '0' fill gives f000.txt to f119.txt. The names then sort in number
        // order and row n holds fn: row 5 is f005.txt.
        writeFile(w.display + QString("f%1.txt").arg(i, 3, 10, QChar('0')).toStdString(), "x");
    }
    w.start();
    QCOMPARE(w.fileList->model()->rowCount(), 120);
    // Rows 5, 50 and 100 are selected, with row 5 current. Only these are to change extension.
    w.select(5, {50, 100});
    QWidget* page = w.showTab("TS2");
    page->findChild<QLineEdit*>("EExt")->setText(QStringLiteral("dat"));
    // Each value the bar takes during the walk, with its range at that time.
    QStringList steps;
    QProgressBar* bar = w.progressBar;
    // The lambda reads the range at each change, so a range set after the first value would show
    // in the record.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&steps, bar](int value) {
        steps << QString("%1/%2..%3").arg(value).arg(bar->minimum()).arg(bar->maximum());
    });

    w.press(page, "BEnt2");

    // One step for every entry, selected or not, on a bar running 0 to 120.
    QCOMPARE(steps.size(), 121);
    QCOMPARE(steps.first(), QStringLiteral("0/0..120"));
    QCOMPARE(steps.last(), QStringLiteral("120/0..120"));
    // f005 is renamed and stays current. f100 is renamed while its unselected neighbour f101 keeps
    // .txt.
    QCOMPARE(w.current(), std::string("f005.dat"));
    QVERIFY(exists(w.display + "f100.dat") && exists(w.display + "f101.txt"));
}

void MainWindowIntegrationTest::jpegSelectionMovesMatchingPictures() {
    Window w;
    writeFile(w.display + "a.txt", "a");
    // 40×30 and 64×64 meet a width of at least 20; 8×30 does not. The list order is a.txt,
    // big.jpg, big2.JPEG, small.jpg, since '.' sorts before '2'.
    writeFile(w.display + "big.jpg", jpegOfSize(40, 30));
    writeFile(w.display + "big2.JPEG", jpegOfSize(64, 64));
    writeFile(w.display + "small.jpg", jpegOfSize(8, 30));
    w.start();
    w.select(3); // small.jpg stays and stays current
    QWidget* page = w.showTab("TS5");
    page->findChild<QLineEdit*>("EW")->setText(QStringLiteral("20")); // width at least 20
    page->findChild<QLineEdit*>("EH")->setText(QStringLiteral("0"));  // and height at least 0

    w.press(page, "BEnt5");

    QCOMPARE(w.prompter.asked, QStringList{"JPG選別1|出力フォルダに対象ファイルを移動しますか?"});
    // Only small.jpg is selected, yet the two larger pictures move. So this tab picks pictures by
    // their size across the listed files, not by the selection.
    QCOMPARE(w.listed(), (QStringList{"a.txt", "small.jpg"}));
    QCOMPARE(w.current(), std::string("small.jpg"));
    QVERIFY(exists(w.output + "big.jpg") && exists(w.output + "big2.JPEG"));
    QVERIFY(!exists(w.display + "big.jpg"));
    // The information line now describes the current file, small.jpg: 8 by 30, and under 1000
    // bytes, so 0KB.
    QCOMPARE(w.info(), QStringLiteral(" 幅 8  高さ 30  サイズ 0KB"));
}

void MainWindowIntegrationTest::jpegSelectionErrorIsShownOnce() {
    Window w;
    writeFile(w.display + "a.txt", "a");
    // b.jpg is a valid picture and c.jpg is text under a .jpg name.
    writeFile(w.display + "b.jpg", jpegOfSize(40, 30));
    writeFile(w.display + "c.jpg", "this is no picture");
    w.start();
    // a.txt is current and nothing is selected; the tab still runs over the pictures in the list.
    QCOMPARE(w.current(), std::string("a.txt"));
    QWidget* page = w.showTab("TS6");

    // Pressed directly, so that an exception leaving the handler fails the test and does not reach
    // the application's notify().
    w.pressDirectly(page, "BEnt6");

    const QString failed = QStringLiteral(" エラーが発生しました。 ( 不正なJPEG )");
    QCOMPARE(w.info(), failed);
    // The tab reports its own error; nothing escapes to the application's
    // handler to be reported a second time.
    QVERIFY(w.reported.isEmpty());
    // The picture before the bad one has moved; the list shows it gone and
    // the busy indicator is back to idle.
    QVERIFY(exists(w.output + "b.jpg"));
    // c.jpg stays in the folder, and the list is refilled without b.jpg.
    QCOMPARE(w.listed(), (QStringList{"a.txt", "c.jpg"}));
    QVERIFY(!w.progressBar->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// ---------------------------------------------------------------- generating tabs

// The user made the page read-only: answering OK to the overwrite question
// does not replace it.
void MainWindowIntegrationTest::aReadOnlyPageIsLeftAsItWasAndReported() {
    Window w;
    writeFile(w.display + "c.txt", "c");
    const std::string page = w.display + "index.html";
    writeFile(page, "<p>my own page</p>\r\n");
    ::chmod(page.c_str(), 0444);
    w.start();
    QWidget* tab = w.showTab("TS3");
    // RG3 at index 0, with E3 left as the tab has it, gives index.html as the file name in the
    // question. The page written would therefore replace this file.
    tab->findChild<QComboBox*>("RG3")->setCurrentIndex(0);

    w.pressDirectly(tab, "BEnt3");

    // Both questions are asked: creating the page, then overwriting because index.html exists. So
    // the answer to the first question let the tab go on.
    QCOMPARE(w.prompter.asked,
             (QStringList{"リンク作成|リンク(html)を作成ますか? (ファイル名:index.html)",
                          "上書き確認|同一名ファイルが存在しますが上書きしますか"}));
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なファイル名 )"));
    // The bytes are read back in binary mode, so the CRLF ending is compared as written.
    std::ifstream in(page, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
             std::string("<p>my own page</p>\r\n"));
    struct stat st {};
    QCOMPARE(::stat(page.c_str(), &st), 0);
    // Masking with 07777 keeps the permission bits and drops the file-type bits of st_mode.
    QCOMPARE(st.st_mode & 07777, 0444u);
}

void MainWindowIntegrationTest::linkTabWritesPageIntoList() {
    Window w;
    writeFile(w.display + "b.jpg", jpegOfSize(8, 8));
    writeFile(w.display + "c.txt", "c");
    w.start();
    w.select(1);
    QWidget* page = w.showTab("TS3");
    // E3 holds the base name; the tab adds .html, as the question shows.
    page->findChild<QLineEdit*>("E3")->setText(QStringLiteral("links"));
    page->findChild<QComboBox*>("RG3")->setCurrentIndex(0);

    w.press(page, "BEnt3");

    QCOMPARE(w.prompter.asked,
             QStringList{"リンク作成|リンク(html)を作成ますか? (ファイル名:links.html)"});
    QVERIFY(exists(w.display + "links.html"));
    // links.html is written into the display folder, so the list is refilled and shows it after
    // c.txt. The current item stays c.txt.
    QCOMPARE(w.listed(), (QStringList{"b.jpg", "c.txt", "links.html"}));
    QCOMPARE(w.current(), std::string("c.txt"));

    // A page that cannot be created is reported in the information panel.
    page->findChild<QLineEdit*>("E3")->setText(QStringLiteral("missing/links"));
    w.pressDirectly(page, "BEnt3");
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なファイル名 )"));
    // The rig records the kind EFCreateError once, and the list is not refilled.
    QCOMPARE(w.reported, QStringList{"EFCreateError"});
    QCOMPARE(w.listed(), (QStringList{"b.jpg", "c.txt", "links.html"}));
}

void MainWindowIntegrationTest::iconTabWritesIconIntoOutputFolder() {
    Window w;
    using namespace harpoly::icon_test;
    // icoFile and solidImage come from the icon test helpers and build the bytes of an .ico file
    // in memory, written here as app.ico.
    const Bytes ico = icoFile({solidImage(32, 4, 9)});
    writeFile(w.display + "app.ico", std::string(ico.begin(), ico.end()));
    writeFile(w.display + "b.txt", "b");
    w.start();
    w.select(1, {0}); // only the current item counts
    // select(0) uses ClearAndSelect, so only app.ico stays selected, and it is current.
    w.select(0);
    QWidget* page = w.showTab("TS4");
    page->findChild<QComboBox*>("RG4")->setCurrentIndex(0);

    w.press(page, "BEnt4");

    QCOMPARE(w.prompter.asked,
             QStringList{"アイコン抽出|app.icoのアイコンを出力フォルダへ抽出しますか?"});
    QCOMPARE(w.prompter.notices,
             QStringList{"アイコン抽出|アイコン形式の正常出力は16色アイコンだけです。"});
    // The single icon is written under the source's base name with the number 0, as app-0.ico, and
    // no second file follows.
    QVERIFY(exists(w.output + "app-0.ico"));
    QVERIFY(!exists(w.output + "app-1.ico"));
    QCOMPARE(QFileInfo(QString::fromStdString(w.output + "app-0.ico")).size(), 766);
    QCOMPARE(w.listed(), (QStringList{"app.ico", "b.txt"})); // another folder: no re-read
    QVERIFY(!w.progressBar->isVisible());
}

void MainWindowIntegrationTest::iconTabWriteErrorIsShownAndBusyEnds() {
    Window w;
    using namespace harpoly::icon_test;
    const Bytes ico = icoFile({solidImage(32, 4, 9)});
    writeFile(w.display + "app.ico", std::string(ico.begin(), ico.end()));
    w.start();
    // The output folder is set to a folder that does not exist, so writing the icon fails.
    w.mainWindow->setOutputFolder(w.output + "gone/");
    QWidget* page = w.showTab("TS4");

    w.pressDirectly(page, "BEnt4");

    // The failure is shown in the information panel. The busy indicator and the wait cursor are
    // cleared even though the write failed.
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なファイル名 )"));
    QCOMPARE(w.reported, QStringList{"EFCreateError"});
    QVERIFY(!w.progressBar->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

int main(int argc, char** argv) {
    // The application object is made before any test, so every test runs under it, its notify()
    // included.
    HarpolyApplication app(argc, argv);
    MainWindowIntegrationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_integration_test.moc"

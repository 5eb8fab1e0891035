// The main window on temporary program and display folders: creation from
// the settings file, the activation, the preview of each kind, the key
// handler, the prompts, the resize rule and the save at close.
#include "core/app/confirm.h"
#include "core/app/ui_ports.h"
#include "core/folders/directory_outline.h"
#include "core/settings/settings.h"
#include "ui/app/harpoly_application.h"
#include "ui/browse/preview_box.h"
#include "ui/common/panel_bar.h"
#include "ui/common/virtual_keys.h"
#include "ui/folders/folder_chooser_window.h"
#include "ui/picture/image_pane.h"
#include "window_rig.h"

#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace harpoly;
using namespace harpoly::ui;

namespace {

using test::folderOf;
using test::writeFile;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One main window with its own program folder, settings file and display
// folder, wired to the application like the real start-up does.
struct Window : test::WindowRig {
    // `iniText` is written first when given; otherwise the first start seeds.
    explicit Window(const std::string& iniText = {}, bool pointAtDisplay = true,
                    const std::string& moreSetLines = {}) {
        // With pointAtDisplay, the settings get a [Set] section with Dir set to the display
        // folder, after the given text or the seed text; moreSetLines land in that same section.
        // Without it only a given iniText is written. With neither, no file exists and the first
        // start must seed one.
        if (pointAtDisplay) {
            const std::string text = iniText.empty() ? test::seedSettingsText() : iniText;
            writeFile(settings, text + "[Set]\r\nDir=" + display + "\r\n" + moreSetLines);
        } else if (!iniText.empty()) {
            writeFile(settings, iniText);
        }
    }
};

// Encodes the image in the named format into bytes in memory.
QByteArray imageBytes(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartSeedsSettingsAndFilter();
    void activationFillsListAndPreviewsFirstFile();
    void activationReplacesVanishedFolders();
    void previewInformationLine_data();
    void previewInformationLine();
    void damagedJpegIsReportedInInformationPanel();
    void previewOffShowsSizeOnly();
    void checkBoxChangeRunsThePreviewOnce_data();
    void checkBoxChangeRunsThePreviewOnce();
    void filterBoxRefillsWithoutPreview();
    void filterBoxFiltersByWhatIsTyped();
    void functionKeyRunsCommandOnlyWhileEnabled();
    void eachCommandIsOneActionForButtonAndKey();
    void hotKeyDialogTakesReservedKeys();
    void keyHandlerSeesEachKeyPressOnce_data();
    void keyHandlerSeesEachKeyPressOnce();
    void confirmActionRefusesWithoutSelection();
    void enterPressesActionOfTabOnShow();
    void selectionAndCurrentItemStayApart();
    void busyIndicatorRunsOverEveryEntry();
    void resizeRuleFitsBarsToBox_data();
    void resizeRuleFitsBarsToBox();
    void chosenFolderIsAppliedByCaption();
    void closeWritesSettings();
    void everyToolTabShowsAtTheDefaultSize();
    void namesThatAreNotUtf8ShowAsTheListShowsThem();
    void unwritableSettingsAreReportedAndWindowCloses();
};

void MainWindowTest::firstStartSeedsSettingsAndFilter() {
    // There is no settings file, so the window starts from nothing and must seed the file itself.
    Window w({}, false);
    w.create();
    std::string seed;
    // The expected file is every seed line followed by CRLF, and the whole file is compared
    // exactly.
    for (const char* line : kSeedSettingsLines) {
        seed += std::string(line) + "\r\n";
    }
    QCOMPARE(QString::fromStdString(readFile(w.settings)), QString::fromStdString(seed));

    // The filter box lists "*.*" first, then the seeded patterns in alphabetical order.
    const QStringList expected = {"*.*",    "*.asf", "*.asx",  "*.avi",  "*.bat", "*.bmp",
                                  "*.css",  "*.gif", "*.htm",  "*.html", "*.ico", "*.ini",
                                  "*.jpeg", "*.jpg", "*.mpeg", "*.mpg",  "*.php", "*.png",
                                  "*.ram",  "*.rm",  "*.smil", "*.txt",  "*.wmv"};
    QStringList entries;
    for (int i = 0; i < w.filterBox->count(); ++i) {
        entries << w.filterBox->itemText(i);
    }
    QCOMPARE(entries, expected);
    QCOMPARE(w.filterBox->currentText(), QStringLiteral("*.*"));
    // The window has only been created, not activated, so the list is still empty.
    QCOMPARE(w.fileList->model()->rowCount(), 0); // filled at the first activation only
    QCOMPARE(w.mainWindow->windowTitle(),
             QStringLiteral("Harpoly - ビューアーとユーティリティー - 1.00版"));
    // With no Dir or Work line, both folders fall back to the program folder.
    QCOMPARE(w.mainWindow->displayFolder(), w.program);
    QCOMPARE(w.mainWindow->outputFolder(), w.program);

    // Each object name must be found somewhere below the main window; a missing one fails with its
    // name.
    for (const char* name :
         {"BI", "BO",         "BF",      "BE",  "BHK", "BExt", "PV",  "pM",  "SF",
          "FL", "c_splitter", "BOX",     "IMG", "TXT", "MPP",  "MPC", "MPt", "PB",
          "SI", "SO",         "Utility", "POP", "TM",  "N1",   "N2",  "N3",  "N9"}) {
        QVERIFY2(w.mainWindow->findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
    }
    const QStringList captions = {"リネーム1",  "リネーム2",      "リネーム3",
                                  "拡張子変換", "リンク作成",     "JPG選別1",
                                  "JPG選別2",   "タイムスタンプ", "アイコン抽出"};
    // Nine tool tabs, with their captions in a fixed order.
    QCOMPARE(w.toolStrip->count(), 9);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(w.toolStrip->tabText(i), captions[i]);
    }
    // The action's text carries its key after a tab character.
    QCOMPARE(w.mainWindow->findChild<QAction*>("N1")->text(), QStringLiteral("進む\tEnter"));
}

void MainWindowTest::activationFillsListAndPreviewsFirstFile() {
    Window w;
    writeFile(w.display + "b.txt", "hello");
    writeFile(w.display + "A.JPG", "x");
    writeFile(w.display + "c.dat", std::string(2500, 'z'));
    writeFile(w.display + "\x8E\xCA\x90\x5E.txt", "sjis"); // a Shift-JIS name
    QDir().mkdir(QString::fromStdString(w.display + "sub"));
    w.create();
    w.show();
    w.activate();
    auto* model = w.fileList->model();
    // Four files are listed; the folder sub is not among them. The file with the Shift-JIS name is
    // at row 3 and is shown decoded.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("A.JPG"));
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("写真.txt"));
    QCOMPARE(w.fileList->currentIndex().row(), 0);
    QCOMPARE(w.displayFolderBar->text(0), QString::fromStdString(" 表示フォルダ = " + w.display));
    // No Work line was written, so the output folder is the program folder.
    QCOMPARE(w.outputFolderBar->text(0), QString::fromStdString(" 出力フォルダ = " + w.program));

    // A keyboard move in the list previews the new current item.
    w.fileList->setFocus();
    // Down moves from A.JPG to b.txt. That five-byte file shows a size of 0KB and its text in the
    // text pane.
    QTest::keyClick(w.fileList, Qt::Key_Down);
    QCOMPARE(w.fileList->currentIndex().row(), 1);
    QCOMPARE(w.info(), QStringLiteral(" サイズ 0KB"));
    QVERIFY(w.textPane->isVisible());
    QCOMPARE(w.textPane->toPlainText(), QStringLiteral("hello"));

    // A later activation keeps the current item by its name.
    writeFile(w.display + "a0.txt", "new");
    w.activate();
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(w.mainWindow->currentEntryName(), std::string("b.txt"));
    // QTemporaryDir cannot remove a name that is not UTF-8.
    ::unlink((w.display + "\x8E\xCA\x90\x5E.txt").c_str());
}

void MainWindowTest::activationReplacesVanishedFolders() {
    Window w;
    w.create();
    const std::string gone = w.display + "gone/";
    // Both folders are pointed at a path that does not exist. The next activation replaces each of
    // them with the program folder.
    w.mainWindow->setDisplayFolder(gone);
    w.mainWindow->setOutputFolder(gone);
    w.activate();
    QCOMPARE(w.mainWindow->displayFolder(), w.program);
    QCOMPARE(w.mainWindow->outputFolder(), w.program);
    QCOMPARE(w.displayFolderBar->text(0), QString::fromStdString(" 表示フォルダ = " + w.program));
    // The settings file itself is the first entry of the program folder.
    QCOMPARE(w.mainWindow->currentEntryName(), std::string("harpoly.ini"));
}

void MainWindowTest::previewInformationLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("pane"); // the pane on show afterwards

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    const QByteArray jpg = imageBytes(picture, "JPG");
    const QByteArray bmp = imageBytes(picture, "BMP");
    const QByteArray ico = imageBytes(icon, "ICO");
    // The size is the byte count divided by 1000 and rounded down: 1234 bytes give 1KB, and
    // anything under 1000 gives 0KB.
    const auto line = [](int w, int h, const QByteArray& bytes) {
        return QString(" 幅 %1  高さ %2  サイズ %3KB").arg(w).arg(h).arg(bytes.size() / 1000);
    };

    QTest::newRow("jpeg") << "photo.jpg" << jpg << line(40, 30, jpg) << "IMG";
    QTest::newRow("bmp") << "photo.BMP" << bmp << line(40, 30, bmp) << "IMG";
    QTest::newRow("icon") << "app.ico" << ico << line(16, 16, ico) << "IMG";
    // The line for a text file shows only its size.
    QTest::newRow("text") << "notes.TXT" << QByteArray("日本語のテキスト") << " サイズ 0KB"
                          << "TXT";
    // RTF inside a .txt file is shown formatted, as checked below.
    QTest::newRow("rtf in a text file")
        << "letter.txt" << QByteArray("{\\rtf1\\ansi {\\b Bold} text\\par}") << " サイズ 0KB"
        << "TXT";
    // A kind with no preview shows its size and a notice, and leaves both panes hidden.
    QTest::newRow("other") << "data.bin" << QByteArray(1234, 'x')
                           << " サイズ 1KB  このファイルはプレビュー出来ません"
                           << "";
    QTest::newRow("empty folder") << "" << QByteArray() << " ファイルが指定されていません"
                                  << "";
}

void MainWindowTest::previewInformationLine() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, info);
    QFETCH(QString, pane);
    Window w;
    // The empty-folder row writes nothing, so the display folder holds no file.
    if (!name.isEmpty()) {
        writeFile(w.display + name.toStdString(), bytes.toStdString());
    }
    w.create();
    w.show();
    w.activate();
    // A metafile's or an icon's line is written once it is read, off the
    // window thread.
    QTRY_COMPARE(w.info(), info);
    // A picture appears once it is decoded.
    QTRY_COMPARE(w.imagePane->isVisible(), pane == "IMG");
    QCOMPARE(w.textPane->isVisible(), pane == "TXT");
    if (pane == "IMG") {
        QVERIFY(w.imagePane->hasPicture());
        if (name == "app.ico") {
            // Shown at its own size, centred, its transparent parts white.
            const QRect drawn = w.imagePane->drawnRect();
            // The 16×16 icon is drawn unscaled and centred across the pane, and a fully
            // transparent pixel comes out white.
            QCOMPARE(drawn.size(), QSize(16, 16));
            QCOMPARE(drawn.x(), (w.imagePane->width() - 16) / 2);
            QCOMPARE(w.imagePane->picture().pixel(8, 8), qRgb(255, 255, 255));
        }
    }
    if (name == "letter.txt") {
        // Rich text is parsed off the window thread, then shown.
        QTRY_COMPARE(w.textPane->toPlainText().trimmed(), QStringLiteral("Bold text"));
        QVERIFY(w.textPane->toHtml().contains("font-weight"));
    }
}

void MainWindowTest::damagedJpegIsReportedInInformationPanel() {
    Window w;
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Only the first 200 bytes of a JPEG are written, so the data is cut off after its start.
    writeFile(w.display + "broken.jpg", imageBytes(picture, "JPG").left(200).toStdString());
    w.create();
    w.show();
    w.activate();
    // Activation previews the broken file at once, and the error goes to the information panel.
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なJPEG )"));
    // A tool tab's refresh or preview call reports the error too, never throws.
    w.mainWindow->showInfo({});
    w.mainWindow->fileList().refresh({});
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なJPEG )"));
    w.mainWindow->showInfo({});
    w.mainWindow->previewCurrentEntry();
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なJPEG )"));
    // After the error the picture pane stays hidden.
    QVERIFY(!w.imagePane->isVisible());

    // An error of a kind without its own text shows the kind name.
    w.mainWindow->reportError("EFOpenError");
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( EFOpenError )"));
}

void MainWindowTest::previewOffShowsSizeOnly() {
    Window w;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    writeFile(w.display + "photo.jpg", imageBytes(picture, "JPG").toStdString());
    w.create();
    w.show();
    w.activate();
    // A click near the box's left side toggles it. Checked means previews are off.
    QTest::mouseClick(w.previewOffBox, Qt::LeftButton, {}, QPoint(5, 10)); // previews off
    QVERIFY(w.previewOffBox->isChecked());
    // With previews off, the line shows only the size and the picture pane is hidden.
    QCOMPARE(w.info(), QStringLiteral(" サイズ 0KB"));
    QVERIFY(!w.imagePane->isVisible());
    QTest::mouseClick(w.previewOffBox, Qt::LeftButton, {}, QPoint(5, 10));
    // Turning previews back on writes the full line at once. The picture appears only once it is
    // decoded, so QTRY waits for it.
    QCOMPARE(w.info(), QStringLiteral(" 幅 40  高さ 30  サイズ 0KB"));
    QTRY_VERIFY(w.imagePane->isVisible());
}

void MainWindowTest::checkBoxChangeRunsThePreviewOnce_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("how");
    // Two boxes times four ways give eight rows.
    for (const char* box : {"PV", "pM"}) {
        for (const char* how : {"mouse", "Space", "accessible toggle", "accessible press"}) {
            QTest::addRow("%s by %s", box, how) << box << how;
        }
    }
}

// However the box changes, as a screen reader changes it included, the
// preview runs once, as it does for a click.
void MainWindowTest::checkBoxChangeRunsThePreviewOnce() {
    QFETCH(QString, box);
    QFETCH(QString, how);
    Window w;
    writeFile(w.display + "a.txt", "a");
    w.create();
    w.show();
    w.activate();
    QCheckBox* checkBox = box == "PV" ? w.previewOffBox : w.autoPlayBox;
    // The spy counts the previewed signal, once for each preview run.
    QSignalSpy runs(w.mainWindow, &MainWindow::previewed);
    if (how == "mouse") {
        QTest::mouseClick(checkBox, Qt::LeftButton, {}, QPoint(5, 10));
    } else if (how == "Space") {
        checkBox->setFocus();
        QTest::keyClick(checkBox, Qt::Key_Space);
    } else {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(checkBox);
        QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
        // The accessibility action interface changes the box as a screen reader does, with no
        // mouse or key event.
        accessible->actionInterface()->doAction(how == "accessible toggle"
                                                    ? QAccessibleActionInterface::toggleAction()
                                                    : QAccessibleActionInterface::pressAction());
    }
    // QTRY lets pending events run before the box's state and the run count are checked.
    QTRY_VERIFY(checkBox->isChecked());
    QCOMPARE(runs.count(), 1);
    if (box == "PV") {
        QVERIFY(!w.textPane->isVisible()); // the preview saw the new state
    }
}

void MainWindowTest::filterBoxRefillsWithoutPreview() {
    Window w;
    writeFile(w.display + "a.txt", "a");
    writeFile(w.display + "b.JPG", "b");
    writeFile(w.display + "c.jpg", "c");
    w.create();
    w.show();
    w.activate();
    QCOMPARE(w.mainWindow->currentEntryName(), std::string("a.txt"));
    const QString before = w.info();
    w.filterBox->setFocus();
    // selectAll and then typing replaces the whole text of the edit with the new pattern.
    w.filterBox->lineEdit()->selectAll();
    QTest::keyClicks(w.filterBox->lineEdit(), "*.jpg");
    QCOMPARE(w.fileList->model()->rowCount(), 2); // b.JPG and c.jpg: case ignored
    QCOMPARE(w.info(), before);
    QVERIFY(w.textPane->isVisible()); // the old preview stays while typing
    // Choosing a file afterwards previews it, the entry that the refill made
    // current included.
    const QRect first = w.fileList->visualRect(w.fileList->model()->index(0, 0));
    // A click on row 0, the row the refill made current, still previews it. b.JPG holds one byte
    // of text, so the preview reports a bad JPEG.
    QTest::mouseClick(w.fileList->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(w.mainWindow->currentEntryName(), std::string("b.JPG"));
    QCOMPARE(w.info(), QStringLiteral(" エラーが発生しました。 ( 不正なJPEG )"));
    QVERIFY(!w.textPane->isVisible());
}

// The drop-down holds "*.jpeg" and "*.jpg": typing "*.j" filters by "*.j",
// never by a pattern completed behind the user's back.
void MainWindowTest::filterBoxFiltersByWhatIsTyped() {
    Window w;
    // Only x.j ends in ".j". y.jpg and z.jpeg would match only if the pattern were completed to
    // one of the drop-down entries.
    for (const char* name : {"x.j", "y.jpg", "z.jpeg"}) {
        writeFile(w.display + name, "x");
    }
    w.start();
    QCOMPARE(w.fileList->model()->rowCount(), 3);
    w.filterBox->setFocus();
    w.filterBox->lineEdit()->selectAll();
    QTest::keyClicks(w.filterBox->lineEdit(), "*.j");
    QCOMPARE(w.filterBox->currentText(), QStringLiteral("*.j"));
    QCOMPARE(w.fileList->model()->rowCount(), 1);
    QCOMPARE(w.currentName(), QStringLiteral("x.j"));
}

void MainWindowTest::functionKeyRunsCommandOnlyWhileEnabled() {
    Window w;
    w.create();
    w.show();
    w.activate();
    // The working folder is moved to the program folder, to see whether opening the chooser moves
    // it. It is put back at the end.
    const QString startDir = QDir::currentPath();
    const std::string away = folderOf(w.programDir);
    QVERIFY(::chdir(away.c_str()) == 0);
    // F7 opens the display-folder chooser, which starts in the display
    // folder; the process's working folder stays where it was.
    QTest::keyClick(w.fileList, Qt::Key_F7);
    QPointer<FolderChooserWindow> chooser = w.mainWindow->findChild<FolderChooserWindow*>();
    QVERIFY(chooser != nullptr);
    QCOMPARE(chooser->outline().fullPath(chooser->outline().selected()) + "/", w.display);
    // currentPath has no trailing slash while the folder string has one.
    QCOMPARE(QDir::currentPath() + "/", QString::fromStdString(away));
    chooser->close();
    QTRY_VERIFY(chooser.isNull());

    // 118 is F7 in the numbering in which, as noted below, 120 is F9 and 122 is F11. While the
    // window is disabled, the handler claims the key and opens no chooser.
    w.mainWindow->setEnabled(false); // a secondary window is open
    QVERIFY(w.mainWindow->handleShortcutKey(118));
    QVERIFY(w.mainWindow->findChild<FolderChooserWindow*>() == nullptr);
    QVERIFY(!w.mainWindow->handleShortcutKey(122)); // F11 is never handled
    w.mainWindow->setEnabled(true);
    // Once the window is enabled again, the handler declines F7 and leaves it to the action's own
    // shortcut.
    QVERIFY(!w.mainWindow->handleShortcutKey(118)); // the key is the action's again
    QVERIFY(QDir::setCurrent(startDir));
}

// Each command of the main window is one action holding its key: its
// button and its key (with or without modifiers) both trigger it, once.
void MainWindowTest::eachCommandIsOneActionForButtonAndKey() {
    Window w;
    w.create();
    w.show();
    // The window is made active so that key presses reach its actions' shortcuts.
    w.mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.mainWindow));
    struct Command {
        const char* action;
        QPushButton* button;
        Qt::Key key;
    };
    const Command commands[] = {
        {"chooseDisplayFolderAction", w.displayFolderButton, Qt::Key_F7},
        {"chooseOutputFolderAction", w.outputFolderButton, Qt::Key_F8},
        {"fullScreenAction", w.fullScreenButton, Qt::Key_F9},
        {"closeAction", w.closeButton, Qt::Key_F10},
        {"shortcutKeysAction", w.shortcutButton, Qt::Key_F12},
    };
    for (const Command& c : commands) {
        auto* action = w.mainWindow->findChild<QAction*>(QString::fromLatin1(c.action));
        QVERIFY2(action != nullptr, c.action);
        // Each action holds just the key of its command, with no modifier in the sequence.
        QCOMPARE(action->shortcut(), QKeySequence(c.key));
        // Counted without running: the command's own handler is detached.
        action->disconnect(w.mainWindow);
        QSignalSpy triggered(action, &QAction::triggered);
        c.button->click();
        QTest::keyClick(w.fileList, c.key);
        QTest::keyClick(w.fileList, c.key, Qt::ShiftModifier | Qt::ControlModifier);
        // Three triggers: the button click, the plain key, and the key held with Shift and Ctrl.
        QCOMPARE(triggered.count(), 3);
    }
    // Behind a disabled main window the keys reach no action.
    auto* close = w.mainWindow->findChild<QAction*>(QStringLiteral("closeAction"));
    QSignalSpy triggered(close, &QAction::triggered);
    // While the window is disabled, F10 reaches no action. The window is enabled again before the
    // count is compared.
    w.mainWindow->setEnabled(false);
    QTest::keyClick(w.fileList, Qt::Key_F10);
    w.mainWindow->setEnabled(true);
    QCOMPARE(triggered.count(), 0);
}

void MainWindowTest::hotKeyDialogTakesReservedKeys() {
    Window w;
    w.create();
    w.show();
    // Opening the key dialog disables the main window.
    w.mainWindow->openShortcutKeyDialog();
    QVERIFY(w.shortcutDialog->isVisible());
    QVERIFY(!w.mainWindow->isEnabled());
    // While the dialog is open, the handler claims these four codes. After the dialog closes, 13
    // is no longer claimed.
    for (int code : {8, 13, 27, 32}) {
        QVERIFY(w.mainWindow->handleShortcutKey(code));
    }
    QVERIFY(!w.mainWindow->handleShortcutKey(120)); // F9 goes on to the focused field
    QVERIFY(!w.mainWindow->handleShortcutKey('A'));
    w.shortcutDialog->close();
    QVERIFY(w.mainWindow->isEnabled());
    QVERIFY(!w.mainWindow->handleShortcutKey(13));
}

void MainWindowTest::keyHandlerSeesEachKeyPressOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("dialogShown");
    QTest::newRow("F11, main window") << int(Qt::Key_F11) << false;
    QTest::newRow("letter, main window") << int(Qt::Key_A) << false;
    QTest::newRow("F9, dialog shown") << int(Qt::Key_F9) << true;
}

// A key press from the window system goes to the window first and is then
// forwarded to the focused widget; the key handler must run once for it.
void MainWindowTest::keyHandlerSeesEachKeyPressOnce() {
    QFETCH(int, key);
    QFETCH(bool, dialogShown);
    Window w;
    w.create();
    w.show();
    QWidget* target = w.mainWindow;
    if (dialogShown) {
        w.mainWindow->openShortcutKeyDialog();
        QVERIFY(QTest::qWaitForWindowExposed(w.shortcutDialog));
        target = w.shortcutDialog;
    }
    QList<int> seen;
    // The key handler records each code it is given and returns the main window's own answer for
    // it.
    HarpolyApplication::instance()->setKeyHandler([&](int code) {
        seen.append(code);
        return w.mainWindow->handleShortcutKey(code);
    });
    // The key goes to the native window handle, the path a key press from the window system takes,
    // and not straight to a widget.
    QTest::keyClick(target->windowHandle(), static_cast<Qt::Key>(key));
    // Exactly one call, with the key's converted code.
    QCOMPARE(seen, QList<int>{virtualKeyFromQtKey(key)});
    if (dialogShown) {
        // The dialog is closed with its BHKesc button.
        w.shortcutDialog->findChild<QPushButton*>("BHKesc")->click();
    }
}

void MainWindowTest::confirmActionRefusesWithoutSelection() {
    Window w;
    writeFile(w.display + "a.txt", "a");
    w.create();
    w.show();
    w.activate();
    // A selection is required and none is made, so confirmAction shows a notice, asks nothing and
    // returns false.
    QVERIFY(!confirmAction(w.mainWindow->prompter(), w.mainWindow->fileList(), "変換しますか？",
                           "リネーム1", true));
    QCOMPARE(w.prompter.notices, QStringList{"処理中止|ファイルが選択されていません。"});
    QVERIFY(w.prompter.asked.isEmpty());

    // Without a required selection the question is asked under the caption.
    w.prompter.answer = false;
    QVERIFY(!confirmAction(w.mainWindow->prompter(), w.mainWindow->fileList(), "作成しますか？",
                           "リンク作成", false));
    // Row 0 is selected without moving the current item. With the answer true, the required
    // selection is there, the question is asked and confirmAction returns true.
    w.fileList->selectionModel()->select(w.fileList->model()->index(0, 0),
                                         QItemSelectionModel::Select);
    w.prompter.answer = true;
    QVERIFY(confirmAction(w.mainWindow->prompter(), w.mainWindow->fileList(), "変換しますか？",
                          "リネーム1", true));
    // Both questions appear in order, and the first refusal added no notice.
    QCOMPARE(w.prompter.asked,
             (QStringList{"リンク作成|作成しますか？", "リネーム1|変換しますか？"}));
}

void MainWindowTest::enterPressesActionOfTabOnShow() {
    Window w;
    writeFile(w.display + "a.txt", "a");
    w.create();
    w.show();
    w.activate();
    // Tab index 3 holds the BEnt2 button.
    w.toolStrip->setCurrentIndex(3);
    auto* action = w.toolStrip->widget(3)->findChild<QPushButton*>("BEnt2");
    QVERIFY(action != nullptr);
    QSignalSpy clicked(action, &QPushButton::clicked);
    w.fileList->setFocus();
    // Return in the file list presses the action button of the tab on show, once.
    QTest::keyClick(w.fileList, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    // A focused button takes Enter itself: it is pressed.
    QSignalSpy keysOpened(w.shortcutButton, &QPushButton::clicked);
    w.shortcutButton->setFocus();
    QTest::keyClick(w.shortcutButton, Qt::Key_Return);
    QCOMPARE(keysOpened.count(), 1);
    // Return on the focused button clicks that button and not the tab's action.
    QCOMPARE(clicked.count(), 1);
    QVERIFY(w.shortcutDialog->isVisible());
    w.shortcutDialog->findChild<QPushButton*>("BHKesc")->click();
    QVERIFY(w.mainWindow->isEnabled());
    // So does the text pane (a.txt is previewed there).
    QVERIFY(w.textPane->isVisible());
    w.textPane->setFocus();
    // The focus widget is the text pane or a widget inside it, and the Return is sent there.
    QWidget* view = w.mainWindow->focusWidget();
    QVERIFY(w.textPane->isAncestorOf(view));
    QTest::keyClick(view, Qt::Key_Return);
    // Return in the text pane does not press the tab's action.
    QCOMPARE(clicked.count(), 1);
}

void MainWindowTest::selectionAndCurrentItemStayApart() {
    Window w;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        writeFile(w.display + name, name);
    }
    w.create();
    w.show();
    w.activate();
    auto& list = w.mainWindow->fileList();
    auto* view = w.fileList;
    const QRect second = view->visualRect(view->model()->index(1, 0));
    // A plain click makes row 1 current and selected; the Ctrl-click below adds row 2.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(list.currentIndex(), 1);
    QVERIFY(list.isSelected(1));
    const QRect third = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, third.center());
    QVERIFY(list.isSelected(1) && list.isSelected(2) && !list.isSelected(0));

    // A move of the current item by program keeps the selection.
    w.mainWindow->makeEntryCurrent(0);
    QCOMPARE(view->currentIndex().row(), 0);
    QVERIFY(list.isSelected(1) && list.isSelected(2) && !list.isSelected(0));
    QCOMPARE(w.info(), QStringLiteral(" サイズ 0KB"));

    // A refill empties the selection and finds the current item by name.
    list.refresh("c.txt");
    QVERIFY(!list.anySelected());
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 0);
    QCOMPARE(view->currentIndex().row(), 2);
}

void MainWindowTest::busyIndicatorRunsOverEveryEntry() {
    Window w;
    for (int i = 0; i < 5; ++i) {
        writeFile(w.display + "f" + std::to_string(i) + ".txt", "x");
    }
    w.create();
    w.show();
    w.activate();
    QVERIFY(w.textPane->isVisible());
    // begin takes the number of entries, 5 here, as the bar's maximum and starts the bar at 0.
    w.mainWindow->busy().begin(w.mainWindow->fileList().count());
    QVERIFY(w.progressBar->isVisible());
    QCOMPARE(w.progressBar->maximum(), 5);
    QCOMPARE(w.progressBar->value(), 0);
    // While busy, the text pane is hidden, the box shows its busy colour and the wait cursor is
    // set.
    QVERIFY(!w.textPane->isVisible());
    QVERIFY(w.previewBox->busyColour());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    w.mainWindow->busy().step();
    QCOMPARE(w.progressBar->value(), 1);
    // end undoes each of these: the bar is hidden, the colour goes back and no override cursor is
    // left.
    w.mainWindow->busy().end();
    QVERIFY(!w.progressBar->isVisible());
    QVERIFY(!w.previewBox->busyColour());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void MainWindowTest::resizeRuleFitsBarsToBox_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("track");
    // These rows agree with progress = box − 20 and track = box − 120, each capped at 300. For
    // example, 250 gives 230 and 130, and 400 gives 380, capped to 300, and 280.
    QTest::newRow("250") << 250 << 230 << 130;
    QTest::newRow("400") << 400 << 300 << 280;
    QTest::newRow("500") << 500 << 300 << 300;
}

void MainWindowTest::resizeRuleFitsBarsToBox() {
    QFETCH(int, box);
    QFETCH(int, progress);
    QFETCH(int, track);
    Window w;
    w.create();
    w.show();
    // The window's width changes by the difference between the wanted and the current preview
    // width, so the preview box reaches `box` if the rest of the layout keeps its width.
    w.mainWindow->resize(w.mainWindow->width() + box - w.previewBox->width(),
                         w.mainWindow->height());
    // QTRY waits for the resize and the layout to be applied.
    QTRY_COMPARE(w.previewBox->width(), box);
    QCOMPARE(w.progressBar->width(), progress);
    QCOMPARE(w.positionSlider->width(), track);
}

void MainWindowTest::chosenFolderIsAppliedByCaption() {
    Window w;
    QTemporaryDir other;
    writeFile(folderOf(other) + "x.txt", "x");
    w.create();
    w.show();
    w.activate();
    // encodeName turns the path into its file-system bytes, the form the window takes.
    // other.path() has no trailing slash.
    const std::string path = QFile::encodeName(other.path()).toStdString();
    // The caption decides which folder changes. This caption sets only the output folder, adding a
    // trailing slash.
    w.mainWindow->applyChosenFolder(QStringLiteral("出力フォルダの選択"), path);
    QCOMPARE(w.mainWindow->outputFolder(), path + "/");
    QCOMPARE(w.mainWindow->displayFolder(), w.display);
    // The display caption changes the display folder and refills the list from it, which makes
    // x.txt current.
    w.mainWindow->applyChosenFolder(QStringLiteral("表示フォルダの選択"), path);
    QCOMPARE(w.mainWindow->displayFolder(), path + "/");
    QCOMPARE(w.displayFolderBar->text(0), QString::fromStdString(" 表示フォルダ = " + path + "/"));
    QCOMPARE(w.mainWindow->currentEntryName(), std::string("x.txt"));
}

void MainWindowTest::everyToolTabShowsAtTheDefaultSize() {
    Window w;
    w.start();
    // The window opens at 650 by 500.
    QCOMPARE(w.mainWindow->size(), QSize(650, 500));
    // The last tab ends inside the bar, and the bar shows no scroll arrows.
    QTabBar* tabs = w.toolStrip->tabBar();
    // The right edge of the last tab must fall inside the bar's width.
    const QRect last = tabs->tabRect(tabs->count() - 1);
    QVERIFY2(last.right() < tabs->width(),
             qPrintable(QStringLiteral("%1 of %2").arg(last.right()).arg(tabs->width())));
    // The tab bar's scroll arrows are its QToolButton children, and none of them may be shown.
    for (const QToolButton* arrow : tabs->findChildren<QToolButton*>()) {
        QVERIFY(!arrow->isVisible());
    }
}

// A folder and a file named in CP932 bytes (表示, whose first character ends
// in the byte of a backslash, and 写真.txt): the folder line, the questions and
// notices, the rename's list of old and new names and the full-screen name
// show them decoded, as the list does.
void MainWindowTest::namesThatAreNotUtf8ShowAsTheListShowsThem() {
    Window w;
    const std::string folder = w.display + "\x95\x5C\x8E\xA6/";
    // mkdir takes the raw bytes, so the name reaches the file system without being re-encoded.
    QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
    writeFile(folder + "\x8E\xCA\x90\x5E.txt", "x");
    writeFile(w.settings, test::seedSettingsText() + "[Set]\r\nDir=" + folder + "\r\n");
    w.start();
    // The expected line holds the display path followed by the decoded folder name.
    const QString shown = QString::fromStdString(w.display) + QStringLiteral("表示/");
    QCOMPARE(w.displayFolderBar->text(0), QStringLiteral(" 表示フォルダ = ") + shown);
    QCOMPARE(w.fileList->model()->index(0, 0).data().toString(), QStringLiteral("写真.txt"));

    // Setting the output folder to the same bytes shows the same decoded path in the output line.
    w.mainWindow->setOutputFolder(folder);
    QCOMPARE(w.outputFolderBar->text(0), QStringLiteral(" 出力フォルダ = ") + shown);

    // Every row is selected and every question refused. The extension change therefore only builds
    // its list of old and new names, recorded as details, and renames nothing.
    w.fileList->selectAll();
    w.prompter.answer = false;
    w.mainWindow->findChild<QLineEdit*>("EExt")->setText(QStringLiteral("log"));
    w.mainWindow->findChild<QPushButton*>("BEnt2")->click();
    QCOMPARE(w.prompter.details, QStringList{QStringLiteral("写真.txt -> 写真.log\n")});
    // The icon tab on a text file gives a notice with the file's name decoded.
    w.mainWindow->findChild<QPushButton*>("BEnt4")->click();
    QCOMPARE(w.prompter.notices,
             QStringList{QStringLiteral("アイコン抽出|写真.txtにはアイコンは存在しません")});

    w.fullScreenButton->click();
    // The full-screen status line holds the decoded name after a space.
    QCOMPARE(w.fullScreen->statusText(0), QStringLiteral(" 写真.txt"));
    w.item("N9")->trigger();
}

void MainWindowTest::closeWritesSettings() {
    // The given text holds an [Ext] section, and FL_W=180 goes into the [Set] section after Dir.
    Window w("[Ext]\r\nExt=jpg\r\n\r\n", true, "FL_W=180\r\n");
    w.create();
    w.show();
    w.activate();
    // FL_W sets the width of the file list at start.
    QCOMPARE(w.fileList->width(), 180);
    w.previewOffBox->setChecked(true);
    // Closing the window writes the settings.
    w.mainWindow->close();
    const std::string text = readFile(w.settings);
    // Each fragment is searched for on its own, so their order in the file is not checked.
    // Preview=1 records the checked box, and Work is the program folder, since none was set.
    for (const std::string& line :
         std::vector<std::string>{"[Ext]\r\nExt=jpg\r\n", "Preview=1\r\n", "AutoPlay=0\r\n",
                                  "Dir=" + w.display + "\r\n", "Work=" + w.program + "\r\n",
                                  "[ShortCut]\r\nK1=13\r\nK2=8\r\nK3=45\r\n", "FL_W=180\r\n"}) {
        QVERIFY2(text.find(line) != std::string::npos, line.c_str());
    }
}

void MainWindowTest::unwritableSettingsAreReportedAndWindowCloses() {
    // A settings path below a plain file can be neither seeded nor saved.
    Window w({}, false);
    // A plain file named plain sits where a folder would have to be, so the settings path below it
    // can be neither read nor written.
    writeFile(w.program + "plain", "");
    w.settings = w.program + "plain/harpoly.ini";
    w.create();
    const QString failed = QStringLiteral(" エラーが発生しました。 ( 不正なファイル名 )");
    QCOMPARE(w.info(), failed);
    // The filter box keeps a single entry, since no patterns were read.
    QCOMPARE(w.filterBox->count(), 1); // the settings were not read
    QCOMPARE(w.mainWindow->size(), QSize(650, 500));
    w.show();
    // The panel is cleared here, so a failure shown after close comes from the save at close.
    w.mainWindow->showInfo({});
    w.mainWindow->close();
    // The failed save does not keep the window open.
    QVERIFY(!w.mainWindow->isVisible());
    QCOMPARE(w.info(), failed);
    // The panel goes with the window: the failed save is shown in a box too.
    QCOMPARE(w.prompter.notices, QStringList{QString::fromUtf8(kAppTitle) + "|" + failed});
}

int main(int argc, char** argv) {
    // The application object is made before any test runs, as in the integration test.
    HarpolyApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"

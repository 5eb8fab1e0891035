#pragma once

// The program's windows, built and wired by the start-up's own ProgramWindows,
// over temporary program, display and output folders, with the main window's
// controls looked up by their object names, and the small helpers the window
// tests share. The test program's application must be a HarpolyApplication,
// so that key presses and escaped errors take the program's own ways.

#include "core/app/ui_ports.h"
#include "core/browse/file_list_port.h"
#include "core/settings/settings.h"
#include "ui/app/harpoly_application.h"
#include "ui/app/main_window.h"
#include "ui/app/program_windows.h"
#include "ui/browse/preview_box.h"
#include "ui/browse/text_pane.h"
#include "ui/common/panel_bar.h"
#include "ui/fullscreen/full_screen_menu.h"
#include "ui/fullscreen/full_screen_window.h"
#include "ui/fullscreen/shortcut_key_dialog.h"
#include "ui/media/media_player.h"
#include "ui/picture/image_pane.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace harpoly::test {

inline std::string folderOf(const QTemporaryDir& dir) {
    return QFile::encodeName(dir.path()).toStdString() + "/";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The settings a first start seeds, one line each, ended by CR LF.
inline std::string seedSettingsText() {
    std::string text;
    for (const char* line : kSeedSettingsLines) {
        text += std::string(line) + "\r\n";
    }
    return text;
}

// Settings with sound files in the media list.
inline const std::string kMediaSettings = "[Ext]\r\n"
                                          "Txt=txt,htm,html\r\n"
                                          "WM=mpg,mpeg,wmv,asf,avi,wav,ogg\r\n"
                                          "Img=jpg,jpeg,bmp,ico\r\n";

// Answers every question with a fixed choice and records what was shown.
class RecordingPrompter : public Prompter {
public:
    bool answer = true;
    QStringList asked;
    QStringList details; // the detail text of each question
    QStringList notices;
    bool ask(const std::string& question, const std::string& caption,
             const std::string& detail) override {
        asked << QString::fromStdString(caption + "|" + question);
        details << QString::fromStdString(detail);
        return answer;
    }
    void notice(const std::string& text, const std::string& caption) override {
        notices << QString::fromStdString(caption + "|" + text);
    }
};

// The windows are made by create() or start(); the settings file is the
// test's to write before that.
struct WindowRig {
    QTemporaryDir programDir;
    QTemporaryDir displayDir;
    QTemporaryDir outputDir;
    std::string program = folderOf(programDir);
    std::string display = folderOf(displayDir);
    std::string output = folderOf(outputDir);
    std::string settings = program + "harpoly.ini";
    // Where start-up puts them for a portable copy; a test of another
    // install sets them from locateSettings before create().
    std::string defaultFolder = program;
    std::string preparedSettings;
    RecordingPrompter prompter;
    ui::Clock clock;      // the system's while empty; set before create()
    QStringList reported; // what reached the application's error handler

    std::unique_ptr<ui::ProgramWindows> windows;
    ui::MainWindow* mainWindow = nullptr;
    ui::FullScreenWindow* fullScreen = nullptr;
    ui::ShortcutKeyDialog* shortcutDialog = nullptr;
    // The main window's controls, found by their object names (see
    // findControls). The preview area's stay reachable here while full-screen
    // view moves them to the other window.
    QPushButton* displayFolderButton = nullptr;
    QPushButton* outputFolderButton = nullptr;
    QPushButton* fullScreenButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* shortcutButton = nullptr;
    QComboBox* filterBox = nullptr;
    QCheckBox* previewOffBox = nullptr;
    QCheckBox* autoPlayBox = nullptr;
    ui::PanelBar* infoBar = nullptr;
    ui::PanelBar* displayFolderBar = nullptr;
    ui::PanelBar* outputFolderBar = nullptr;
    QSplitter* splitter = nullptr;
    QListView* fileList = nullptr;
    ui::PreviewBox* previewBox = nullptr;
    ui::ImagePane* imagePane = nullptr;
    ui::TextPane* textPane = nullptr;
    QWidget* mediaPanel = nullptr;
    ui::MediaPlayer* player = nullptr;
    QSlider* positionSlider = nullptr;
    QProgressBar* progressBar = nullptr;
    QTabWidget* toolStrip = nullptr;
    QTimer* positionTimer = nullptr;

    WindowRig() = default;
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    // The display folder as a path without the final "/".
    QString displayPath() const { return displayDir.path(); }

    void create() {
        auto* app = ui::HarpolyApplication::instance();
        windows = std::make_unique<ui::ProgramWindows>(
            ui::MainWindowPaths{program, defaultFolder, settings, preparedSettings,
                                program + "batches/"},
            app, clock);
        mainWindow = &windows->main();
        fullScreen = &windows->fullScreen();
        shortcutDialog = &windows->shortcutKeys();
        mainWindow->setPrompter(&prompter);
        app->setErrorHandler([this](const std::string& k) {
            reported << QString::fromStdString(k);
            mainWindow->reportError(k);
        });
        findControls();
    }
    void show() {
        mainWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
    }
    // The activation as the application event delivers it: errors reported.
    void activate() {
        ui::runReported([this] { mainWindow->refreshOnActivation(); });
    }
    // As the user starts the program: created, shown, brought to the front
    // (the first activation done now rather than in the middle of a test),
    // and the list read.
    void start() {
        create();
        show();
        if (QTest::currentTestFailed()) {
            return;
        }
        mainWindow->activateWindow();
        (void)QTest::qWaitFor(
            [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000);
        QCoreApplication::processEvents();
        activate();
    }

    QString info() const { return infoBar->text(1); }
    QString elapsed() const { return infoBar->text(2); }
    // An item of the full-screen menu.
    QAction* item(const char* name) const { return mainWindow->findChild<QAction*>(name); }

    int row(const QString& name) const {
        const FileListPort& list = mainWindow->fileList();
        for (int i = 0; i < list.count(); ++i) {
            if (QString::fromStdString(list.name(i)) == name) {
                return i;
            }
        }
        return -1;
    }
    // A click on an entry of the list (errors go to the information panel).
    void click(const QString& name) const {
        const int r = row(name);
        if (r == mainWindow->fileList().currentIndex()) {
            mainWindow->previewCurrentEntry(); // a click on the current entry
        } else {
            fileList->setCurrentIndex(fileList->model()->index(r, 0));
        }
    }
    QString currentName() const {
        const int i = mainWindow->fileList().currentIndex();
        return i < 0 ? QString() : QString::fromStdString(mainWindow->fileList().name(i));
    }

    ~WindowRig() {
        if (mainWindow != nullptr && mainWindow->isVisible()) {
            mainWindow->close();
        }
        windows.reset(); // the application's handlers go first
    }

private:
    template <typename T> void find(T*& control, const char* name) {
        control = mainWindow->findChild<T*>(QString::fromLatin1(name));
        QVERIFY2(control != nullptr, name);
    }
    void findControls() {
        // Each control's role and its object name.
        find(displayFolderButton, "BI");
        find(outputFolderButton, "BO");
        find(fullScreenButton, "BF");
        find(closeButton, "BE");
        find(shortcutButton, "BHK");
        find(filterBox, "BExt");
        find(previewOffBox, "PV");
        find(autoPlayBox, "pM");
        find(infoBar, "SF");
        find(displayFolderBar, "SI");
        find(outputFolderBar, "SO");
        find(splitter, "c_splitter");
        find(fileList, "FL");
        find(previewBox, "BOX");
        find(imagePane, "IMG");
        find(textPane, "TXT");
        find(mediaPanel, "MPP");
        find(player, "MPC");
        find(positionSlider, "MPt");
        find(progressBar, "PB");
        find(toolStrip, "Utility");
        find(positionTimer, "TM");
    }
};

// The windows as most tests want them: the display folder filled by
// `prepare`, the settings with sound in the media list, the display folder
// and `setLines` in the [Set] section, and the program started.
struct StartedWindows : WindowRig {
    explicit StartedWindows(const std::function<void(const QString& folder)>& prepare = {},
                            const std::string& setLines = {}) {
        if (prepare) {
            prepare(displayPath());
        }
        writeFile(settings, kMediaSettings + "[Set]\r\nDir=" + display + "\r\n" + setLines);
        start();
    }
};

} // namespace harpoly::test

// A test program whose application is the program's own.
#define HARPOLY_WINDOW_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv) {                                                              \
        harpoly::ui::HarpolyApplication app(argc, argv);                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

/*
 * Runs the program: names the application, finds the settings file from the executable's folder,
 * builds the program's windows and runs the event loop until the main window's closed signal quits
 * it. A termination signal closes the main window unattended, so its settings are still saved
 * first. Any exception from setup or the loop ends in a critical box under the program's title,
 * and the run returns 1.
 */
#include "ui/app/startup.h"

#include "core/app/window_rules.h"
#include "core/platform/folders.h"
#include "core/settings/settings_location.h"
#include "ui/app/harpoly_application.h"
#include "ui/app/program_windows.h"
#include "ui/app/termination_signal.h"

#include <QMessageBox>

namespace harpoly::ui {

namespace {

void showStartupError(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kAppTitle),
                    QString::fromStdString(startupErrorText(message)), QMessageBox::Ok);
    box.exec();
}

} // namespace

int runHarpoly(HarpolyApplication& app) {
    try {
        QApplication::setApplicationName(QStringLiteral("harpoly"));
        // The run ends only through the main window's closed signal, after its settings are saved,
        // and not when the last visible window goes away.
        QApplication::setQuitOnLastWindowClosed(false);

        const std::string exeFolder = programFolder();
        const SettingsLocation location = locateSettings(exeFolder);
        ProgramWindows windows(
            MainWindowPaths{exeFolder, location.defaultFolder, location.file, location.prepared},
            &app);
        MainWindow& main = windows.main();
        QObject::connect(&main, &MainWindow::closed, &app, &QCoreApplication::quit);
        TerminationSignal termination([&main] { main.closeUnattended(); });

        main.show();
        main.activateWindow();
        app.exec();
        return 0;
    } catch (const std::exception& e) {
        showStartupError(e.what());
    } catch (...) {
        showStartupError({});
    }
    return 1;
}

} // namespace harpoly::ui

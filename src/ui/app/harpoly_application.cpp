#include "ui/app/harpoly_application.h"

#include "ui/common/virtual_keys.h"

#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace harpoly::ui {

HarpolyApplication::HarpolyApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The desktop entry the windows belong to: a Wayland compositor matches
    // them to it by this name (its app id), for the icon in the task bar and
    // the name in the window switcher.
    setDesktopFileName(QStringLiteral("org.harpoly.Harpoly"));
    // The whole interface is Japanese, whatever the user's locale: Qt's own
    // texts (standard buttons, the context menus of text fields) from its
    // Japanese translations, and dates and times in Japanese formats.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(qtTexts);
    }
}

HarpolyApplication* HarpolyApplication::instance() {
    return qobject_cast<HarpolyApplication*>(QCoreApplication::instance());
}

HarpolyApplication::~HarpolyApplication() {
    ui::setErrorHandler({});
}

bool HarpolyApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // A key press from the window system reaches notify() twice: first
        // for the window (QWidgetWindow), which then forwards it to the
        // focused widget. The handler takes it once, at the widget; the
        // propagation to parent widgets happens inside QApplication::notify.
        if (event->type() == QEvent::KeyPress && keyHandler_ && receiver->isWidgetType()) {
            const int code = virtualKeyFromQtKey(static_cast<QKeyEvent*>(event)->key());
            if (code != 0 && keyHandler_(code)) {
                return true;
            }
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

} // namespace harpoly::ui

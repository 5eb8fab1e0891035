#pragma once

#include "ui/common/error_reporting.h"

#include <QApplication>
#include <functional>
#include <string>

namespace harpoly::ui {

// The application object. It speaks Japanese whatever the locale (Qt's own
// texts and the date and time formats), and it routes two things of every window through the
// main window:
// - every key press, before the focused control sees it, to the key handler
//   (given the Windows key code; returning true swallows the key);
// - every exception that an event handler lets escape, to the error handler
//   (given the error's kind name), after which the program goes on.
class HarpolyApplication : public QApplication {
    Q_OBJECT
public:
    using KeyHandler = std::function<bool(int keyCode)>;

    HarpolyApplication(int& argc, char** argv);
    ~HarpolyApplication() override;

    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }
    // The program's error handler (see runReported).
    void setErrorHandler(ErrorHandler handler) { ui::setErrorHandler(std::move(handler)); }

    bool notify(QObject* receiver, QEvent* event) override;

    // The running application, or nullptr when the QApplication in use is a
    // plain one.
    static HarpolyApplication* instance();

private:
    KeyHandler keyHandler_;
};

} // namespace harpoly::ui

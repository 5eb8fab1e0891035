/*
 * A top-level dialog with three key-capture fields and two buttons for choosing the keys of three
 * full-screen menu items. Each time it is shown or activated, the stored keys are read into the
 * fields through the reader given to setKeyStore. They are written back through the writer only on
 * confirm. Cancel, and the window manager's close, just hide the dialog and enable and activate
 * the main window again. An event filter on the fields and buttons turns Backspace, Enter, Esc and
 * Space into the focused field's key instead of letting them press a button.
 */
#include "ui/fullscreen/shortcut_key_dialog.h"

#include "core/keys/shortcut_code.h"
#include "ui/common/ui_font.h"
#include "ui/fullscreen/hot_key_edit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace harpoly::ui {

namespace {

// Backspace, Enter, Esc and Space: a key-capture field cannot take them by
// itself, and they must neither press the buttons nor close the dialog.
int dialogKeyOf(const QKeyEvent& event) {
    // Only the key is looked at and the modifiers are dropped, so Shift+Space also gives
    // vk::Space; every other key gives 0, which eventFilter passes on untouched.
    switch (event.key()) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return vk::Space;
    default:
        return 0;
    }
}

} // namespace

// mainWindow_ may be null; cancel and showEvent check it before use.
ShortcutKeyDialog::ShortcutKeyDialog(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("THK"));
    setWindowTitle(QStringLiteral("設定"));
    setFont(uiFont(12));
    setFixedSize(242, 136);

    // Every widget is parented to the dialog, so it is deleted with it; fields and buttons get the
    // dialog as event filter, so eventFilter sees their keys first.
    const auto label = [this](const char* name, const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    const auto field = [this](const char* name, int x, int y) {
        auto* f = new HotKeyEdit(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setGeometry(x, y, 121, 18);
        f->installEventFilter(this);
        return f;
    };
    const auto button = [this](const char* name, const char* text, int x, int y) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, 75, 25);
        // No button is a default one, so Enter never clicks a button by itself.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
        return b;
    };
    label("HL", "全画面表示のショートカットキーの変更", 10, 10);
    const char* captions[] = {"進む", "戻る", "表示切替"};
    // Names and places come from the index: i = 1 gives label HL2 at y 58 and field HK2 at y 55,
    // with each row 25 pixels below the last.
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        label(("HL" + n).constData(), captions[i], 10, 33 + 25 * i);
        fields_[i] = field(("HK" + n).constData(), 70, 30 + 25 * i);
    }
    QPushButton* confirmButton = button("BHKent", "決定", 10, 105);
    QPushButton* cancelButton = button("BHKesc", "戻る", 90, 105);
    setTabOrder(fields_[0], fields_[1]);
    setTabOrder(fields_[1], fields_[2]);
    setTabOrder(fields_[2], confirmButton);
    setTabOrder(confirmButton, cancelButton);

    connect(confirmButton, &QPushButton::clicked, this, &ShortcutKeyDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &ShortcutKeyDialog::cancel);
}

void ShortcutKeyDialog::setKeyStore(KeyReader read, KeyWriter write) {
    readKey_ = std::move(read);
    writeKey_ = std::move(write);
}

void ShortcutKeyDialog::setFocusedFieldKey(int code) {
    for (HotKeyEdit* f : fields_) {
        if (f->hasFocus()) {
            f->setKey(static_cast<ShortcutCode>(code));
        }
    }
}

void ShortcutKeyDialog::showKeys() {
    // With no reader set, the fields keep what they show; the focus still moves to the first
    // field.
    for (int i = 0; readKey_ && i < 3; ++i) {
        fields_[i]->setKey(readKey_(i));
    }
    fields_[0]->setFocus(Qt::OtherFocusReason);
}

void ShortcutKeyDialog::confirm() {
    for (int i = 0; writeKey_ && i < 3; ++i) {
        writeKey_(i, fields_[i]->key());
    }
    // Writing is followed by the same hide and re-enable as the cancel button.
    cancel();
}

void ShortcutKeyDialog::cancel() {
    hide();
    if (mainWindow_ != nullptr) {
        mainWindow_->setEnabled(true);
        mainWindow_->activateWindow();
    }
}

bool ShortcutKeyDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Every activation reloads the stored keys, so edits not yet confirmed are lost when the
        // user switches away and back.
        showKeys();
    }
    return QWidget::event(event);
}

bool ShortcutKeyDialog::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride is accepted too, so these keys reach the filter as key presses rather than
    // firing shortcuts; only the KeyPress sets the key, once per press.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const int key = dialogKeyOf(*static_cast<QKeyEvent*>(event));
        if (key != 0) {
            if (event->type() == QEvent::KeyPress) {
                setFocusedFieldKey(key); // the bare key, whatever modifiers are held
            }
            event->accept();
            // Returning true keeps the key from the field or button itself, so a focused button
            // never takes Space or Enter as a click.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutKeyDialog::showEvent(QShowEvent* event) {
    // Kept above the main window, centred over it.
    if (mainWindow_ != nullptr && windowHandle() != nullptr) {
        windowHandle()->setTransientParent(mainWindow_->window()->windowHandle());
    }
    // Spontaneous shows from the window system neither move the dialog nor reload it. For example,
    // with a main frame at 100,100 sized 800 by 600, the centre is 499,399 and the dialog moves to
    // 378,331.
    if (mainWindow_ != nullptr && !event->spontaneous()) {
        const QRect frame = mainWindow_->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        // Shown means active: the fields are loaded now, not only once the
        // window system gets round to activating the dialog.
        activateWindow();
        showKeys();
    }
}

void ShortcutKeyDialog::closeEvent(QCloseEvent* event) {
    // The window manager's close acts as the cancel button, so the main
    // window is never left disabled.
    cancel();
    event->accept();
}

} // namespace harpoly::ui

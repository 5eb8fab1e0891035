/*
 * Turns a line edit into a key-capture field: setKey stores the code, shows its name or a fixed
 * text for none, and emits keyChanged, while the event overrides swallow typing, context menus and
 * mouse selection.
 */
#include "ui/fullscreen/hot_key_edit.h"

#include "core/keys/key_names.h"
#include "ui/common/virtual_keys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace harpoly::ui {

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    setKey(0);
}

void HotKeyEdit::setKey(ShortcutCode code) {
    key_ = code;
    // By the name the menu shows it with.
    const std::string name = keyName(code);
    setText(name.empty() ? QStringLiteral("なし") : QString::fromStdString(name));
    end(false);
    emit keyChanged(code);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const ShortcutCode code = shortcutFromKeyEvent(*event);
    // Code 0, as for a modifier pressed alone, keeps the previous key; the press is accepted
    // either way so no text is typed.
    if (code != 0) {
        setKey(code);
    }
    event->accept();
}

void HotKeyEdit::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void HotKeyEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void HotKeyEdit::mousePressEvent(QMouseEvent*) {
    setFocus(Qt::MouseFocusReason);
}

void HotKeyEdit::mouseDoubleClickEvent(QMouseEvent*) {}

} // namespace harpoly::ui

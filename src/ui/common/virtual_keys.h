#pragma once

#include "core/keys/shortcut_code.h"

#include <QKeyCombination>
#include <Qt>

class QKeyEvent;

namespace harpoly::ui {

// The Windows virtual-key code of a Qt key (Qt::Key), as the key map and the
// shortcut codes use them; `keypad` for a key of the numeric keypad. 0 for a
// key without one.
int virtualKeyFromQtKey(int qtKey, bool keypad = false);

// The shortcut code of a key press: its virtual-key code and the Shift, Ctrl
// and Alt bits. 0 for a key that has no code, or a modifier or lock key alone.
ShortcutCode shortcutFromKey(int qtKey, Qt::KeyboardModifiers modifiers);
ShortcutCode shortcutFromKeyEvent(const QKeyEvent& event);

// A Qt key combination that produces `code` (for synthesised key presses and
// for the key of an action).
QKeyCombination keyCombinationOf(ShortcutCode code);

} // namespace harpoly::ui

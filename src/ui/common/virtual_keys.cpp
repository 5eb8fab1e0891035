#include "ui/common/virtual_keys.h"

#include <QKeyEvent>

namespace harpoly::ui {

namespace {

struct KeyPair {
    int qt;
    int vk;
};

// Qt keys and their virtual-key codes, beside the letters, digits and
// function keys, which run in step. Where several Qt keys share a code the
// first is the one a code turns back into. The punctuation of a US keyboard
// comes plain and shifted, and the shifted digits are still the digit keys.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, vk::Back},
    {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},
    {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},
    {Qt::Key_Alt, vk::Menu},
    {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::Capital},
    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},
    {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},
    {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
    {Qt::Key_Print, vk::Snapshot},
    {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},
    {Qt::Key_NumLock, vk::NumLock},
    {Qt::Key_ScrollLock, vk::Scroll},
    {Qt::Key_Semicolon, vk::Oem1},
    {Qt::Key_Colon, vk::Oem1},
    {Qt::Key_Equal, vk::OemPlus},
    {Qt::Key_Plus, vk::OemPlus},
    {Qt::Key_Comma, vk::OemComma},
    {Qt::Key_Less, vk::OemComma},
    {Qt::Key_Minus, vk::OemMinus},
    {Qt::Key_Underscore, vk::OemMinus},
    {Qt::Key_Period, vk::OemPeriod},
    {Qt::Key_Greater, vk::OemPeriod},
    {Qt::Key_Slash, vk::Oem2},
    {Qt::Key_Question, vk::Oem2},
    {Qt::Key_QuoteLeft, vk::Oem3},
    {Qt::Key_AsciiTilde, vk::Oem3},
    {Qt::Key_BracketLeft, vk::Oem4},
    {Qt::Key_BraceLeft, vk::Oem4},
    {Qt::Key_Backslash, vk::Oem5},
    {Qt::Key_Bar, vk::Oem5},
    {Qt::Key_BracketRight, vk::Oem6},
    {Qt::Key_BraceRight, vk::Oem6},
    {Qt::Key_Apostrophe, vk::Oem7},
    {Qt::Key_QuoteDbl, vk::Oem7},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
};

// The keys of the numeric keypad other than its digits, which Qt gives as
// the main keys with the keypad modifier.
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, vk::Multiply}, {Qt::Key_Plus, vk::Add},       {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Period, vk::Decimal},    {Qt::Key_Delete, vk::Decimal}, {Qt::Key_Slash, vk::Divide},
};

bool isModifierOrLock(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

} // namespace

int virtualKeyFromQtKey(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
            return vk::Numpad0 + (qtKey - Qt::Key_0);
        }
        for (const auto& k : kKeypadKeys) {
            if (k.qt == qtKey) {
                return k.vk;
            }
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return 'A' + (qtKey - Qt::Key_A);
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return '0' + (qtKey - Qt::Key_0);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return vk::F1 + (qtKey - Qt::Key_F1);
    }
    for (const auto& k : kKeys) {
        if (k.qt == qtKey) {
            return k.vk;
        }
    }
    return 0;
}

ShortcutCode shortcutFromKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (isModifierOrLock(qtKey)) {
        return 0; // a modifier or lock key alone is no shortcut
    }
    const int key = virtualKeyFromQtKey(qtKey, modifiers.testFlag(Qt::KeypadModifier));
    if (key == 0) {
        return 0;
    }
    return shortcutCode(key, modifiers.testFlag(Qt::ShiftModifier),
                        modifiers.testFlag(Qt::ControlModifier),
                        modifiers.testFlag(Qt::AltModifier));
}

ShortcutCode shortcutFromKeyEvent(const QKeyEvent& event) {
    return shortcutFromKey(event.key(), event.modifiers());
}

QKeyCombination keyCombinationOf(ShortcutCode code) {
    const int key = virtualKeyOf(code);
    Qt::KeyboardModifiers mods;
    if (code & kShortcutShift) {
        mods |= Qt::ShiftModifier;
    }
    if (code & kShortcutCtrl) {
        mods |= Qt::ControlModifier;
    }
    if (code & kShortcutAlt) {
        mods |= Qt::AltModifier;
    }
    const auto qtKey = [](int k) { return static_cast<Qt::Key>(k); };
    if (key >= 'A' && key <= 'Z') {
        return QKeyCombination(mods, qtKey(Qt::Key_A + (key - 'A')));
    }
    if (key >= '0' && key <= '9') {
        return QKeyCombination(mods, qtKey(Qt::Key_0 + (key - '0')));
    }
    if (key >= vk::F1 && key <= vk::F24) {
        return QKeyCombination(mods, qtKey(Qt::Key_F1 + (key - vk::F1)));
    }
    if (key >= vk::Numpad0 && key <= vk::Numpad9) {
        return QKeyCombination(mods | Qt::KeypadModifier, qtKey(Qt::Key_0 + (key - vk::Numpad0)));
    }
    for (const auto& k : kKeys) {
        if (k.vk == key) {
            return QKeyCombination(mods, qtKey(k.qt));
        }
    }
    for (const auto& k : kKeypadKeys) {
        if (k.vk == key) {
            return QKeyCombination(mods | Qt::KeypadModifier, qtKey(k.qt));
        }
    }
    return QKeyCombination(mods, Qt::Key_unknown);
}

} // namespace harpoly::ui

#pragma once

#include <QString>

class QWidget;
class QPushButton;

namespace harpoly::ui {

// One page of the tool strip `Utility`. The tool strip adds the pages in
// their order, sets caption and hint, and presses `action` when Enter is
// pressed in a field of the page on show.
struct ToolTab {
    QWidget* page = nullptr; // owned by the tab widget once added
    QPushButton* action = nullptr;
    QString name;    // "TS1"
    QString caption; // "リネーム1"
    QString hint;
};

} // namespace harpoly::ui

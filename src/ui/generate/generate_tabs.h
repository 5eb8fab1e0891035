#pragma once

#include "ui/tools/tool_tab.h"

namespace harpoly::ui {

class MainServices;

// The tool tabs that make new files from the selected ones.
ToolTab makeLinkTab(MainServices& main); // TS3
ToolTab makeIconTab(MainServices& main); // TS4

} // namespace harpoly::ui

#pragma once

#include "ui/tools/tool_tab.h"

namespace harpoly::ui {

class MainServices;

// The tool tabs that rename, move or re-date the selected files.
ToolTab makeNumberedRenameTab(MainServices& main);  // TS1
ToolTab makeInsertRenameTab(MainServices& main);    // TS7
ToolTab makeReplaceRenameTab(MainServices& main);   // TS9
ToolTab makeExtensionTab(MainServices& main);       // TS2
ToolTab makeJpegWidthHeightTab(MainServices& main); // TS5
ToolTab makeJpegAreaTab(MainServices& main);        // TS6
ToolTab makeTimestampTab(MainServices& main);       // TS8

} // namespace harpoly::ui

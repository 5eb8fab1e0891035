// TS3 "リンク作成": writes a link page, an album page or a playlist of the
// listed files into the display folder.
#include "core/generate/list_file.h"
#include "ui/common/error_reporting.h"
#include "ui/generate/generate_tabs.h"
#include "ui/tools/main_services.h"
#include "ui/tools/tab_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace harpoly::ui {

ToolTab makeLinkTab(MainServices& main) {
    ToolTab tab = makeBareTab("TS3", QStringLiteral("リンク作成"),
                              QStringLiteral("表示フォルダ内のファイルのリンク等を生成します"),
                              QStringLiteral("作成"));
    auto* label = new QLabel(QStringLiteral("ファイル名"), tab.page);
    auto* fileNameEdit = new QLineEdit(tab.page);
    fileNameEdit->setObjectName("E3");
    label->setBuddy(fileNameEdit);
    auto* kindBox = new QComboBox(tab.page);
    kindBox->setObjectName("RG3");
    kindBox->addItems({QStringLiteral("リンク(html)"), QStringLiteral("アルバム(html)"),
                       QStringLiteral("メタファイル(asx)"), QStringLiteral("メタファイル(smil)")});
    kindBox->setCurrentIndex(0);
    kindBox->setToolTip(QStringLiteral("出力形式を指定"));

    auto* row = new QHBoxLayout(tab.page);
    row->addWidget(label);
    row->addWidget(fileNameEdit, 1);
    row->addWidget(kindBox);
    row->addWidget(tab.action);
    row->addStretch(1);

    const QString caption = tab.caption;
    // BEnt3Click. A page that cannot be written is reported by the
    // application's error handler here, inside the slot, rather than thrown
    // through the toolkit's signal and event code.
    QObject::connect(tab.action, &QPushButton::clicked, tab.page,
                     [&main, fileNameEdit, kindBox, caption] {
                         runReported([&] {
                             ListFileRequest request;
                             request.typedName = fileNameEdit->text().toStdString();
                             request.kindIndex = kindBox->currentIndex();
                             request.kindText = kindBox->currentText().toStdString();
                             request.caption = caption.toStdString();
                             request.history = main.undoHistory();
                             request.displayFolder = main.displayFolder();
                             request.settingsPath = main.settingsPath();
                             makeListFile(request, main.fileList(), main.prompter(),
                                          [&main] { main.previewCurrentEntry(); });
                         });
                     });
    return tab;
}

} // namespace harpoly::ui

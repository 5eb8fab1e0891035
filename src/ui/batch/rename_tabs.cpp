// The tool tabs that rename the selected files: TS1, TS7, TS9 and TS2.
#include "core/batch/batch_renames.h"
#include "ui/batch/batch_controls.h"
#include "ui/batch/batch_tabs.h"
#include "ui/tools/main_services.h"
#include "ui/tools/tab_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace harpoly::ui {

namespace {

const QString kSelectHint = QStringLiteral("左のリストからファイルを選択してください(複数可)");

// Empties the start-number field when the click is over, however it ends.
class ClearOnExit {
public:
    explicit ClearOnExit(QLineEdit* edit) : edit_(edit) {}
    // As a destructor, the clearing runs whether the handler returns or an exception leaves it.
    ~ClearOnExit() { edit_->clear(); }
    // Copying is deleted so that one guard clears the field exactly once.
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    QLineEdit* edit_;
};

} // namespace

ToolTab makeNumberedRenameTab(MainServices& main) {
    ToolTab tab =
        makeBareTab("TS1", QStringLiteral("リネーム1"), kSelectHint, QStringLiteral("変換"));
    QHBoxLayout* row = startRow(tab);
    QLineEdit* newNameEdit = addLabelledEdit(row, "E1", QStringLiteral("新ファイル名 : "),
                                             QStringLiteral("ファイル名を入力してください"));
    QLineEdit* startNumberEdit = addLabelledEdit(
        row, "E2", QStringLiteral("先頭番号 : "),
        QStringLiteral("末尾に一連番号がつきます。先頭番号を入力してください。(デフォルトは1)"));
    finishRow(row, tab);

    // BEnt1Click
    QObject::connect(
        tab.action, &QPushButton::clicked, tab.page, [&main, newNameEdit, startNumberEdit, tab] {
            // Declared first, so the field is emptied only after the rename has run; the next
            // click starts from the default again unless a number is typed.
            ClearOnExit clearStart(startNumberEdit);
            // The typed start number is read here, before the rename; the field's tooltip names 1
            // as the default.
            const std::int32_t start = numberedRenameStart(startNumberEdit->text().toStdString());
            startNumberEdit->setText(
                QString::number(start)); // the field shows the number in use while asked
            runReportingErrors(main, [&] {
                // The new name is passed as bytes in the system code page, from nameBytes, with
                // the start number already read.
                renameNumbered(batchPorts(main), main.displayFolder(), tab.caption.toStdString(),
                               nameBytes(newNameEdit->text()), start);
            });
        });
    return tab;
}

ToolTab makeInsertRenameTab(MainServices& main) {
    ToolTab tab =
        makeBareTab("TS7", QStringLiteral("リネーム2"), kSelectHint, QStringLiteral("変換"));
    QHBoxLayout* row = startRow(tab);
    // Index 0 inserts at the start (先頭に), 1 at the end (末尾に); the label follows the field, so the
    // row reads 末尾に [text] を挿入.
    QComboBox* placeBox =
        addDropDown(row, "CB7", {QStringLiteral("先頭に"), QStringLiteral("末尾に")});
    QLineEdit* insertEdit = addLabelledEdit(row, "E7", QStringLiteral("を挿入"),
                                            QStringLiteral("挿入する文字列"), true);
    finishRow(row, tab);

    // BEnt7Click
    QObject::connect(
        tab.action, &QPushButton::clicked, tab.page, [&main, placeBox, insertEdit, tab] {
            runReportingErrors(main, [&] {
                // renameInsert gets the drop-down's index and the text as code-page bytes.
                renameInsert(batchPorts(main), main.displayFolder(), tab.caption.toStdString(),
                             placeBox->currentIndex(), nameBytes(insertEdit->text()));
            });
        });
    return tab;
}

ToolTab makeReplaceRenameTab(MainServices& main) {
    ToolTab tab =
        makeBareTab("TS9", QStringLiteral("リネーム3"), kSelectHint, QStringLiteral("変換"));
    QHBoxLayout* row = startRow(tab);
    // Neither field has a tooltip: both hints are empty strings.
    QLineEdit* searchEdit =
        addLabelledEdit(row, "E91", QStringLiteral("検索する文字列 : "), QString());
    QLineEdit* replaceEdit =
        addLabelledEdit(row, "E92", QStringLiteral("置換する文字列 : "), QString());
    finishRow(row, tab);

    // BEnt9Click
    QObject::connect(
        tab.action, &QPushButton::clicked, tab.page, [&main, searchEdit, replaceEdit, tab] {
            runReportingErrors(main, [&] {
                // The search and replacement strings go through the same conversion, so both reach
                // renameReplace in the system code page.
                renameReplace(batchPorts(main), main.displayFolder(), tab.caption.toStdString(),
                              nameBytes(searchEdit->text()), nameBytes(replaceEdit->text()));
            });
        });
    return tab;
}

ToolTab makeExtensionTab(MainServices& main) {
    ToolTab tab =
        makeBareTab("TS2", QStringLiteral("拡張子変換"), kSelectHint, QStringLiteral("変換"));
    QHBoxLayout* row = startRow(tab);
    // The hint tells the user to give the new extension here.
    QLineEdit* extensionEdit =
        addLabelledEdit(row, "EExt", QStringLiteral("新拡張子 : "), QStringLiteral("拡張子を指定"));
    finishRow(row, tab);

    // BEnt2Click
    QObject::connect(tab.action, &QPushButton::clicked, tab.page, [&main, extensionEdit, tab] {
        runReportingErrors(main, [&] {
            // Like the rename tabs, this works on the files selected in the list, in the display
            // folder; the typed extension goes in as code-page bytes.
            changeExtension(batchPorts(main), main.displayFolder(), tab.caption.toStdString(),
                            nameBytes(extensionEdit->text()));
        });
    });
    return tab;
}

} // namespace harpoly::ui

// The tool tabs that move JPEG pictures by pixel size: TS5 and TS6.
#include "core/app/number_field.h"
#include "core/batch/jpeg_selection.h"
#include "ui/batch/batch_controls.h"
#include "ui/batch/batch_tabs.h"
#include "ui/tools/main_services.h"
#include "ui/tools/tab_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace harpoly::ui {

namespace {

// The hint of both tabs: matching files are moved to the output folder.
const QString kMoveHint = QStringLiteral("該当ファイルを出力フォルダへ移動します");
const QString kPixelHint = QStringLiteral("ピクセル数で指定");
// In drop-down order; the condition receives the chosen index, 0 for at least (以上), 1 for equal
// (同じ), 2 for at most (以下).
const QStringList kComparisons = {QStringLiteral("以上"), QStringLiteral("同じ"),
                                  QStringLiteral("以下")};

// A threshold field with its up-down: shows "0" at start, 0 to 10000 by 1.
QLineEdit* addThreshold(QBoxLayout* row, const QString& name, const QString& upDownName,
                        const QString& label, const QString& hint, bool labelAfter) {
    QLineEdit* edit = addLabelledEdit(row, name, label, hint, labelAfter);
    edit->setText(QStringLiteral("0"));
    auto* upDown = new UpDown(edit, 0, 10000);
    upDown->setObjectName(upDownName);
    // The up-down goes right after its field wherever the label sits, so a label placed after the
    // field ends up to the right of the up-down.
    row->insertWidget(row->indexOf(edit) + 1, upDown);
    return edit;
}

std::int32_t threshold(const QLineEdit* edit) {
    // An empty field counts as 0, passed as readNumberField's fallback.
    return readNumberField(edit->text().toStdString(), 0);
}

void selectOnClick(MainServices& main, const ToolTab& tab,
                   std::function<JpegSizeCondition()> condition) {
    // The handler copies the tab and the condition and holds main by reference; the page as
    // context drops the connection when the page goes away. The condition is called at click time,
    // so it reads the fields as they are then.
    QObject::connect(tab.action, &QPushButton::clicked, tab.page, [&main, tab, condition] {
        runReportingErrors(main, [&] {
            // Files are judged in the display folder and the matching ones go to the output
            // folder.
            selectJpegsBySize(batchPorts(main), main.displayFolder(), main.outputFolder(),
                              tab.caption.toStdString(), condition());
        });
    });
}

} // namespace

ToolTab makeJpegWidthHeightTab(MainServices& main) {
    ToolTab tab = makeBareTab("TS5", QStringLiteral("JPG選別1"), kMoveHint, QStringLiteral("実行"));
    QHBoxLayout* row = startRow(tab);
    QLineEdit* widthEdit =
        addThreshold(row, "EW", "UPW", QStringLiteral("幅 :"), kPixelHint, false);
    QComboBox* widthComparison = addDropDown(row, "CW", kComparisons);
    QComboBox* joinBox = addDropDown(row, "CX", {QStringLiteral("かつ"), QStringLiteral("または")});
    QLineEdit* heightEdit =
        addThreshold(row, "EH", "UPH", QStringLiteral("高さ :"), kPixelHint, false);
    QComboBox* heightComparison = addDropDown(row, "CH", kComparisons);
    finishRow(row, tab);

    // BEnt5Click
    selectOnClick(main, tab, [=] {
        // Example: width 以上 640, かつ, height 以下 480 gives widthAndHeight(0, 640, 0, 2, 480); または
        // would give 1 as the third argument.
        return JpegSizeCondition::widthAndHeight(
            widthComparison->currentIndex(), threshold(widthEdit), joinBox->currentIndex(),
            heightComparison->currentIndex(), threshold(heightEdit));
    });
    return tab;
}

ToolTab makeJpegAreaTab(MainServices& main) {
    ToolTab tab = makeBareTab("TS6", QStringLiteral("JPG選別2"), kMoveHint, QStringLiteral("実行"));
    QHBoxLayout* row = startRow(tab);
    // The caption goes before the field and the unit after it, hence labelAfter below: 面積 :
    // [SQ][UpDown1] 平方ピクセル.
    auto* areaLabel = new QLabel(QStringLiteral("面積 :"));
    areaLabel->setObjectName(QStringLiteral("L6"));
    row->addWidget(areaLabel);
    QLineEdit* areaEdit = addThreshold(row, "SQ", "UpDown1", QStringLiteral("平方ピクセル"),
                                       QStringLiteral("縦×横のピクセル数"), true);
    QComboBox* areaComparison = addDropDown(row, "CSQ", kComparisons);
    finishRow(row, tab);

    // BEnt6Click
    selectOnClick(main, tab, [=] {
        // Example: area 以下 300000 gives area(2, 300000).
        return JpegSizeCondition::area(areaComparison->currentIndex(), threshold(areaEdit));
    });
    return tab;
}

} // namespace harpoly::ui

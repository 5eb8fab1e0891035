// The link tab (TS3) and the icon tab (TS4) over a stand-in main window.
#include "../core/generate/generate_fakes.h"
#include "../core/generate/icon_test_files.h"
#include "ui/generate/generate_tabs.h"
#include "ui/tools/main_services.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace harpoly;
using namespace harpoly::generate_test;

namespace {

// Services for the generate tabs, built from the shared fakes, with separate program, display and
// output folders. previews counts calls to previewCurrentEntry, and window gives the tabs a real
// parent widget.
class FakeMain : public ui::MainServices {
public:
    ScriptedPrompter prompts;
    RecordingBusy busyIndicator;
    FakeFileList list;
    TempFolder display;
    TempFolder output;
    TempFolder program;
    int previews = 0;
    QWidget window;

    Prompter& prompter() override { return prompts; }
    BusyIndicator& busy() override { return busyIndicator; }
    FileListPort& fileList() override { return list; }
    std::string programFolder() const override { return program.path(); }
    std::string displayFolder() const override { return display.path(); }
    std::string outputFolder() const override { return output.path(); }
    // This must name the same file that program.write("harpoly.ini") creates, because the link
    // test puts its extension list there.
    std::string settingsPath() const override { return program.path() + "harpoly.ini"; }
    void previewCurrentEntry() override { ++previews; }
    void showInfo(const std::string&) override {}
    QWidget* mainWindow() override { return &window; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

class GenerateTabsTest : public QObject {
    Q_OBJECT

private slots:
    // The settings list mpg and wmv as media. With kind index 2 (asx), only clip.WMV is written
    // into プレイ.asx, so the extension matches regardless of case and memo.txt is left out. One
    // question is shown and one refresh follows.
    void linkTabWritesTheChosenKind() {
        FakeMain main;
        main.program.write("harpoly.ini", "[Ext]\r\nWM=mpg,wmv\r\n");
        main.list.names = {"clip.WMV", "memo.txt"};
        ui::ToolTab tab = ui::makeLinkTab(main);
        std::unique_ptr<QWidget> page(tab.page);
        QCOMPARE(tab.caption, QStringLiteral("リンク作成"));
        auto* fileNameEdit = page->findChild<QLineEdit*>("E3");
        auto* kindBox = page->findChild<QComboBox*>("RG3");
        QVERIFY(fileNameEdit && kindBox);
        QCOMPARE(kindBox->count(), 4);
        QCOMPARE(kindBox->currentText(), QStringLiteral("リンク(html)"));
        QCOMPARE(tab.action->objectName(), QStringLiteral("BEnt3"));

        fileNameEdit->setText(QStringLiteral("プレイ"));
        kindBox->setCurrentIndex(2);
        tab.action->click();
        QCOMPARE(main.prompts.boxes.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(main.prompts.boxes[0].text),
                 QStringLiteral("メタファイル(asx)を作成ますか? (ファイル名:プレイ.asx)"));
        QCOMPARE(
            main.display.read("プレイ.asx"),
            std::string(" \r\n<asx>\r\n<ENTRY><REF HREF=\"clip.WMV\" /></ENTRY>\r\n</ASX>\r\n"));
        QCOMPARE(main.list.refreshedWith.size(), std::size_t{1});
    }

    // A fake executable holding two icons is made the current entry. Extracting it in format 2
    // writes tool-0.jpg and tool-1.jpg into the output folder and shows the current entry's
    // preview once.
    void iconTabExtractsTheCurrentItem() {
        FakeMain main;
        using namespace harpoly::icon_test;
        main.display.writeBytes("tool.exe",
                                peFile({{solidImage(32, 4, 9)}, {solidImage(32, 4, 12)}}));
        main.list.names = {"readme.txt", "tool.exe"};
        // Index 1 makes tool.exe, not readme.txt, the entry that is extracted.
        main.list.current = 1;
        ui::ToolTab tab = ui::makeIconTab(main);
        std::unique_ptr<QWidget> page(tab.page);
        auto* formatBox = page->findChild<QComboBox*>("RG4");
        QVERIFY(formatBox);
        QCOMPARE(formatBox->currentText(), QStringLiteral("ビットマップ(bmp)"));
        QVERIFY(main.prompts.boxes.empty()); // the initial choice shows nothing

        formatBox->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // choice would.
        emit formatBox->activated(2);
        QVERIFY(main.prompts.boxes.empty());
        formatBox->setCurrentIndex(0);
        emit formatBox->activated(0);
        QCOMPARE(main.prompts.boxes.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(main.prompts.boxes[0].text),
                 QStringLiteral("アイコン形式の正常出力は16色アイコンだけです。"));

        formatBox->setCurrentIndex(2);
        // Cleared so that the count below holds only the click's own message.
        main.prompts.boxes.clear();
        tab.action->click();
        QCOMPARE(main.prompts.boxes.size(), std::size_t{1});
        QVERIFY(main.output.exists("tool-0.jpg"));
        QVERIFY(main.output.exists("tool-1.jpg"));
        QCOMPARE(main.busyIndicator.begun, 2);
        QVERIFY(main.busyIndicator.ended);
        QCOMPARE(main.previews, 1);
    }
};

QTEST_MAIN(GenerateTabsTest)
#include "generate_tabs_test.moc"

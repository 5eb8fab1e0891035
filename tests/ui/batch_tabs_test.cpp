// Builds the batch tabs through their factories and drives one click end to end.
#include "core/app/ui_ports.h"
#include "core/browse/file_list_port.h"
#include "core/imaging/icon_writers.h"
#include "core/imaging/image.h"
#include "ui/batch/batch_tabs.h"
#include "ui/tools/main_services.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <fstream>
#include <memory>

using namespace harpoly;

namespace {

class ListOfNames : public FileListPort {
public:
    int count() const override { return static_cast<int>(names.size()); }
    std::string name(int i) const override { return names.at(i); }
    // The index is ignored: while selected is true, every name counts as selected, so a rename
    // click covers the whole list.
    bool isSelected(int) const override { return selected; }
    // An empty list never reports a selection, even with selected still true.
    bool anySelected() const override { return selected && !names.empty(); }
    // The first name is always the current entry, and -1 stands for an empty list.
    int currentIndex() const override { return names.empty() ? -1 : 0; }
    void refresh(const std::string& name) override { refreshed.push_back(name); }
    std::vector<std::string> names;
    std::vector<std::string> refreshed;
    bool selected = true;
};

class Answers : public Prompter {
public:
    bool ask(const std::string& q, const std::string& c, const std::string&) override {
        question = q;
        caption = c;
        if (whileAsked) {
            whileAsked();
        }
        return answer;
    }
    // Text and caption are joined with "|" so that one comparison checks both, for example
    // "ファイルが選択されていません。|処理中止".
    void notice(const std::string& t, const std::string& c) override {
        noticed = t + "|" + c;
        if (whileAsked) {
            whileAsked();
        }
    }
    std::string question, caption, noticed;
    std::function<void()> whileAsked; // runs while a question or a notice is shown
    bool answer = true;
};

// Counts steps only; begin and end are accepted and dropped.
class NoBusy : public BusyIndicator {
public:
    void begin(int) override {}
    void step() override { ++steps; }
    void end() override {}
    int steps = 0;
};

class FakeMain : public ui::MainServices {
public:
    Prompter& prompter() override { return answers; }
    BusyIndicator& busy() override { return bar; }
    FileListPort& fileList() override { return list; }
    std::string programFolder() const override { return folder; }
    std::string displayFolder() const override { return folder; }
    // With no output folder set, output goes to the same folder as the display, as in the rename
    // tests.
    std::string outputFolder() const override { return output.empty() ? folder : output; }
    // Plain concatenation, so folder must end with a separator: "/tmp/x/" gives
    // "/tmp/x/harpoly.ini".
    std::string settingsPath() const override { return folder + "harpoly.ini"; }
    void previewCurrentEntry() override {}
    void showInfo(const std::string& text) override { info = text; }
    QWidget* mainWindow() override { return nullptr; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    std::string folder;
    std::string output;
    Answers answers;
    NoBusy bar;
    ListOfNames list;
    std::string info;
};

} // namespace

class BatchTabsTest : public QObject {
    Q_OBJECT

private slots:
    // Two files, both selected, renamed from start number 7. x.JPG becomes 旅行7.jpg and y.txt
    // becomes 旅行8.txt, so the number climbs in list order and the new extensions come out lower
    // case.
    void numberedRenameClick() {
        QTemporaryDir dir;
        FakeMain main;
        // The trailing slash is needed because the file names are appended directly.
        main.folder = dir.path().toStdString() + "/";
        for (const char* n : {"x.JPG", "y.txt"}) {
            // Each file holds its own name as content; the temporary stream closes at the end of
            // the statement, so the file is complete before the tab is built.
            std::ofstream(main.folder + n) << n;
            main.list.names.push_back(n);
        }
        ui::ToolTab tab = ui::makeNumberedRenameTab(main);
        // The test takes ownership of the page so that it is deleted when the test ends.
        std::unique_ptr<QWidget> page(tab.page);
        QCOMPARE(tab.caption, QStringLiteral("リネーム1"));
        auto* newNameEdit = page->findChild<QLineEdit*>("E1");
        auto* startNumberEdit = page->findChild<QLineEdit*>("E2");
        QVERIFY(newNameEdit && startNumberEdit);
        newNameEdit->setText(QStringLiteral("旅行"));
        // The leading blank is typed on purpose: the field must show "7" while the question is up
        // and be empty after the click.
        startNumberEdit->setText(QStringLiteral(" 7"));
        QString shownWhileAsked;
        // Captures by reference and runs inside ask, so it sees the field as it stands during the
        // question.
        main.answers.whileAsked = [&] { shownWhileAsked = startNumberEdit->text(); };

        QTest::mouseClick(tab.action, Qt::LeftButton);

        QCOMPARE(QString::fromStdString(main.answers.question),
                 QStringLiteral("選択ファイルを旅行7等に変更しますか?"));
        QCOMPARE(QString::fromStdString(main.answers.caption), QStringLiteral("リネーム1"));
        QCOMPARE(shownWhileAsked, QStringLiteral("7"));
        QVERIFY(startNumberEdit->text().isEmpty());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("旅行7.jpg"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("旅行8.txt"))));
        // Only the entry at currentIndex 0, now 旅行7.jpg, is expected to be passed back to refresh.
        QCOMPARE(main.list.refreshed, std::vector<std::string>{"旅行7.jpg"});
    }

    void controlsStartAsTheyShould() {
        // No folder or files are set; only the controls' starting values are read, then the
        // timestamp tab is clicked once.
        FakeMain main;
        ui::ToolTab widthHeightTab = ui::makeJpegWidthHeightTab(main);
        std::unique_ptr<QWidget> page5(widthHeightTab.page);
        QCOMPARE(widthHeightTab.action->objectName(), QStringLiteral("BEnt5"));
        QCOMPARE(page5->findChild<QLineEdit*>("EW")->text(), QStringLiteral("0"));
        QCOMPARE(page5->findChild<QComboBox*>("CX")->currentText(), QStringLiteral("かつ"));
        QVERIFY(page5->findChild<QWidget*>("UPW"));
        ui::ToolTab timestampTab = ui::makeTimestampTab(main);
        std::unique_ptr<QWidget> page8(timestampTab.page);
        QCOMPARE(page8->findChild<QComboBox*>("CB8")->currentText(), QStringLiteral("更新日時"));
        QCOMPARE(page8->findChild<QDateEdit*>("DT1")->date(), QDate::currentDate());
        // a.jpg exists only as a list name; no file is written for it.
        main.list.names = {"a.jpg"};
        // Index 0 is the choice whose click ends in the notice below, not the starting 更新日時.
        page8->findChild<QComboBox*>("CB8")->setCurrentIndex(0);
        QTest::mouseClick(timestampTab.action, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(main.answers.noticed),
                 QStringLiteral("この環境では作成日時を変更できません。|タイムスタンプ"));
    }

    // The start number shows normalised while the question or the refusal
    // notice is up, and the field is empty afterwards however the click ends.
    void startNumberFieldAroundTheQuestion() {
        // One row per scenario: what is typed in E2, whether the entry is selected, the prompt's
        // answer, the expected field text during the prompt, and the expected notice.
        struct Case {
            const char* what;
            QString typed;
            bool selected;
            bool answer;
            QString shownWhileAsked;
            const char* noticed;
            const char* renamedTo; // nullptr: x.JPG keeps its name
        };
        // "abc" and "7 " both show as 1 during the question and rename to a1.jpg, while " 7" shows
        // as 7. Cancel and an empty selection leave x.JPG as it is; only the empty selection
        // raises the 処理中止 notice.
        const Case cases[] = {
            {"not a number, OK", QStringLiteral("abc"), true, true, QStringLiteral("1"), "",
             "a1.jpg"},
            {"trailing blank, OK", QStringLiteral("7 "), true, true, QStringLiteral("1"), "",
             "a1.jpg"},
            {"Cancel", QStringLiteral("7"), true, false, QStringLiteral("7"), "", nullptr},
            {"nothing selected", QStringLiteral(" 7"), false, true, QStringLiteral("7"),
             "ファイルが選択されていません。|処理中止", nullptr},
        };
        // Each case gets its own folder and services, so a rename from one case cannot affect the
        // next.
        for (const Case& c : cases) {
            QTemporaryDir dir;
            FakeMain main;
            main.folder = dir.path().toStdString() + "/";
            std::ofstream(main.folder + "x.JPG") << "x";
            main.list.names = {"x.JPG"};
            main.list.selected = c.selected;
            main.answers.answer = c.answer;
            ui::ToolTab tab = ui::makeNumberedRenameTab(main);
            std::unique_ptr<QWidget> page(tab.page);
            page->findChild<QLineEdit*>("E1")->setText(QStringLiteral("a"));
            auto* startNumberEdit = page->findChild<QLineEdit*>("E2");
            startNumberEdit->setText(c.typed);
            QString shown;
            main.answers.whileAsked = [&] { shown = startNumberEdit->text(); };

            QTest::mouseClick(tab.action, Qt::LeftButton);

            QVERIFY2(shown == c.shownWhileAsked, c.what);
            // noticed stays "" when no notice is shown, which matches the first three rows.
            QVERIFY2(main.answers.noticed == c.noticed, c.what);
            QVERIFY2(startNumberEdit->text().isEmpty(), c.what);
            // The folder must hold exactly one file, either x.JPG or its single new name.
            const QStringList files = QDir(dir.path()).entryList(QDir::Files);
            QVERIFY2(files == QStringList{QString::fromUtf8(c.renamedTo ? c.renamedTo : "x.JPG")},
                     c.what);
        }
    }

    // The thresholds and lists of both JPEG tabs as the user sets them, on a
    // 640 x 480 picture: a value typed beyond the up-down's range counts as
    // typed, and a text that is not a plain number reads as 0.
    void jpegTabsReadTheirFieldsAsTyped() {
        // first and firstItem fill SQ and CSQ on the area tab, or EW and CW on the width-height
        // tab; the remaining fields are only used on the width-height tab.
        struct Case {
            const char* what;
            bool areaTab;
            QString first;  // EW or SQ
            int firstItem;  // CW or CSQ
            int join;       // CX
            QString height; // EH
            int heightItem; // CH
            bool moved;
        };
        // The picture is 640 × 480 = 307200, so the first row's threshold equals its area and the
        // second is one below it. Width 640 fails "at least 800" while height 480 meets "at most
        // 480", so "and" keeps the file and "or" moves it. "1,000" and "800 " read as 0, and width
        // 640 ≥ 0 moves it.
        const Case cases[] = {
            {"area equal to the product", true, QStringLiteral("307200"), 1, 0, {}, 0, true},
            {"area at most one less", true, QStringLiteral("307199"), 2, 0, {}, 0, false},
            {"width at least 800 and height at most 480", false, QStringLiteral("800"), 0, 0,
             QStringLiteral("480"), 2, false},
            {"width at least 800 or height at most 480", false, QStringLiteral("800"), 0, 1,
             QStringLiteral("480"), 2, true},
            {"width equal 640 and height at least 0", false, QStringLiteral("640"), 1, 0,
             QStringLiteral("0"), 0, true},
            {"width 1,000 reads as 0", false, QStringLiteral("1,000"), 0, 0, QStringLiteral("0"), 0,
             true},
            {"width with a trailing blank reads as 0", false, QStringLiteral("800 "), 0, 0,
             QStringLiteral("0"), 0, true},
        };
        // Encoded once and written into every case's display folder.
        const std::vector<std::uint8_t> picture = encodeJpeg(RgbaImage(640, 480, 0xFF808080u));
        for (const Case& c : cases) {
            QTemporaryDir display, output;
            FakeMain main;
            main.folder = display.path().toStdString() + "/";
            // Separate display and output folders make a move visible as the file leaving one and
            // appearing in the other.
            main.output = output.path().toStdString() + "/";
            std::ofstream(main.folder + "p.jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(picture.data()),
                       static_cast<std::streamsize>(picture.size()));
            main.list.names = {"p.jpg"};
            // Nothing is selected, yet the cases still expect p.jpg to be judged and moved or
            // kept.
            main.list.selected = false;
            ui::ToolTab tab =
                c.areaTab ? ui::makeJpegAreaTab(main) : ui::makeJpegWidthHeightTab(main);
            std::unique_ptr<QWidget> page(tab.page);
            if (c.areaTab) {
                page->findChild<QLineEdit*>("SQ")->setText(c.first);
                page->findChild<QComboBox*>("CSQ")->setCurrentIndex(c.firstItem);
            } else {
                page->findChild<QLineEdit*>("EW")->setText(c.first);
                page->findChild<QComboBox*>("CW")->setCurrentIndex(c.firstItem);
                page->findChild<QComboBox*>("CX")->setCurrentIndex(c.join);
                page->findChild<QLineEdit*>("EH")->setText(c.height);
                page->findChild<QComboBox*>("CH")->setCurrentIndex(c.heightItem);
            }

            QTest::mouseClick(tab.action, Qt::LeftButton);

            // Every case expects the same question, including the cases where nothing moves.
            QVERIFY2(main.answers.question == "出力フォルダに対象ファイルを移動しますか?", c.what);
            // Together with the next check, this requires exactly one of the two folders to hold
            // p.jpg.
            QVERIFY2(QFile::exists(output.filePath(QStringLiteral("p.jpg"))) == c.moved, c.what);
            QVERIFY2(QFile::exists(display.filePath(QStringLiteral("p.jpg"))) != c.moved, c.what);
        }
    }
};

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(BatchTabsTest)
#include "batch_tabs_test.moc"

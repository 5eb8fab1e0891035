// The undo in the main window: Ctrl+Z and the file list's context menu after
// a rename of the tool strip, and a restart between the rename and the undo.
#include "window_rig.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace harpoly;
using harpoly::test::writeFile;

namespace {

struct Window : test::WindowRig {
    Window() {
        writeFile(settings, test::seedSettingsText() + "[Set]\r\nDir=" + display + "\r\n");
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
            writeFile(display + name, name);
        }
    }
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < fileList->model()->rowCount(); ++i) {
            names << fileList->model()->index(i, 0).data().toString();
        }
        return names;
    }
    // Renames a, b and c with リネーム1 to 旅1..旅3, with c current.
    void renameThree() {
        auto* selection = fileList->selectionModel();
        auto* model = fileList->model();
        selection->setCurrentIndex(model->index(2, 0), QItemSelectionModel::ClearAndSelect);
        for (int row : {0, 1}) {
            selection->select(model->index(row, 0), QItemSelectionModel::Select);
        }
        QWidget* page = nullptr;
        for (int i = 0; i < toolStrip->count(); ++i) {
            if (toolStrip->widget(i)->objectName() == QLatin1String("TS1")) {
                toolStrip->setCurrentIndex(i);
                page = toolStrip->widget(i);
            }
        }
        QVERIFY(page != nullptr);
        page->findChild<QLineEdit*>("E1")->setText(QStringLiteral("旅"));
        page->findChild<QLineEdit*>("E2")->setText(QStringLiteral("1"));
        QTest::mouseClick(page->findChild<QPushButton*>("BEnt1"), Qt::LeftButton);
        QCOMPARE(listed(), (QStringList{"d.txt", "旅1.txt", "旅2.txt", "旅3.txt"}));
        QCOMPARE(currentName(), QStringLiteral("旅3.txt"));
    }
    QAction* undoAction() const { return mainWindow->findChild<QAction*>("undoAction"); }
};

const QStringList kBefore{"a.txt", "b.txt", "c.txt", "d.txt"};

} // namespace

class UndoWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Ctrl+Z, the context menu's item, and the action after a restart all
    // ask once and give the old names back, the current entry kept.
    void undoesTheRename_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+Z") << "key";
        QTest::newRow("context menu") << "menu";
        QTest::newRow("after a restart") << "restart";
    }
    void undoesTheRename() {
        QFETCH(QString, how);
        Window w;
        w.start();
        w.renameThree();
        if (QTest::currentTestFailed()) {
            return;
        }
        if (how == "restart") {
            w.mainWindow->close();
            w.windows.reset();
            w.start();
            QCOMPARE(w.listed(), (QStringList{"d.txt", "旅1.txt", "旅2.txt", "旅3.txt"}));
            w.fileList->setCurrentIndex(w.fileList->model()->index(3, 0));
        }
        w.prompter.asked.clear();
        w.prompter.details.clear();
        if (how == "menu") {
            QCOMPARE(w.fileList->contextMenuPolicy(), Qt::ActionsContextMenu);
            QCOMPARE(w.fileList->actions().size(), 1);
            QAction* item = w.fileList->actions().first();
            QCOMPARE(item->text(), QStringLiteral("元に戻す"));
            item->trigger();
        } else {
            QTest::keyClick(w.fileList, Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(w.prompter.asked.size(), 1);
        QVERIFY2(w.prompter.asked[0].startsWith(QStringLiteral("元に戻す|リネーム1(")),
                 qPrintable(w.prompter.asked[0]));
        QVERIFY(w.prompter.asked[0].endsWith(QStringLiteral(")の変更を元に戻しますか?")));
        QCOMPARE(w.prompter.details[0],
                 QStringLiteral("旅3.txt -> c.txt\n旅2.txt -> b.txt\n旅1.txt -> a.txt\n"));
        QCOMPARE(w.listed(), kBefore);
        QCOMPARE(w.currentName(), QStringLiteral("c.txt"));
        QCOMPARE(w.fileList->currentIndex().row(), 2);
        QVERIFY(w.prompter.notices.isEmpty());
        QVERIFY(!w.progressBar->isVisible());

        // Nothing left: a notice, nothing asked.
        QTest::keyClick(w.fileList, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.prompter.asked.size(), 1);
        QCOMPARE(w.prompter.notices,
                 QStringList{QStringLiteral("元に戻す|元に戻せる処理はありません。")});
    }

    void cancelKeepsTheNewNames() {
        Window w;
        w.start();
        w.renameThree();
        w.prompter.answer = false;
        w.undoAction()->trigger();
        QCOMPARE(w.listed(), (QStringList{"d.txt", "旅1.txt", "旅2.txt", "旅3.txt"}));
        QVERIFY(w.prompter.notices.isEmpty());
    }
};

HARPOLY_WINDOW_TEST_MAIN(UndoWindowTest)
#include "undo_window_test.moc"

// Full-screen view: entering and leaving, stepping through the list with the
// menu keys, the picture modes and their scrolling, and the ways out.
#include "media_fixtures.h"
#include "ui/browse/preview_box.h"
#include "ui/media/media_player.h"
#include "ui/picture/image_pane.h"
#include "window_rig.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QWindow>

using Windows = harpoly::test::StartedWindows;
namespace t = harpoly::test;

namespace {

constexpr int kWait = 15000;

// a.bmp, b.txt, c.bmp (larger than any screen here), d.mpg, in list order.
void fillFolder(const QString& folder) {
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    small.save(folder + "/a.bmp");
    t::writeBytes(folder + "/b.txt", "hello\n");
    QImage big(1500, 1200, QImage::Format_RGB32);
    big.fill(Qt::blue);
    big.save(folder + "/c.bmp");
    t::makeMpg(folder + "/d.mpg", 3);
}

} // namespace

class FullScreenTest : public QObject {
    Q_OBJECT

    static QWidget* target(Windows& w) {
        QWidget* focus = w.fullScreen->focusWidget();
        return focus != nullptr ? focus : w.fullScreen;
    }
    static void key(Windows& w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(target(w), k, m);
    }
    static void enter(Windows& w) {
        w.fullScreenButton->click();
        QVERIFY(QTest::qWaitForWindowExposed(w.fullScreen));
    }
    static QString fullName(Windows& w) { return w.fullScreen->statusText(0); }
    static harpoly::ui::PanelBar* statusBar(Windows& w) {
        return w.fullScreen->findChild<harpoly::ui::PanelBar*>(QStringLiteral("SF"));
    }

private slots:
    void entersAndLeavesWithTheSavedCheckBoxes() {
        Windows w(fillFolder, "Preview=1\r\nAutoPlay=0\r\n");
        QVERIFY(w.previewOffBox->isChecked());
        QVERIFY(!w.autoPlayBox->isChecked());
        auto& list = w.mainWindow->fileList();
        // The user selects b.txt and c.bmp; c.bmp is current.
        QItemSelectionModel* view = w.fileList->selectionModel();
        w.mainWindow->makeEntryCurrent(2);
        for (int row : {1, 2}) {
            view->select(w.fileList->model()->index(row, 0), QItemSelectionModel::Select);
        }
        QVERIFY(!list.isSelected(0) && list.isSelected(1) && list.isSelected(2));
        const QList<int> sizes = w.splitter->sizes();

        enter(w);
        QVERIFY(w.mainWindow->fullScreenOn());
        QVERIFY(!w.mainWindow->isEnabled());
        QCOMPARE(w.splitter->sizes(), sizes);
        // The whole screen, whether or not a window manager maximises it.
        QCOMPARE(w.fullScreen->geometry(), w.mainWindow->screen()->availableGeometry());
        QVERIFY(statusBar(w)->isVisible());
        QCOMPARE(statusBar(w)->geometry().bottom(), w.fullScreen->height() - 1);
        QVERIFY(!w.previewOffBox->isChecked()); // every file previewed
        QVERIFY(w.autoPlayBox->isChecked());    // media plays at once
        QCOMPARE(fullName(w), QStringLiteral(" c.bmp"));
        QVERIFY(w.fullScreen->statusText(1).startsWith(" 幅 1500  高さ 1200"));
        QCOMPARE(w.fullScreen->statusText(3), QStringLiteral(" 右クリックで操作"));
        QTRY_VERIFY(w.imagePane->isVisible()); // once decoded

        w.item("N1")->trigger();
        QCOMPARE(fullName(w), QStringLiteral(" d.mpg"));
        QVERIFY(w.player->isPlaying());
        // Stretched over the whole preview area, under the buttons.
        QCOMPARE(w.player->displayRect(), w.mediaPanel->rect());
        QVERIFY(w.positionSlider->width() > 0); // as wide as in the main window
        QTRY_VERIFY_WITH_TIMEOUT(w.fullScreen->statusText(2).startsWith(" 経過時間 "), kWait);
        // The slider shows the position there but never seeks.
        w.positionSlider->setFocus();
        w.positionSlider->setValue(2);
        QVERIFY(w.player->isPlaying());

        w.item("N1")->trigger(); // on the last entry: the first
        QCOMPARE(fullName(w), QStringLiteral(" a.bmp"));
        QCOMPARE(w.fullScreen->statusText(2), QString()); // the elapsed panel emptied
        w.item("N2")->trigger();                          // on the first entry: the last
        QCOMPARE(fullName(w), QStringLiteral(" d.mpg"));
        w.item("N2")->trigger();
        w.item("N2")->trigger();
        QCOMPARE(fullName(w), QStringLiteral(" b.txt"));

        w.item("N9")->trigger();
        QVERIFY(!w.mainWindow->fullScreenOn());
        QVERIFY(w.mainWindow->isEnabled());
        QVERIFY(!w.fullScreen->isVisible());
        QCOMPARE(w.previewBox->parentWidget(), w.splitter);
        QCOMPARE(w.splitter->indexOf(w.previewBox), 1);
        QCOMPARE(w.splitter->sizes(), sizes); // the list keeps its width
        QVERIFY(w.previewOffBox->isChecked());
        QVERIFY(!w.autoPlayBox->isChecked());
        // The selection is as it was; the current item is the last one shown.
        QVERIFY(!list.isSelected(0) && list.isSelected(1) && list.isSelected(2) &&
                !list.isSelected(3));
        QCOMPARE(view->selectedRows().size(), 2);
        QCOMPARE(view->currentIndex().row(), 1);
        QCOMPARE(w.currentName(), QStringLiteral("b.txt"));
        QCOMPARE(w.info(), QStringLiteral(" サイズ 0KB")); // PV checked again: size only
    }

    void stepsWithTheMenuKeysAndASingleEntry() {
        Windows w([](const QString& folder) { t::writeBytes(folder + "/only.txt", "x"); });
        enter(w);
        QCOMPARE(fullName(w), QStringLiteral(" only.txt"));
        key(w, Qt::Key_Return);
        QCOMPARE(fullName(w), QStringLiteral(" only.txt"));
        key(w, Qt::Key_Backspace);
        QCOMPARE(fullName(w), QStringLiteral(" only.txt"));
        QVERIFY(w.mainWindow->fullScreenOn());
        key(w, Qt::Key_Escape);
        QVERIFY(!w.mainWindow->fullScreenOn());
        QVERIFY(w.mainWindow->isEnabled());
    }

    void anEmptyListHasNothingToShow() {
        Windows w;
        enter(w);
        w.item("N1")->trigger();
        QCOMPARE(w.fullScreen->statusText(1), QStringLiteral(" ファイルが指定されていません"));
        QCOMPARE(fullName(w), QStringLiteral(" ")); // no file: the name panel keeps its text
        w.item("N2")->trigger();
        QCOMPARE(w.fullScreen->statusText(1), QStringLiteral(" ファイルが指定されていません"));
        w.item("N9")->trigger();
    }

    void functionKeysDoNothingUnlessMadeMenuKeys() {
        Windows w(fillFolder);
        w.mainWindow->makeEntryCurrent(0);
        enter(w);
        key(w, Qt::Key_F9);
        key(w, Qt::Key_F7);
        QCOMPARE(fullName(w), QStringLiteral(" a.bmp"));
        QVERIFY(w.mainWindow->fullScreenOn());
        QVERIFY(w.mainWindow->findChildren<QWidget*>(QStringLiteral("TFolder")).isEmpty());
        // F9 made the next-file key acts as that item.
        w.mainWindow->fullScreenMenu().setShortcut(0, 120);
        key(w, Qt::Key_F9);
        QCOMPARE(fullName(w), QStringLiteral(" b.txt"));
        key(w, Qt::Key_Return); // no longer a menu key
        QCOMPARE(fullName(w), QStringLiteral(" b.txt"));
        // A key given to two items acts for the first of them.
        w.mainWindow->fullScreenMenu().setShortcut(1, 120);
        key(w, Qt::Key_F9);
        QCOMPARE(fullName(w), QStringLiteral(" c.bmp"));
        // Escape made the next-file key steps; leaving goes through the menu.
        w.mainWindow->fullScreenMenu().setShortcut(0, 27);
        key(w, Qt::Key_Escape);
        QCOMPARE(fullName(w), QStringLiteral(" d.mpg"));
        QVERIFY(w.mainWindow->fullScreenOn());
        w.item("N9")->trigger();
        QVERIFY(!w.mainWindow->fullScreenOn());
    }

    void naturalSizeScrollsInSteps() {
        Windows w(fillFolder);
        w.mainWindow->makeEntryCurrent(2);
        enter(w);
        QScrollBar* h = w.previewBox->horizontalScrollBar();
        QScrollBar* v = w.previewBox->verticalScrollBar();
        QCOMPARE(w.imagePane->mode(), harpoly::PictureMode::Fit);
        key(w, Qt::Key_Insert);
        QCOMPARE(w.imagePane->mode(), harpoly::PictureMode::Natural);
        QTRY_VERIFY(h->maximum() > 100 && v->maximum() > 100);
        key(w, Qt::Key_Right);
        key(w, Qt::Key_Right);
        QCOMPARE(h->value(), 30);
        key(w, Qt::Key_Left);
        QCOMPARE(h->value(), 15);
        key(w, Qt::Key_Down);
        QCOMPARE(v->value(), 15);
        key(w, Qt::Key_Up);
        key(w, Qt::Key_Up); // stays at the top
        QCOMPARE(v->value(), 0);
        // The wheel: a notch down is Down, with Shift it is Right.
        QWidget* under = w.previewBox->viewport();
        const QPoint at(10, 10);
        const auto turn = [&](QPoint delta, Qt::KeyboardModifiers m) {
            QWheelEvent e(at, under->mapToGlobal(at), {}, delta, Qt::NoButton, m, Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(under, &e);
        };
        const auto wheel = [&](int delta, Qt::KeyboardModifiers m) { turn({0, delta}, m); };
        wheel(-120, Qt::NoModifier);
        wheel(-240, Qt::NoModifier);
        QCOMPARE(v->value(), 45);
        wheel(120, Qt::NoModifier);
        QCOMPARE(v->value(), 30);
        wheel(-120, Qt::ShiftModifier);
        QCOMPARE(h->value(), 30);
        wheel(120, Qt::ShiftModifier);
        QCOMPARE(h->value(), 15);
        // A wheel tilted sideways scrolls sideways, never up or down.
        turn({-120, 0}, Qt::NoModifier);
        QCOMPARE(h->value(), 30);
        QCOMPARE(v->value(), 30);
        turn({120, 0}, Qt::NoModifier);
        turn({120, 0}, Qt::NoModifier);
        QCOMPARE(h->value(), 0);
        QCOMPARE(v->value(), 30);
        // The next picture starts at the top-left, still at its own size.
        key(w, Qt::Key_Backspace);
        key(w, Qt::Key_Return);
        QCOMPARE(fullName(w), QStringLiteral(" c.bmp"));
        QCOMPARE(h->value(), 0);
        QCOMPARE(v->value(), 0);
        QCOMPARE(w.imagePane->mode(), harpoly::PictureMode::Natural);
        QCOMPARE(w.imagePane->drawnRect(), QRect(0, 0, 1500, 1200));
        // Leaving returns the main window's preview to fit mode.
        key(w, Qt::Key_Escape);
        QCOMPARE(w.imagePane->mode(), harpoly::PictureMode::Fit);
    }

    void theStatusBarAndTheWindowManagersCloseLeave() {
        Windows w(fillFolder);
        enter(w);
        QTest::mouseClick(static_cast<QWidget*>(statusBar(w)->panel(1)), Qt::LeftButton);
        QVERIFY(!w.mainWindow->fullScreenOn());
        QVERIFY(w.mainWindow->isEnabled());
        QVERIFY(!w.fullScreen->isVisible());

        enter(w);
        QVERIFY(w.mainWindow->fullScreenOn());
        w.fullScreen->close();
        QVERIFY(!w.mainWindow->fullScreenOn());
        QVERIFY(w.mainWindow->isEnabled());
        QVERIFY(!w.fullScreen->isVisible());
    }

    void theMenuShowsItsKeysByName() {
        Windows w(fillFolder);
        QCOMPARE(w.item("N1")->text(), QStringLiteral("進む\tEnter"));
        QCOMPARE(w.item("N2")->text(), QStringLiteral("戻る\tBkSp"));
        QCOMPARE(w.item("N3")->text(), QStringLiteral("表示切替\tIns"));
        QCOMPARE(w.item("N9")->text(), QStringLiteral("閉じる\tEsc"));
        enter(w);
        QWidget* on = w.previewBox->viewport();
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), on->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(on, &e);
        QTRY_VERIFY(w.mainWindow->findChild<QMenu*>("POP")->isVisible());
        w.mainWindow->findChild<QMenu*>("POP")->close();
        w.item("N9")->trigger();
    }

    // A right-click as a real mouse gives it (press, then release where it was
    // pressed) opens the menu with every item usable, and the menu stays open
    // for the click that picks an item.
    void theRightClickMenuStaysOpenAndItsItemsAct() {
        Windows w(fillFolder);
        w.mainWindow->makeEntryCurrent(1);
        enter(w);
        QMenu* pop = w.mainWindow->fullScreenMenu().menu();
        const auto choose = [&](const char* name) {
            QWindow* screen = w.fullScreen->windowHandle();
            const QPoint at = w.previewBox->viewport()->mapTo(w.fullScreen, QPoint(20, 20));
            QTest::mousePress(screen, Qt::RightButton, {}, at);
            QTRY_VERIFY(pop->isVisible());
            QTest::mouseRelease(screen, Qt::RightButton, {}, at);
            QVERIFY(pop->isVisible());
            QVERIFY(pop->isEnabled());
            for (QAction* item : pop->actions()) {
                QVERIFY(item->isEnabled());
            }
            const QRect place = pop->actionGeometry(w.item(name));
            QTest::mouseClick(pop->windowHandle(), Qt::LeftButton, {}, place.center());
            QTRY_VERIFY(!pop->isVisible());
        };
        choose("N1");
        QCOMPARE(fullName(w), QStringLiteral(" c.bmp"));
        choose("N2");
        QCOMPARE(fullName(w), QStringLiteral(" b.txt"));
        choose("N1");
        choose("N3");
        QCOMPARE(w.imagePane->mode(), harpoly::PictureMode::Natural);
        choose("N9");
        QVERIFY(!w.mainWindow->fullScreenOn());
        QVERIFY(w.mainWindow->isEnabled());
    }

    void closingTheProgramInFullScreenView() {
        Windows w(fillFolder, "Preview=1\r\nAutoPlay=0\r\nFL_W=150\r\n");
        w.mainWindow->makeEntryCurrent(3);
        enter(w);
        QVERIFY(w.player->isPlaying());
        w.mainWindow->close();
        QCOMPARE(w.previewBox->window(), w.mainWindow);
        QVERIFY(!w.player->isOpen());
        QVERIFY(!w.fullScreen->isVisible());
        // The settings keep the user's own check boxes and list width.
        QFile ini(QString::fromStdString(w.settings));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray saved = ini.readAll();
        QVERIFY(saved.contains("Preview=1\r\nAutoPlay=0\r\nFL_W=150\r\n"));
    }

    // The application's quit closes every window; the full-screen window
    // never refuses, or the program could not end.
    void theFullScreenWindowNeverRefusesToClose() {
        Windows w(fillFolder);
        enter(w);
        QCloseEvent close;
        QApplication::sendEvent(w.fullScreen, &close);
        QVERIFY(close.isAccepted());
        QVERIFY(!w.mainWindow->fullScreenOn());
    }
};

HARPOLY_WINDOW_TEST_MAIN(FullScreenTest)
#include "fullscreen_test.moc"

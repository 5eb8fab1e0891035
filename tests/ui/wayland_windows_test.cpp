// The windows as a native Wayland client (run by wayland_session.sh inside a
// headless weston): the main window, full screen with its menu, and a
// dialog open and are exposed; the program names its desktop entry.
#include "window_rig.h"

#include <QGuiApplication>
#include <QMenu>

using Windows = harpoly::test::StartedWindows;

class WaylandWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowsOpenAsAWaylandClient() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.harpoly.Harpoly"));
        Windows w([](const QString& folder) {
            QImage picture(320, 200, QImage::Format_RGB32);
            picture.fill(qRgb(40, 90, 160));
            QVERIFY(picture.save(folder + "/a.jpg", "JPG", 90));
        });
        QVERIFY(w.mainWindow->isVisible());
        QTRY_VERIFY(w.imagePane->isVisible());

        w.fullScreenButton->click();
        QVERIFY(QTest::qWaitForWindowExposed(w.fullScreen));
        QVERIFY(w.mainWindow->fullScreenOn());
        QTRY_VERIFY(w.imagePane->isVisible());
        // The menu of full-screen view, as a right-click opens it.
        QWidget* on = w.previewBox->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                on->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(on, &click);
        QMenu* pop = w.mainWindow->fullScreenMenu().menu();
        QTRY_VERIFY(pop->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(pop));
        pop->close();
        w.item("N9")->trigger();
        QVERIFY(!w.mainWindow->fullScreenOn());
        QTRY_VERIFY(!w.fullScreen->isVisible());

        w.shortcutButton->click();
        QVERIFY(QTest::qWaitForWindowExposed(w.shortcutDialog));
        w.shortcutDialog->close();
    }
};

HARPOLY_WINDOW_TEST_MAIN(WaylandWindowsTest)
#include "wayland_windows_test.moc"

// The text pane shows a whole text file: the first screen at once, the rest
// in steps from the event loop; a new preview stops the loading; the last
// line tells what is not shown.
#include "process_status.h"
#include "window_rig.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>

#include <fstream>

namespace t = harpoly::test;
using harpoly::ui::TextPane;

namespace {

constexpr int kLoadWait = 120000; // a 20 MB file on a busy machine

// About `megabytes` of numbered lines, the last one "最後の行".
void writeLog(const std::string& path, int megabytes) {
    std::string text;
    text.reserve(static_cast<std::size_t>(megabytes) << 20);
    for (int i = 0; text.size() < (static_cast<std::size_t>(megabytes) << 20); ++i) {
        text += "2026-12-11 01:11:14 行 " + std::to_string(i) + " の記録です\r\n";
    }
    t::writeFile(path, text + "最後の行\r\n");
}

// Lets the event loop turn `times` times. A step of the loading is a timer
// due at once, and a parse's answer is posted before the parse is stopped:
// either would have run by then.
void letTheEventLoopTurn(int times) {
    int turned = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { ++turned; });
    turns.start();
    QTRY_VERIFY(turned >= times);
}

} // namespace

class TextPaneTest : public QObject {
    Q_OBJECT

private slots:
    // Millions of short lines: the pane holds at most four times the file at
    // its peak (each line of its own would cost the view more than its text).
    // First, so that no memory freed by an earlier test makes it look smaller.
    void aTextOfShortLinesHoldsAtMostFourTimesItsSize() {
        QTemporaryDir dir;
        const std::string path = t::folderOf(dir) + "lines.txt";
        // "日本語の文章です。" twice in Shift-JIS, then CR LF: 40 bytes a line.
        const std::string line =
            "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42"
            "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42\r\n";
        std::string text;
        while (text.size() < (16u << 20)) {
            text += line;
        }
        t::writeFile(path, text);
        TextPane pane;
        pane.resize(1250, 1000);
        pane.show();
        QSignalSpy loaded(&pane, &TextPane::loaded);
        const long heldKb = t::statusKb("VmRSS");
        std::ofstream reset("/proc/self/clear_refs"); // the peak starts again from here
        reset << "5" << std::flush;
        if (!reset) {
            QSKIP("the peak of the resident memory cannot be reset here");
        }
        pane.load(path);
        QVERIFY(loaded.wait(kLoadWait));
        const double grown = static_cast<double>(t::statusKb("VmHWM") - heldKb) * 1024;
        QVERIFY2(grown <= 4.0 * static_cast<double>(text.size()),
                 qPrintable(QStringLiteral("%1 times the file").arg(grown / text.size())));
        QCOMPARE(pane.toPlainText().size(), qsizetype(text.size() / 2));
    }

    void aBigTextFileIsShownWholeWhileTheWindowStaysResponsive() {
        t::StartedWindows w(
            [](const QString& folder) { writeLog(folder.toStdString() + "/log.txt", 20); });
        // The first screen is there as soon as the preview returns.
        QVERIFY(w.textPane->isVisible());
        QVERIFY(w.textPane->loading());
        QVERIFY(w.textPane->toPlainText().startsWith("2026-12-11 01:11:14 行 0 の記録です\n"));
        // The event loop runs while the rest comes in.
        int ticks = 0;
        QTimer ticking;
        ticking.setInterval(10);
        connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
        ticking.start();
        QTRY_VERIFY_WITH_TIMEOUT(!w.textPane->loading(), kLoadWait);
        QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
        const QString text = w.textPane->toPlainText();
        QVERIFY(text.endsWith(QStringLiteral("\n最後の行\n")));
        QVERIFY(!text.contains(QLatin1Char('\r')));
        QCOMPARE(w.info(), QStringLiteral(" サイズ 20.97MB"));
    }

    void aNewPreviewStopsTheLoading() {
        t::StartedWindows w([](const QString& folder) {
            writeLog(folder.toStdString() + "/a_log.txt", 20);
            t::writeFile(folder.toStdString() + "/b_note.txt", "短いメモ\n");
            // Rich text parsed on a thread of its own for a while.
            std::string rtf = "{\\rtf1\\ansi ";
            while (rtf.size() < (4u << 20)) {
                rtf += "{\\b word} word\\par ";
            }
            t::writeFile(folder.toStdString() + "/c_rich.txt", rtf + "}");
        });
        QVERIFY(w.textPane->loading());
        w.click("b_note.txt");
        QVERIFY(!w.textPane->loading());
        letTheEventLoopTurn(3);
        QCOMPARE(w.textPane->toPlainText(), QStringLiteral("短いメモ\n"));
        // A parse stopped half-way: what it had does not come in later.
        w.click("c_rich.txt");
        QVERIFY(w.textPane->loading());
        w.click("b_note.txt");
        letTheEventLoopTurn(3);
        QCOMPARE(w.textPane->toPlainText(), QStringLiteral("短いメモ\n"));
        // So does the busy display of a batch operation.
        w.click("a_log.txt");
        QVERIFY(w.textPane->loading());
        w.mainWindow->busy().begin(2);
        QVERIFY(!w.textPane->loading());
        QCOMPARE(w.textPane->toPlainText(), QString());
        w.mainWindow->busy().end();
    }

    // Rich text comes formatted, also when it takes several steps.
    void richTextIsShownWholeAndFormatted() {
        QTemporaryDir dir;
        const std::string path = t::folderOf(dir) + "a.rtf";
        std::string rtf = "{\\rtf1\\ansi {\\qc\\b Title\\par}";
        for (int i = 0; i < 5000; ++i) {
            rtf += "Line " + std::to_string(i) + "\\par ";
        }
        t::writeFile(path, rtf + "{\\i The end}}");
        TextPane pane;
        QSignalSpy loaded(&pane, &TextPane::loaded);
        pane.load(path);
        QVERIFY(pane.loading());
        QVERIFY(loaded.wait(kLoadWait));
        QTextDocument* doc = pane.richView()->document();
        QCOMPARE(doc->firstBlock().text(), QStringLiteral("Title"));
        QCOMPARE(doc->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(doc->firstBlock().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(doc->lastBlock().text(), QStringLiteral("The end"));
        QCOMPARE(doc->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(doc->blockCount(), 5002);
    }

    // A line longer than 2048 characters comes in lines of at most that
    // many, whole: the view lays out one at a time, never a line of
    // megabytes. Breaks fall between characters, not inside a surrogate
    // pair, and also where a line grows a short run at a time.
    void longLinesAreBrokenWhole() {
        struct Case {
            const char* what;
            std::string file;
            QString text; // what the pane shows, line breaks aside
        };
        std::string manyRuns = "{\\rtf1\\ansi ";
        QString manyRunsText;
        for (int i = 0; i < 3000; ++i) {
            manyRuns += "{\\i a}b";
            manyRunsText += QStringLiteral("ab");
        }
        const std::string digits = [] {
            std::string d;
            for (int i = 0; i < 20000; ++i) {
                d += "0123456789";
            }
            return d;
        }();
        std::string pairs;
        for (int i = 0; i < 3000; ++i) {
            pairs += "\xF0\xA0\xAE\xB7"; // U+20BB7, two UTF-16 units
        }
        const std::vector<Case> cases = {
            {"plain text, 200,000 digits", digits, QString::fromStdString(digits)},
            {"plain text, characters outside the BMP", pairs, QString::fromStdString(pairs)},
            {"rich text, one run of 200,000 digits", "{\\rtf1\\ansi " + digits + "}",
             QString::fromStdString(digits)},
            {"rich text, 6,000 one-letter runs", manyRuns + "}", manyRunsText},
        };
        QTemporaryDir dir;
        for (const Case& c : cases) {
            const std::string path = t::folderOf(dir) + "line.txt";
            t::writeFile(path, c.file);
            TextPane pane;
            QSignalSpy loaded(&pane, &TextPane::loaded);
            pane.load(path);
            QVERIFY2(loaded.count() == 1 || loaded.wait(kLoadWait), c.what);
            const QTextDocument* doc = pane.richView()->isVisibleTo(&pane)
                                           ? pane.richView()->document()
                                           : pane.plainView()->document();
            int longest = 0;
            for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
                longest = std::max(longest, static_cast<int>(b.text().size()));
                QVERIFY2(b.text().isEmpty() || !b.text().front().isLowSurrogate(), c.what);
            }
            QVERIFY2(
                longest <= 2048,
                qPrintable(
                    QStringLiteral("%1: a line of %2").arg(QLatin1String(c.what)).arg(longest)));
            QString shown = pane.toPlainText();
            shown.remove(QLatin1Char('\n'));
            QVERIFY2(shown == c.text, c.what);
        }
    }

    // Rich text past its budget of text, runs or paragraphs: its
    // beginning, up to the budget, then the line that tells how much of the
    // file that was.
    void richTextPastItsBudgetShowsItsBeginning() {
        struct Case {
            const char* what;
            std::string body; // between "{\rtf1\ansi " and "}"
            harpoly::TextLimits limits;
            QString shown; // the beginning shown, before the last line
        };
        std::string words, runs, paragraphs;
        QString runsText, paragraphsText;
        for (int i = 0; i < 20000; ++i) {
            words += "word ";
            runs += "{\\i a}b";
            paragraphs += "line\\par ";
        }
        for (int i = 0; i < 50; ++i) {
            runsText += QStringLiteral("ab");
            paragraphsText += QStringLiteral("line\n");
        }
        const auto limits = [](std::size_t textBytes, std::size_t runCount,
                               std::size_t paragraphCount) {
            harpoly::TextLimits l;
            l.richTextBytes = textBytes;
            l.richRuns = runCount;
            l.richParagraphs = paragraphCount;
            return l;
        };
        const std::vector<Case> cases = {
            {"one paragraph of 100,000 characters", words, limits(1000, 100, 100),
             QString::fromStdString(words.substr(0, 1000))},
            {"20,000 runs of one letter", runs, limits(1000, 100, 100), runsText},
            {"20,000 paragraphs", paragraphs, limits(100000, 100000, 50), paragraphsText},
        };
        QTemporaryDir dir;
        for (const Case& c : cases) {
            const std::string path = t::folderOf(dir) + "budget.rtf";
            const std::string file = "{\\rtf1\\ansi " + c.body + "}";
            t::writeFile(path, file);
            TextPane pane;
            QSignalSpy loaded(&pane, &TextPane::loaded);
            pane.load(path, c.limits);
            QVERIFY2(loaded.wait(kLoadWait), c.what);
            const QString text = pane.toPlainText();
            const qsizetype lastLine = text.lastIndexOf(QLatin1Char('\n'));
            QVERIFY2(lastLine >= 0, c.what);
            const QString lineEnd =
                c.shown.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n");
            QCOMPARE(text.left(lastLine + 1), c.shown + lineEnd);
            // The note counts the bytes read up to where the parse stopped.
            const QRegularExpression note(
                QStringLiteral("^（ファイルが大きすぎるため、全 %1 バイトのうち先頭の (\\d+) "
                               "バイトだけを表示しています）$")
                    .arg(file.size()));
            const QRegularExpressionMatch match = note.match(text.mid(lastLine + 1));
            QVERIFY2(match.hasMatch(), qPrintable(text.mid(lastLine + 1)));
            QVERIFY2(match.captured(1).toULongLong() < file.size() / 10, c.what);
        }
    }

    // Strike-through, raised and lowered text are drawn so; hidden text is
    // not there at all.
    void richTextDrawsStrikeThroughRaisedAndLoweredText() {
        QTemporaryDir dir;
        const std::string path = t::folderOf(dir) + "b.rtf";
        t::writeFile(path, "{\\rtf1 a{\\strike s}{\\super 2}{\\sub 3}{\\v hidden}{\\up6 u}\\par}");
        TextPane pane;
        QSignalSpy loaded(&pane, &TextPane::loaded);
        pane.load(path);
        QVERIFY(!pane.loading() || loaded.wait(kLoadWait));
        const QTextBlock block = pane.richView()->document()->firstBlock();
        QCOMPARE(block.text(), QStringLiteral("as23u"));
        QMap<QString, QTextCharFormat> formats;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            formats[it.fragment().text()] = it.fragment().charFormat();
        }
        QVERIFY(!formats.value("a").fontStrikeOut());
        QVERIFY(formats.value("s").fontStrikeOut());
        QCOMPARE(formats.value("2").verticalAlignment(), QTextCharFormat::AlignSuperScript);
        QCOMPARE(formats.value("3").verticalAlignment(), QTextCharFormat::AlignSubScript);
        QCOMPARE(formats.value("u").verticalAlignment(), QTextCharFormat::AlignSuperScript);
        QCOMPARE(formats.value("a").verticalAlignment(), QTextCharFormat::AlignNormal);
    }

    // A file beyond the limit, and a file cut while it loads: the last line
    // says what is shown, with the byte counts.
    void theLastLineTellsWhatIsNotShown() {
        QTemporaryDir dir;
        const std::string path = t::folderOf(dir) + "a.txt";
        t::writeFile(path, "ああ\nああ"); // the limit cuts the third character
        TextPane pane;
        QSignalSpy loaded(&pane, &TextPane::loaded);
        pane.load(path, {8, 100});
        QVERIFY(loaded.count() == 1 || loaded.wait(kLoadWait));
        QCOMPARE(pane.toPlainText(),
                 QStringLiteral("ああ\n（ファイルが大きすぎるため、全 13 "
                                "バイトのうち先頭の 8 バイトだけを表示しています）"));

        writeLog(path, 4);
        pane.load(path);
        QVERIFY(pane.loading());
        QVERIFY(::truncate(path.c_str(), 1 << 20) == 0);
        QVERIFY(loaded.wait(kLoadWait));
        const QString last = pane.plainView()->document()->lastBlock().text();
        QVERIFY2(last.startsWith(QStringLiteral("（読み込み中にファイルが短くなったため、1048576 "
                                                "バイトで表示を終えました。")),
                 qPrintable(last));
    }
};

HARPOLY_WINDOW_TEST_MAIN(TextPaneTest)
#include "text_pane_test.moc"

#pragma once

#include "core/browse/text_loader.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class QPlainTextEdit;
class QStackedLayout;
class QTextEdit;
class QTextCursor;

namespace harpoly::ui {

// The text pane `TXT`: read-only, lines wrapped at its width, a vertical
// scroll bar only, in the pane's font. Plain text goes into a plain-text
// view, which lays out only what it shows, so that a log file of a hundred
// megabytes stays usable; rich text goes formatted into a rich-text view.
//
// A file is shown whole: its first screen at once, the rest added in steps
// from the event loop, each bounded by the characters it lays out, so that
// the window stays responsive while a big file loads. A line longer than a
// few thousand characters (minified web files are one line) is broken into
// lines of that length, which the view lays out one at a time; short lines
// of plain text share a paragraph of the view up to about a thousand
// characters, so that a file of millions of lines is held in little more
// than its text. Rich text is read and parsed on a thread of its own and
// then added in the same steps; its view lays out the whole document, so it
// is shown up to the text, runs and paragraphs that TextLimits allow (far
// more than a normal document holds), which keeps the cost of any file
// within about a second of processor time.
// Clearing the pane (a new preview) stops the loading and the parse. When
// the file is not shown whole (beyond the limits, or changed while it
// loaded) the last line says so.
class TextPane : public QWidget {
    Q_OBJECT
public:
    explicit TextPane(QWidget* parent = nullptr);
    ~TextPane() override;

    // Shows the file at `path`. Throws Error(kind::FOpen) when it cannot be
    // opened, as TextLoader does; the pane is then left empty.
    void load(const std::string& path, TextLimits limits = {});
    // Empties the pane and stops the loading.
    void clear();
    // Whether steps of the loading (or the parse) are still to come.
    bool loading() const { return loader_ != nullptr; }

    QString toPlainText() const;
    QString toHtml() const;
    QPlainTextEdit* plainView() const { return plain_; }
    QTextEdit* richView() const { return rich_; }

signals:
    // The loading has ended: the file is in, as far as it is shown.
    void loaded();

private:
    // Adds text for about `budget` milliseconds, a bounded piece at a time;
    // at the end, the note.
    void step(int budgetMs);
    bool addPlain();
    bool addRich();
    // `text` as it is added at the end: a line break wherever the line it
    // continues would grow beyond kLongLine characters.
    QString broken(const QString& text);
    // Plain text as it is added at the end: a line end turns into a line
    // separator while the paragraph it ends is shorter than a bound.
    QString grouped(QString text);
    // Inserts the runs gathered past kMaxFormattedRuns, in one piece.
    void flushPlainRest(QTextCursor& cursor);
    void parsed(std::uint64_t generation);
    void stopParse();
    void finish();

    QStackedLayout* views_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QTextEdit* rich_ = nullptr;
    std::unique_ptr<TextLoader> loader_;
    // Rich text: the parse on its own thread, and where the steps are.
    std::jthread parser_;
    std::uint64_t generation_ = 0;
    bool parsing_ = false;
    std::size_t nextParagraph_ = 0;
    std::size_t nextRun_ = 0;
    std::size_t runOffset_ = 0; // bytes of the run already added
    // Characters of the line being added (the last block).
    qsizetype lineLength_ = 0;
    // Characters of the plain text's last paragraph.
    qsizetype blockLength_ = 0;
    std::size_t formattedRuns_ = 0; // runs added with their own format
    QString plainRest_;             // runs past those, gathered for one insert
    QTimer steps_;
};

} // namespace harpoly::ui

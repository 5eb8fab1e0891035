#include "ui/browse/text_pane.h"

#include "ui/common/error_reporting.h"
#include "ui/common/ui_font.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace harpoly::ui {

namespace {

// How long one step of the loading may keep the event loop waiting.
constexpr int kStepMs = 15;
// What one piece of a step adds: bytes of a plain text file, characters of
// rich text (whose layout costs far more per character).
constexpr std::size_t kPlainPieceBytes = 64 << 10;
constexpr std::size_t kRichPieceChars = 4 << 10;
// The longest line laid out as one: a longer one is broken here. A view
// lays a line out whole whenever it changes or comes into sight, and a line
// of megabytes takes seconds each time.
constexpr qsizetype kLongLine = 2048;
// Runs added with their own format. The view lays out every change of
// format as an item of its own, and a document of millions of one-letter
// runs would take minutes; past this many, the rest of the text comes in
// the pane's plain format, in pieces of many runs each.
constexpr std::size_t kMaxFormattedRuns = 5000;
// What a change of format costs a piece, in characters: laying out the
// runs of a line costs far more than their letters.
constexpr std::size_t kRunCostChars = 16;
// Plain text: short lines share a paragraph of the view, up to about this
// many characters, parted by line separators. The view keeps about a hundred
// bytes for each paragraph, more than a short line's own text; a log of
// millions of lines would hold several times its size.
constexpr qsizetype kShortLinesBlock = 1024;

template <typename View> void setUpView(View* view) {
    view->setReadOnly(true);
    // Nobody edits the pane: no undo history of what the loading inserts.
    view->document()->setUndoRedoEnabled(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(View::WidgetWidth);
}

QTextCursor endOf(QTextDocument* document) {
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

Qt::Alignment alignmentOf(RtfAlignment alignment) {
    switch (alignment) {
    case RtfAlignment::Centre:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    case RtfAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat formatOf(const RtfFormat& run) {
    QTextCharFormat format;
    if (!run.fontFamily.empty()) {
        format.setFontFamilies({QString::fromStdString(run.fontFamily)});
    }
    if (run.pointSize > 0) {
        format.setFontPointSize(run.pointSize);
    }
    if (run.bold) {
        format.setFontWeight(QFont::Bold);
    }
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    format.setFontStrikeOut(run.strike);
    if (run.vertical == RtfVertical::Super) {
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (run.vertical == RtfVertical::Sub) {
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    }
    if (run.colour) {
        format.setForeground(QColor::fromRgb(*run.colour & 0xFFFFFFu));
    }
    return format;
}

} // namespace

TextPane::TextPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TXT"));
    setFont(uiFont(15));
    views_ = new QStackedLayout(this);
    views_->setContentsMargins(0, 0, 0, 0);
    plain_ = new QPlainTextEdit(this);
    setUpView(plain_);
    rich_ = new QTextEdit(this);
    setUpView(rich_);
    views_->addWidget(plain_);
    views_->addWidget(rich_);
    setFocusProxy(plain_);

    steps_.setInterval(0);
    connect(&steps_, &QTimer::timeout, this, [this] { runReported([this] { step(kStepMs); }); });
}

TextPane::~TextPane() {
    stopParse();
}

void TextPane::load(const std::string& path, TextLimits limits) {
    clear();
    loader_ = std::make_unique<TextLoader>(path, limits, TextLoader::RichReading::Later);
    QWidget* view = loader_->rich() ? static_cast<QWidget*>(rich_) : plain_;
    views_->setCurrentWidget(view);
    setFocusProxy(view);
    if (loader_->rich()) {
        // Read and parsed off the window thread; the steps begin once it is.
        parsing_ = true;
        TextLoader* loader = loader_.get();
        const std::uint64_t generation = generation_;
        parser_ = std::jthread([this, loader, generation](std::stop_token stop) {
            try {
                loader->readRich(stop);
            } catch (...) {
                // A read that fails shows what was parsed: nothing.
            }
            QMetaObject::invokeMethod(
                this, [this, generation] { parsed(generation); }, Qt::QueuedConnection);
        });
        return;
    }
    // The first screen now, the rest from the event loop.
    step(0);
    if (loading()) {
        steps_.start();
    }
}

void TextPane::parsed(std::uint64_t generation) {
    if (generation != generation_ || !loader_) {
        return; // the pane has moved on
    }
    parser_.join();
    parsing_ = false;
    runReported([this] {
        step(0);
        if (loading()) {
            steps_.start();
        }
    });
}

void TextPane::stopParse() {
    ++generation_;
    if (parser_.joinable()) {
        parser_.request_stop();
        parser_.join();
    }
    parsing_ = false;
}

void TextPane::clear() {
    stopParse();
    steps_.stop();
    loader_.reset();
    nextParagraph_ = 0;
    nextRun_ = 0;
    runOffset_ = 0;
    lineLength_ = 0;
    blockLength_ = 0;
    formattedRuns_ = 0;
    plainRest_.clear();
    plain_->clear();
    rich_->clear();
    views_->setCurrentWidget(plain_);
    setFocusProxy(plain_);
}

QString TextPane::broken(const QString& text) {
    // Most text has no line that long: it goes in as it is.
    QString out;
    bool changed = false;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            lineLength_ = 0;
            continue;
        }
        // A break before a character that would make the line too long,
        // never inside a surrogate pair. It may come before the first
        // character: a line made of many short runs grows a run at a time.
        if (lineLength_ >= kLongLine && !text[i].isLowSurrogate()) {
            out += QStringView(text).mid(copied, i - copied);
            out += QLatin1Char('\n');
            copied = i;
            changed = true;
            lineLength_ = 0;
        }
        ++lineLength_;
    }
    if (!changed) {
        return text;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString TextPane::toPlainText() const {
    return views_->currentWidget() == rich_ ? rich_->toPlainText() : plain_->toPlainText();
}

QString TextPane::toHtml() const {
    return views_->currentWidget() == rich_ ? rich_->toHtml() : plain_->document()->toHtml();
}

void TextPane::step(int budgetMs) {
    QElapsedTimer spent;
    spent.start();
    try {
        do {
            if (!(loader_->rich() ? addRich() : addPlain())) {
                finish();
                return;
            }
        } while (spent.elapsed() < budgetMs);
    } catch (...) {
        // A read that fails ends the loading; what was shown stays.
        steps_.stop();
        loader_.reset();
        throw;
    }
}

QString TextPane::grouped(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            // The piece's last line end stays one: a text that ends with
            // one ends with an empty paragraph, as any view shows it.
            if (blockLength_ < kShortLinesBlock && i + 1 < text.size()) {
                text[i] = QChar::LineSeparator;
                ++blockLength_;
            } else {
                blockLength_ = 0;
            }
        } else {
            ++blockLength_;
        }
    }
    return text;
}

bool TextPane::addPlain() {
    const std::string text = loader_->nextText(kPlainPieceBytes);
    if (!text.empty()) {
        // Lines longer than kLongLine broken first, so that a paragraph
        // holds kShortLinesBlock + kLongLine characters at most.
        endOf(plain_->document()).insertText(grouped(broken(QString::fromStdString(text))));
    }
    return !loader_->done();
}

void TextPane::flushPlainRest(QTextCursor& cursor) {
    if (!plainRest_.isEmpty()) {
        cursor.insertText(plainRest_, QTextCharFormat());
        plainRest_.clear();
    }
}

bool TextPane::addRich() {
    const std::vector<RtfParagraph>& paragraphs = loader_->document().paragraphs;
    QTextCursor cursor = endOf(rich_->document());
    // One layout for the whole piece, not one for each of its runs (a
    // document of one-letter runs would lay its line out again for each).
    cursor.beginEditBlock();
    std::size_t added = 0;
    // A piece ends after kRichPieceChars, inside a paragraph or a run if it
    // must: a paragraph of megabytes comes in many steps.
    while (nextParagraph_ < paragraphs.size() && added < kRichPieceChars) {
        const RtfParagraph& paragraph = paragraphs[nextParagraph_];
        if (nextRun_ == 0 && runOffset_ == 0) {
            QTextBlockFormat block;
            block.setAlignment(alignmentOf(paragraph.alignment));
            if (nextParagraph_ == 0) {
                cursor.setBlockFormat(block);
            } else {
                cursor.insertBlock(block, QTextCharFormat());
            }
            lineLength_ = 0;
            ++added; // an empty paragraph costs a line too
        }
        const RtfRuns& runs = paragraph.runs;
        while (nextRun_ < runs.size() && added < kRichPieceChars) {
            const std::string_view all = runs.textOf(nextRun_);
            std::size_t length = std::min(all.size() - runOffset_, kRichPieceChars);
            // Not inside a UTF-8 character.
            while (runOffset_ + length < all.size() &&
                   (static_cast<unsigned char>(all[runOffset_ + length]) & 0xC0) == 0x80) {
                --length;
            }
            QString text =
                QString::fromUtf8(all.data() + runOffset_, static_cast<qsizetype>(length));
            text.replace(QLatin1Char('\n'), QChar::LineSeparator); // a line break, not a paragraph
            if (formattedRuns_ < kMaxFormattedRuns) {
                cursor.insertText(broken(text), formatOf(runs.formatOf(nextRun_)));
                ++formattedRuns_;
                added += kRunCostChars;
            } else {
                plainRest_ += broken(text);
            }
            added += length;
            runOffset_ += length;
            if (runOffset_ >= all.size()) {
                ++nextRun_;
                runOffset_ = 0;
            }
        }
        flushPlainRest(cursor);
        if (nextRun_ >= runs.size()) {
            ++nextParagraph_;
            nextRun_ = 0;
            runOffset_ = 0;
        }
    }
    cursor.endEditBlock();
    return nextParagraph_ < paragraphs.size();
}

void TextPane::finish() {
    const std::string note = loader_->endNote();
    steps_.stop();
    loader_.reset();
    if (!note.empty()) {
        QTextDocument* document =
            views_->currentWidget() == rich_ ? rich_->document() : plain_->document();
        QTextCursor cursor = endOf(document);
        if (cursor.block().text().isEmpty()) {
            cursor.setBlockFormat(QTextBlockFormat());
        } else {
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        cursor.insertText(QString::fromStdString(note), QTextCharFormat());
    }
    emit loaded();
}

} // namespace harpoly::ui

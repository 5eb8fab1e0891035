#include "core/browse/rtf_reader.h"

#include "core/browse/charset_decode.h"
#include "core/browse/rtf_lists.h"
#include "core/imaging/metafile_symbols.h"

#include <array>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <variant>

namespace harpoly {

namespace {

// Deeper nesting than this is counted, not stacked: a file of a million "{"
// must not cost a million saved states.
constexpr std::size_t kMaxDepth = 4096;
// Font names are short (Windows allows 31 characters); the rest of a longer
// one is dropped, since every format in that font carries a copy of it.
constexpr std::size_t kMaxFontNameBytes = 128;
// A font table entry costs far more than the few bytes of "\fN"; real
// documents name a few dozen fonts.
constexpr std::size_t kMaxFonts = 4096;
// Distinct character formats a document keeps (real ones use a few dozen).
constexpr std::size_t kMaxFormats = 65536;
// A label a writer caches in \listtext is a number or a bullet and a tab.
constexpr std::size_t kMaxCachedLabelBytes = 256;

enum class Destination {
    Text,
    Skip,
    FontTable,
    ColourTable,
    ListTable,     // \listtable
    ListInstances, // \listoverridetable
    LevelText,     // a level's \leveltext
    LevelNumbers,  // a level's \levelnumbers
};

// Where in the list tables a destination is.
std::optional<RtfListTable::Part> listPart(Destination d) {
    switch (d) {
    case Destination::ListTable:
        return RtfListTable::Part::Lists;
    case Destination::ListInstances:
        return RtfListTable::Part::Instances;
    case Destination::LevelText:
        return RtfListTable::Part::LevelText;
    case Destination::LevelNumbers:
        return RtfListTable::Part::LevelNumbers;
    default:
        return std::nullopt;
    }
}

// The character format of a run.
struct CharFormat {
    int font = -1;
    int halfPoints = 0; // 0: none set
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    RtfVertical vertical = RtfVertical::Baseline;
    int colour = 0;
};

// The kind of text that follows, named by \loch, \hich, \dbch (and \rtlch
// for right-to-left text): each has its own associated properties.
enum class TextKind { Plain, LowAnsi, HighAnsi, DoubleByte, RightToLeft, Count };

// Associated properties of one kind of text: those its \a... words set; the
// rest come from the plain format.
struct AssociatedFormat {
    std::optional<int> font;
    std::optional<int> halfPoints;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;
    std::optional<RtfVertical> vertical;
    std::optional<int> colour;
};

struct GroupState {
    Destination dest = Destination::Text;
    CharFormat format;
    std::array<AssociatedFormat, static_cast<std::size_t>(TextKind::Count)> associated{};
    TextKind kind = TextKind::Plain; // \loch, \hich, \dbch in force
    bool rightToLeft = false;        // \rtlch in force (until \ltrch)
    bool hidden = false;             // \v
    int ucSkip = 1;
    RtfAlignment alignment = RtfAlignment::Left;
    int listInstance = 0;  // \lsN of the paragraph; 0: none
    int listLevel = 0;     // \ilvlN
    bool listText = false; // in \listtext: the label a writer cached

    // The format that text written now takes.
    CharFormat effective() const {
        const AssociatedFormat& a =
            associated[static_cast<std::size_t>(rightToLeft ? TextKind::RightToLeft : kind)];
        CharFormat f = format;
        f.font = a.font.value_or(f.font);
        f.halfPoints = a.halfPoints.value_or(f.halfPoints);
        f.bold = a.bold.value_or(f.bold);
        f.italic = a.italic.value_or(f.italic);
        f.underline = a.underline.value_or(f.underline);
        f.strike = a.strike.value_or(f.strike);
        f.vertical = a.vertical.value_or(f.vertical);
        f.colour = a.colour.value_or(f.colour);
        return f;
    }
};

struct Font {
    std::string name; // bytes as written, decoded when the entry ends
    int codePage = 0; // 0: the document's
    int charset = 0;  // \fcharset
};

// An order of formats, for finding a document's one copy of each.
struct FormatOrder {
    bool operator()(const RtfFormat& a, const RtfFormat& b) const {
        return std::tie(a.fontFamily, a.pointSize, a.bold, a.italic, a.underline, a.strike,
                        a.vertical, a.colour) < std::tie(b.fontFamily, b.pointSize, b.bold,
                                                         b.italic, b.underline, b.strike,
                                                         b.vertical, b.colour);
    }
};

std::string charsetName(int codePage) {
    switch (codePage) {
    case 65001:
        return "UTF-8";
    case 10000:
        return "MACINTOSH";
    default:
        return "CP" + std::to_string(codePage);
    }
}

int codePageOfCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0; // ANSI, default and symbol fonts follow the document
    }
}

bool isAscii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The destinations whose text is never shown.
bool isSkippedDestination(std::string_view word) {
    static constexpr std::string_view skipped[] = {
        "stylesheet",
        "info",
        "pict",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "annotation",
        "object",
        "objdata",
        "fldinst",
        "xe",
        "tc",
        "txe",
        "rxe",
        "nonshppict",
        "shpinst",
        "listname",
        "nonesttables",
        "revtbl",
        "rsidtbl",
        "filetbl",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "xmlnstbl",
        "generator",
        "pgdsctbl",
        "template",
        "userprops",
        "docvar",
        "atnid",
        "atnauthor",
        "bkmkstart",
        "bkmkend",
        "fchars",
        "lchars",
        "mmathPr",
        "pntext",
        "pntxta",
        "pntxtb",
        "ftnsep",
        "ftnsepc",
        "ftncn",
        "aftnsep",
        "aftnsepc",
        "aftncn",
    };
    for (const std::string_view s : skipped) {
        if (word == s) {
            return true;
        }
    }
    return false;
}

class RtfParser {
public:
    RtfParser(std::string_view in, const RtfBudget& budget, std::stop_token stop)
        : in_(in), maxText_(budget.textBytes), maxRuns_(budget.runs),
          maxParagraphs_(budget.paragraphs), stop_(std::move(stop)),
          store_(std::make_shared<RtfStore>()) {
        stack_.push_back(GroupState{});
    }

    RtfDocument run() {
        for (std::size_t turn = 0; pos_ < in_.size(); ++turn) {
            if (textBytes_ >= maxText_ || limitReached_) {
                doc_.shortened = true;
                break;
            }
            if (turn % 65536 == 0 && stop_.stop_requested()) {
                break;
            }
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                closeGroup();
            } else if (c == '\\') {
                ++pos_;
                controlSequence();
            } else {
                ++pos_;
                if (c == '\r' || c == '\n' || c == '\0') {
                    continue;
                }
                if (c == '\t') {
                    symbol("\t");
                } else {
                    byte(c);
                }
            }
        }
        flush(); // text the document ends with may reach the budget too
        if (!bodyStarted_ && !cachedLabel_.empty()) {
            startBody(); // a label the document ends with
        }
        doc_.shortened = doc_.shortened || limitReached_;
        if (store_->pieces.size() > paragraphStart_) {
            endParagraph();
        }
        doc_.bytesRead = pos_;
        return std::move(doc_);
    }

private:
    GroupState& state() { return stack_.back(); }

    void openGroup() {
        skipCount_ = 0;
        if (stack_.size() >= kMaxDepth) {
            ++excessDepth_;
            return;
        }
        flush();
        stack_.push_back(state());
        starred_ = false;
    }

    void closeGroup() {
        skipCount_ = 0;
        if (excessDepth_ > 0) {
            --excessDepth_;
            return;
        }
        if (stack_.size() <= 1) {
            return; // a closing brace too many
        }
        flush();
        if (state().dest == Destination::FontTable) {
            fontEntry_ = -1; // an entry's group ends it, with or without ";"
        }
        stack_.pop_back();
    }

    // A control word or a control symbol, after its backslash.
    void controlSequence() {
        if (pos_ >= in_.size()) {
            return;
        }
        const char c = in_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < 32) {
            ++pos_;
        }
        const std::string_view word = in_.substr(start, pos_ - start);
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
            isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        std::size_t digits = 0;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            if (digits < 10) {
                param = param * 10 + (in_[pos_] - '0');
            }
            ++digits;
            ++pos_;
            hasParam = true;
        }
        if (negative) {
            param = -param;
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') {
            ++pos_;
        }
        controlWord(word, hasParam, param);
    }

    void controlSymbol(char c) {
        switch (c) {
        case '\'': {
            const int hi = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
            const int lo = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) {
                pos_ += hi < 0 ? 0 : 1; // a cut-off escape shows nothing
                return;
            }
            pos_ += 2;
            byte(static_cast<char>(hi * 16 + lo));
            return;
        }
        case '*':
            starred_ = true;
            return;
        case '\\':
        case '{':
        case '}':
            byte(c);
            return;
        case '~':
            symbol("\u00A0");
            return;
        case '_':
            symbol("\u2011");
            return;
        case '-': // optional hyphen: not shown
            consumeSkip();
            return;
        case '\r':
        case '\n':
            paragraphMark();
            return;
        case '\t':
            symbol("\t");
            return;
        default:
            consumeSkip();
            return;
        }
    }

    void controlWord(std::string_view word, bool hasParam, long param) {
        // "\*" marks a destination that may be ignored; every one is but
        // the list tables, which number the paragraphs of lists.
        if (starred_) {
            starred_ = false;
            if (state().dest == Destination::Text && word == "listtable") {
                setDestination(Destination::ListTable);
            } else if (state().dest == Destination::Text && word == "listoverridetable") {
                setDestination(Destination::ListInstances);
            } else {
                setDestination(Destination::Skip);
            }
            return;
        }
        if (word == "bin") {
            // Binary data: skip it whole, whatever bytes it holds.
            const std::size_t n = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
            pos_ += std::min(n, in_.size() - pos_);
            return;
        }
        if (state().dest == Destination::Skip) {
            return;
        }
        if (word == "fonttbl") {
            setDestination(Destination::FontTable);
            return;
        }
        if (word == "colortbl") {
            setDestination(Destination::ColourTable);
            colourEntry_ = Colour{};
            return;
        }
        if (state().dest == Destination::Text &&
            (word == "listtable" || word == "listoverridetable")) {
            setDestination(word == "listtable" ? Destination::ListTable
                                               : Destination::ListInstances);
            return;
        }
        if (isSkippedDestination(word)) {
            setDestination(Destination::Skip);
            return;
        }
        const int p = static_cast<int>(param);
        const bool on = !hasParam || param != 0;
        if (state().dest == Destination::FontTable) {
            symbolFontIndex_ = INT_MIN; // the table may change what a font is
            if (word == "f") {
                // Entries past the limit are read as no font at all.
                fontEntry_ = fonts_.size() < kMaxFonts || fonts_.count(p) ? p : -1;
                if (fontEntry_ >= 0) {
                    fonts_[p];
                }
            } else if (word == "fcharset" && fontEntry_ >= 0) {
                fonts_[fontEntry_].codePage = codePageOfCharset(p);
                fonts_[fontEntry_].charset = p;
            }
            return;
        }
        if (const auto part = listPart(state().dest)) {
            if (word == "u" && hasParam) {
                unicode(param);
            } else if (word == "uc") {
                state().ucSkip = hasParam && param >= 0 ? p : 1;
            } else if (*part == RtfListTable::Part::Lists && word == "leveltext") {
                setDestination(Destination::LevelText);
            } else if (*part == RtfListTable::Part::Lists && word == "levelnumbers") {
                setDestination(Destination::LevelNumbers);
            } else {
                lists_.word(*part, word, hasParam, param);
            }
            return;
        }
        if (state().dest == Destination::ColourTable) {
            if (word == "red") {
                colourEntry_.value = (colourEntry_.value & 0x00FFFF) | (p & 0xFF) << 16;
                colourEntry_.set = true;
            } else if (word == "green") {
                colourEntry_.value = (colourEntry_.value & 0xFF00FF) | (p & 0xFF) << 8;
                colourEntry_.set = true;
            } else if (word == "blue") {
                colourEntry_.value = (colourEntry_.value & 0xFFFF00) | (p & 0xFF);
                colourEntry_.set = true;
            }
            return;
        }

        // Document settings.
        if (word == "ansi") {
            docCodePage_ = 1252;
        } else if (word == "ansicpg" && hasParam && p > 0) {
            flush();
            docCodePage_ = p;
        } else if (word == "mac") {
            docCodePage_ = 10000;
        } else if (word == "pc") {
            docCodePage_ = 437;
        } else if (word == "pca") {
            docCodePage_ = 850;
        } else if (word == "deff") {
            defaultFont_ = p;
        } else if (word == "uc") {
            state().ucSkip = hasParam && param >= 0 ? p : 1;
        } else if (word == "u" && hasParam) {
            unicode(param);
            return; // the fallback that follows is skipped, not this word
        }
        // Text and breaks.
        else if (word == "par" || word == "sect" || word == "page" || word == "row") {
            paragraphMark();
        } else if (word == "line") {
            symbol("\n");
        } else if (word == "tab" || word == "cell" || word == "nestcell") {
            symbol("\t");
        } else if (word == "listtext") {
            flush();
            state().listText = true;
        } else if (word == "ls") {
            state().listInstance = p;
        } else if (word == "ilvl") {
            state().listLevel = p;
        } else if (word == "ftnstart" && hasParam) {
            footnoteNumber_ = param - 1;
        } else if (word == "chftn") {
            // The automatic number of a footnote, where the body refers to
            // it (the footnote's own copy is in its skipped text).
            if (state().dest == Destination::Text) {
                symbol(std::to_string(++footnoteNumber_)); // not shown when hidden
            }
        } else if (word == "emdash") {
            symbol("\u2014");
        } else if (word == "endash") {
            symbol("\u2013");
        } else if (word == "bullet") {
            symbol("\u2022");
        } else if (word == "lquote") {
            symbol("\u2018");
        } else if (word == "rquote") {
            symbol("\u2019");
        } else if (word == "ldblquote") {
            symbol("\u201C");
        } else if (word == "rdblquote") {
            symbol("\u201D");
        } else if (word == "emspace") {
            symbol("\u2003");
        } else if (word == "enspace") {
            symbol("\u2002");
        }
        // Character format.
        else if (word == "plain") {
            flush();
            GroupState& s = state();
            s.format = CharFormat{};
            s.format.font = defaultFont_;
            s.associated = {};
            s.hidden = false;
        } else if (word == "loch" || word == "hich" || word == "dbch") {
            flush();
            state().kind = word == "loch"   ? TextKind::LowAnsi
                           : word == "hich" ? TextKind::HighAnsi
                                            : TextKind::DoubleByte;
        } else if (word == "rtlch" || word == "ltrch") {
            flush();
            state().rightToLeft = word == "rtlch";
        } else if (word == "v") {
            flush();
            state().hidden = on;
        } else if (word.size() > 1 && word[0] == 'a' &&
                   associatedWord(word.substr(1), hasParam, p)) {
            // An associated property, for the kind of text in force.
        } else if (!characterWord(state().format, word, hasParam, p)) {
            if (word == "f") {
                flush();
                state().format.font = p;
            } else {
                // Any other word is a character of the \u fallback, if one is
                // pending.
                consumeSkip();
            }
        }
    }

    // \fs, \b, \i, the underlines, \strike, \super, \sub, \up, \dn, \cf
    // and the paragraph words; false for any other word.
    bool characterWord(CharFormat& f, std::string_view word, bool hasParam, int p) {
        const bool on = !hasParam || p != 0;
        if (word == "fs") {
            flush();
            f.halfPoints = hasParam && p > 0 && p < 32768 ? p : 0;
        } else if (word == "b") {
            flush();
            f.bold = on;
        } else if (word == "i") {
            flush();
            f.italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" ||
                   word == "uldash" || word == "ulth" || word == "ulwave") {
            flush();
            f.underline = on;
        } else if (word == "ulnone") {
            flush();
            f.underline = false;
        } else if (word == "strike" || word == "striked") {
            flush();
            f.strike = on;
        } else if (word == "super" || word == "sub") {
            flush();
            f.vertical = word == "super" ? RtfVertical::Super : RtfVertical::Sub;
        } else if (word == "nosupersub") {
            flush();
            f.vertical = RtfVertical::Baseline;
        } else if (word == "up" || word == "dn") {
            // Raised or lowered by a number of half-points (6 by default).
            flush();
            const bool moved = !hasParam || p != 0;
            f.vertical = !moved         ? RtfVertical::Baseline
                         : word == "up" ? RtfVertical::Super
                                        : RtfVertical::Sub;
        } else if (word == "cf") {
            flush();
            f.colour = p;
        }
        // Paragraph format.
        else if (word == "pard") {
            state().alignment = RtfAlignment::Left;
            state().listInstance = 0;
            state().listLevel = 0;
        } else if (word == "ql") {
            state().alignment = RtfAlignment::Left;
        } else if (word == "qc") {
            state().alignment = RtfAlignment::Centre;
        } else if (word == "qr") {
            state().alignment = RtfAlignment::Right;
        } else if (word == "qj") {
            state().alignment = RtfAlignment::Justify;
        } else {
            return false;
        }
        return true;
    }

    // An associated property word without its leading "a" (\ab: "b"): sets
    // the property for the kind of text in force. False when it is none.
    bool associatedWord(std::string_view word, bool hasParam, int p) {
        GroupState& s = state();
        AssociatedFormat& a =
            s.associated[static_cast<std::size_t>(s.rightToLeft ? TextKind::RightToLeft : s.kind)];
        if (word == "f") {
            flush();
            a.font = p;
            return true;
        }
        // The associated word sets what the plain one would, in a copy; only
        // the property it names is kept for this kind of text.
        CharFormat f = s.effective();
        const std::string_view w = word;
        if (w == "fs") {
            characterWord(f, w, hasParam, p);
            a.halfPoints = f.halfPoints;
        } else if (w == "b") {
            characterWord(f, w, hasParam, p);
            a.bold = f.bold;
        } else if (w == "i") {
            characterWord(f, w, hasParam, p);
            a.italic = f.italic;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulnone") {
            characterWord(f, w, hasParam, p);
            a.underline = f.underline;
        } else if (w == "strike") {
            characterWord(f, w, hasParam, p);
            a.strike = f.strike;
        } else if (w == "up" || w == "dn") {
            characterWord(f, w, hasParam, p);
            a.vertical = f.vertical;
        } else if (w == "cf") {
            characterWord(f, w, hasParam, p);
            a.colour = f.colour;
        } else {
            return false;
        }
        return true;
    }

    void setDestination(Destination d) {
        flush();
        if (stack_.size() > 1) {
            state().dest = d;
        }
    }

    // One byte of text in the current code page (or of a font name).
    void byte(char c) {
        if (consumeSkip()) {
            return;
        }
        switch (state().dest) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (c == ';') {
                fontEntry_ = -1;
            } else if (fontEntry_ >= 0) {
                std::string& name = fonts_[fontEntry_].name;
                if (name.size() < kMaxFontNameBytes) {
                    name += c;
                }
            }
            return;
        case Destination::ColourTable:
            if (c == ';') {
                colours_.push_back(colourEntry_);
                colourEntry_ = Colour{};
            }
            return;
        case Destination::ListTable:
        case Destination::ListInstances:
        case Destination::LevelText:
        case Destination::LevelNumbers:
            lists_.byte(*listPart(state().dest), static_cast<unsigned char>(c));
            return;
        case Destination::Text:
            break;
        }
        if (state().hidden) {
            return;
        }
        const metafile::SymbolFont symbols = currentSymbolFont();
        if (metafile::mapsToUnicode(symbols)) {
            // A symbol font's code is a picture, not a letter of a code page.
            symbolCode(symbols, static_cast<unsigned char>(c));
            return;
        }
        const int cp = currentCodePage();
        if (cp != pendingCodePage_) {
            flush();
            pendingCodePage_ = cp;
        }
        pending_ += c;
        if (textBytes_ + pending_.size() >= maxText_) {
            // A long run without a control word would otherwise be taken
            // whole, past the text limit.
            flush();
            limitReached_ = true;
        }
    }

    // Text given as UTF-8 (a symbol word or a \u character).
    void symbol(std::string_view utf8) {
        if (state().dest != Destination::Text || state().hidden) {
            return;
        }
        flush();
        appendText(utf8);
    }

    void unicode(long value) {
        if (value < 0) {
            value += 65536;
        }
        const auto unit = static_cast<char32_t>(value & 0xFFFF);
        skipCount_ = state().ucSkip;
        if (const auto part = listPart(state().dest)) {
            lists_.unicode(*part, unit);
            return;
        }
        if (state().dest != Destination::Text || state().hidden) {
            return;
        }
        std::string out;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (highSurrogate_ != 0) {
                appendUtf8(out, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            } else {
                appendUtf8(out, 0xFFFD);
            }
        } else if (const metafile::SymbolFont symbols = currentSymbolFont();
                   unit >= 0xF020 && unit <= 0xF0FF && metafile::mapsToUnicode(symbols)) {
            // The same codes, as a symbol font's private-use characters.
            highSurrogate_ = 0;
            symbolCode(symbols, unit);
            return;
        } else {
            appendUtf8(out, unit);
        }
        highSurrogate_ = 0;
        flush();
        appendText(out);
    }

    // After \uN, the next N characters are the fallback for older readers.
    bool consumeSkip() {
        if (skipCount_ > 0) {
            --skipCount_;
            return true;
        }
        return false;
    }

    void paragraphMark() {
        if (state().dest != Destination::Text) {
            return;
        }
        flush();
        if (doc_.paragraphs.size() >= maxParagraphs_) {
            limitReached_ = true; // a paragraph past the budget
            return;
        }
        if (!bodyStarted_) {
            startBody(); // an empty paragraph of a list still has its label
        }
        endParagraph();
    }

    void endParagraph() {
        ++textBytes_; // the line end it becomes in plain text
        const auto pieces = static_cast<std::uint32_t>(store_->pieces.size());
        doc_.paragraphs.push_back(
            {RtfRuns(store_, paragraphStart_, pieces - paragraphStart_), state().alignment});
        paragraphStart_ = pieces;
        bodyStarted_ = false;
        cachedLabel_.clear();
        cachedLabelBytes_ = 0;
    }

    // The paragraph's first text is due: its label goes first. A paragraph
    // of a list the tables know is labelled from them (the writer's cached
    // \listtext may be stale or in a font we map otherwise); any other shows
    // the \listtext it has.
    void startBody() {
        bodyStarted_ = true;
        const GroupState& s = state();
        std::optional<RtfLabel> label;
        if (s.listInstance > 0) {
            label = lists_.nextLabel(s.listInstance, s.listLevel);
        }
        if (label) {
            std::string text = labelText(*label);
            if (!text.empty()) {
                text += label->level->follow == 0 ? "\t" : label->level->follow == 1 ? " " : "";
                appendRun(text, s.effective());
            }
        } else {
            for (const CachedLabel& piece : cachedLabel_) {
                appendRun(piece.text, piece.format);
            }
        }
        cachedLabel_.clear();
        cachedLabelBytes_ = 0;
    }

    // A label's characters: its numbers as they are, its level's text read
    // in the level's font (a symbol font's bullet as the character it shows).
    std::string labelText(const RtfLabel& label) {
        const int fontIndex = label.level->font;
        const auto font = fonts_.find(fontIndex);
        metafile::SymbolFont symbols = metafile::SymbolFont::None;
        int codePage = docCodePage_;
        if (font != fonts_.end()) {
            symbols = metafile::symbolFont(fontName(font->second),
                                           static_cast<std::uint8_t>(font->second.charset));
            codePage = font->second.codePage != 0 ? font->second.codePage : docCodePage_;
        }
        std::string out;
        std::string bytes;
        const auto flushBytes = [&] {
            out += decodeBytes(codePage, bytes);
            bytes.clear();
        };
        for (const RtfLabelPiece& piece : label.pieces) {
            if (const auto* number = std::get_if<std::string>(&piece)) {
                flushBytes();
                out += *number;
                continue;
            }
            const RtfListChar c = std::get<RtfListChar>(piece);
            if (metafile::mapsToUnicode(symbols)) {
                flushBytes();
                const char32_t shown = metafile::symbolCharacter(symbols, c.value);
                if (shown != 0) {
                    appendUtf8(out, shown);
                }
            } else if (c.byte) {
                bytes += static_cast<char>(c.value);
            } else {
                flushBytes();
                appendUtf8(out, c.value);
            }
        }
        flushBytes();
        return out;
    }

    // The symbol font text written now is in (None for a text font).
    metafile::SymbolFont currentSymbolFont() {
        const int font = state().effective().font;
        const int index = font >= 0 ? font : defaultFont_;
        if (index != symbolFontIndex_) {
            // Looked up again only when the font changes.
            symbolFontIndex_ = index;
            const auto found = fonts_.find(index);
            symbolFont_ =
                found == fonts_.end()
                    ? metafile::SymbolFont::None
                    : metafile::symbolFont(fontName(found->second),
                                           static_cast<std::uint8_t>(found->second.charset));
        }
        return symbolFont_;
    }

    void symbolCode(metafile::SymbolFont font, char32_t code) {
        const char32_t shown = metafile::symbolCharacter(font, code);
        if (shown != 0) {
            std::string out;
            appendUtf8(out, shown);
            symbol(out);
        }
    }

    int currentCodePage() const {
        const auto it = fonts_.find(stack_.back().effective().font);
        if (it != fonts_.end() && it->second.codePage != 0) {
            return it->second.codePage;
        }
        return docCodePage_;
    }

    void flush() {
        if (pending_.empty()) {
            return;
        }
        const std::string text = decodeBytes(pendingCodePage_, pending_);
        pending_.clear();
        appendText(text);
    }

    void appendText(std::string_view text) {
        if (state().listText && !bodyStarted_ &&
            cachedLabelBytes_ + text.size() <= kMaxCachedLabelBytes) {
            // Kept aside until the paragraph shows whether its list is known.
            // More than a label holds (a \listtext never closed) is text.
            cachedLabelBytes_ += text.size();
            cachedLabel_.push_back({std::string(text), state().effective()});
            return;
        }
        if (!bodyStarted_) {
            startBody();
        }
        appendRun(text, state().effective());
    }

    void appendRun(std::string_view text, const CharFormat& s) {
        if (textBytes_ + text.size() > maxText_) {
            // Decoding may have grown the bytes (up to three UTF-8 bytes
            // each): cut at the limit, at the start of a character.
            std::size_t end = maxText_ > textBytes_ ? maxText_ - textBytes_ : 0;
            while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
                --end;
            }
            text = text.substr(0, end);
            limitReached_ = true;
        }
        if (text.empty()) {
            return;
        }
        RtfFormat format;
        const int fontIndex = s.font >= 0 ? s.font : defaultFont_;
        const auto font = fonts_.find(fontIndex);
        if (font != fonts_.end()) {
            format.fontFamily = fontName(font->second);
        }
        format.pointSize = s.halfPoints / 2.0;
        format.bold = s.bold;
        format.italic = s.italic;
        format.underline = s.underline;
        format.strike = s.strike;
        format.vertical = s.vertical;
        if (s.colour > 0 && static_cast<std::size_t>(s.colour) < colours_.size() &&
            colours_[s.colour].set) {
            format.colour = colours_[s.colour].value;
        }
        const std::uint32_t index = formatIndex(std::move(format));
        RtfStore& store = *store_;
        const bool continues =
            store.pieces.size() > paragraphStart_ && store.pieces.back().format == index;
        // Reading ends at the first run, or the first text of a paragraph,
        // past the budget; a document that fits it whole is not shortened.
        if ((!continues && runs_ >= maxRuns_) || doc_.paragraphs.size() >= maxParagraphs_) {
            limitReached_ = true;
            return;
        }
        textBytes_ += text.size();
        const auto begin = static_cast<std::uint32_t>(store.text.size());
        store.text += text;
        if (continues) {
            store.pieces.back().length += static_cast<std::uint32_t>(text.size());
            return;
        }
        ++runs_;
        store.pieces.push_back({begin, static_cast<std::uint32_t>(text.size()), index});
    }

    // The document's one copy of `format`. A hostile document could name
    // millions of formats (every size from 1 to a million points); beyond
    // kMaxFormats the rest are shown in the first one.
    std::uint32_t formatIndex(RtfFormat format) {
        std::vector<RtfFormat>& formats = store_->formats;
        if (!formats.empty() && formats[lastFormat_] == format) {
            return lastFormat_;
        }
        const auto found = formatIndexes_.find(format);
        if (found != formatIndexes_.end()) {
            lastFormat_ = found->second;
        } else if (formats.size() >= kMaxFormats) {
            lastFormat_ = 0;
        } else {
            lastFormat_ = static_cast<std::uint32_t>(formats.size());
            formats.push_back(format);
            formatIndexes_.emplace(std::move(format), lastFormat_);
        }
        return lastFormat_;
    }

    // A font entry's name is decoded once, in its own code page.
    std::string decodeBytes(int codePage, std::string_view bytes) {
        if (isAscii(bytes)) {
            return std::string(bytes);
        }
        std::unique_ptr<CharsetDecoder>& decoder = decoders_[codePage];
        if (!decoder) {
            decoder = std::make_unique<CharsetDecoder>(charsetName(codePage).c_str());
        }
        return decoder->decode(bytes);
    }

    std::string fontName(Font& f) {
        auto it = decodedNames_.find(&f);
        if (it == decodedNames_.end()) {
            std::string name = decodeBytes(f.codePage ? f.codePage : docCodePage_, f.name);
            while (!name.empty() && name.back() == ' ') {
                name.pop_back();
            }
            while (!name.empty() && name.front() == ' ') {
                name.erase(name.begin());
            }
            it = decodedNames_.emplace(&f, std::move(name)).first;
        }
        return it->second;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    struct Colour {
        std::uint32_t value = 0;
        bool set = false;
    };

    std::string_view in_;
    std::size_t maxText_;
    std::size_t maxRuns_;
    std::size_t maxParagraphs_;
    std::size_t textBytes_ = 0;
    std::size_t runs_ = 0;
    bool limitReached_ = false;
    std::size_t pos_ = 0;
    std::vector<GroupState> stack_;
    std::size_t excessDepth_ = 0;
    bool starred_ = false;
    int skipCount_ = 0;
    char32_t highSurrogate_ = 0;

    int docCodePage_ = 1252;
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    std::map<const Font*, std::string> decodedNames_;
    std::map<int, std::unique_ptr<CharsetDecoder>> decoders_;
    int fontEntry_ = -1;
    std::vector<Colour> colours_;
    Colour colourEntry_;

    struct CachedLabel {
        std::string text;
        CharFormat format;
    };

    RtfListTable lists_;
    std::vector<CachedLabel> cachedLabel_; // the paragraph's \listtext
    std::size_t cachedLabelBytes_ = 0;
    bool bodyStarted_ = false; // the paragraph's label (if any) is out
    long footnoteNumber_ = 0;
    int symbolFontIndex_ = INT_MIN; // the font symbolFont_ is of
    metafile::SymbolFont symbolFont_ = metafile::SymbolFont::None;

    std::string pending_;
    int pendingCodePage_ = 1252;
    RtfDocument doc_;
    std::stop_token stop_;
    std::shared_ptr<RtfStore> store_;
    std::uint32_t paragraphStart_ = 0; // the current paragraph's first piece
    std::map<RtfFormat, std::uint32_t, FormatOrder> formatIndexes_;
    std::uint32_t lastFormat_ = 0;
};

} // namespace

RtfRun RtfRuns::operator[](std::size_t i) const {
    RtfRun run;
    static_cast<RtfFormat&>(run) = formatOf(i);
    run.text = textOf(i);
    return run;
}

RtfRun RtfRuns::at(std::size_t i) const {
    if (i >= count_) {
        throw std::out_of_range("no such run");
    }
    return (*this)[i];
}

std::string_view RtfRuns::textOf(std::size_t i) const {
    const RtfStore::Piece& piece = store_->pieces[first_ + i];
    return std::string_view(store_->text).substr(piece.begin, piece.length);
}

const RtfFormat& RtfRuns::formatOf(std::size_t i) const {
    return store_->formats[store_->pieces[first_ + i].format];
}

std::string RtfDocument::plainText() const {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        const RtfRuns& runs = paragraphs[i].runs;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            out += runs.textOf(r);
        }
    }
    return out;
}

bool isRichText(std::string_view bytes) {
    return bytes.substr(0, 5) == "{\\rtf";
}

RtfDocument readRtf(std::string_view bytes, RtfBudget budget, std::stop_token stop) {
    return RtfParser(bytes, budget, std::move(stop)).run();
}

RtfDocument readRtf(std::string_view bytes, std::size_t maxTextBytes, std::stop_token stop) {
    return readRtf(bytes, RtfBudget{maxTextBytes}, std::move(stop));
}

} // namespace harpoly

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace harpoly {

// Raised or lowered text: \super and \up, \sub and \dn.
enum class RtfVertical { Baseline, Super, Sub };

// A character format. The runs of a document share their formats: a
// document of millions of runs holds each distinct format once.
struct RtfFormat {
    std::string fontFamily; // as the font table names it; empty when none
    double pointSize = 0;   // 0 when the document sets none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    RtfVertical vertical = RtfVertical::Baseline;
    std::optional<std::uint32_t> colour; // 0xRRGGBB from the colour table
    bool operator==(const RtfFormat&) const = default;
};

// A run of text with one character format, as a reader sees it (a copy
// made when it is asked for). Text is UTF-8; "\n" stands for a line break
// inside the paragraph (\line) and "\t" for a tab.
struct RtfRun : RtfFormat {
    std::string text;
    bool operator==(const RtfRun&) const = default;
};

// Where a parsed document keeps its text, runs and formats: one buffer of
// text, twelve bytes a run and each format once, whatever the number of runs.
struct RtfStore {
    struct Piece {
        std::uint32_t begin = 0; // in text
        std::uint32_t length = 0;
        std::uint32_t format = 0; // in formats
    };
    std::string text;
    std::vector<Piece> pieces;
    std::vector<RtfFormat> formats;
};

// The runs of one paragraph: a view into the document's store that hands
// out RtfRun copies.
class RtfRuns {
public:
    class Iterator {
    public:
        using value_type = RtfRun;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const RtfRuns* runs, std::size_t i) : runs_(runs), i_(i) {}
        RtfRun operator*() const { return (*runs_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

    private:
        const RtfRuns* runs_ = nullptr;
        std::size_t i_ = 0;
    };

    RtfRuns() = default;
    RtfRuns(std::shared_ptr<const RtfStore> store, std::uint32_t first, std::uint32_t count)
        : store_(std::move(store)), first_(first), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    RtfRun operator[](std::size_t i) const;
    RtfRun at(std::size_t i) const;
    RtfRun back() const { return (*this)[count_ - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }
    // Without a copy: run i's text and format.
    std::string_view textOf(std::size_t i) const;
    const RtfFormat& formatOf(std::size_t i) const;

private:
    std::shared_ptr<const RtfStore> store_;
    std::uint32_t first_ = 0;
    std::uint32_t count_ = 0;
};

enum class RtfAlignment { Left, Centre, Right, Justify };

struct RtfParagraph {
    RtfRuns runs;
    RtfAlignment alignment = RtfAlignment::Left;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    bool shortened = false;    // reading stopped at the budget
    std::size_t bytesRead = 0; // of the input, up to where reading stopped
    // Concatenated text of all paragraphs, paragraphs separated by "\n".
    std::string plainText() const;
};

// Whether the bytes are rich text (they start with "{\rtf").
bool isRichText(std::string_view bytes);

// How much of a document a reading takes at most: a viewer lays out each
// run (a change of format) and each paragraph as an item of its own, at a
// cost far above that of its letters.
struct RtfBudget {
    std::size_t textBytes = SIZE_MAX; // of text, in UTF-8
    std::size_t runs = SIZE_MAX;
    std::size_t paragraphs = SIZE_MAX;
};

// Reads rich text into paragraphs of formatted runs. Never fails: unknown
// control words are ignored, pictures, font and colour tables, style sheets,
// document information, headers, footers and every "\*" destination are
// skipped, groups left open at the end are closed, extra closing braces are
// ignored. Nesting depth is handled with an explicit stack (no recursion).
// Associated character properties (\af, \afs, \ab, \ai, \aul, \astrike,
// \acf, \aup, \adn) given after \loch, \hich, \dbch or \rtlch format the
// text of that kind that follows; hidden text (\v) is left out. A paragraph
// of a list that the list tables define (\lsN, \ilvlN) starts with the label
// its level makes, numbered per list instance and level, and the label the
// writer cached in \listtext is shown only for paragraphs of no known list;
// footnote references (\chftn) show their numbers, 1, 2...; the fallback
// text for readers without nested tables (\nonesttables) is skipped.
// `\'hh` bytes are decoded in the document's code page (\ansicpg932 CP932,
// \ansicpg1252 or plain \ansi CP1252, \fcharset128 fonts CP932). Reading
// stops once the budget's text, runs or paragraphs have been produced (the
// paragraph it stops in is kept with the runs it has), and ends early with
// what it has when `stop` is requested (from another thread).
RtfDocument readRtf(std::string_view bytes, RtfBudget budget, std::stop_token stop = {});
// The same, with a budget of text only.
RtfDocument readRtf(std::string_view bytes, std::size_t maxTextBytes = SIZE_MAX,
                    std::stop_token stop = {});

} // namespace harpoly

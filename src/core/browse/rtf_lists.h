#pragma once

// Numbered and bulleted lists of rich text: the list table (\listtable), the
// list instances that paragraphs name (\listoverridetable, \lsN) and the
// counters that number their paragraphs. A paragraph of a known list shows
// the label its level makes, not the copy of it that the writer cached in
// \listtext.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace harpoly {

// The number `value` written in list number format `numberFormat` (\levelnfc:
// decimal, roman, letters, ordinals, leading zero, full-width and circled
// digits, kanji, katakana). Bullets and "none" have no number (""); formats
// it does not know, and values they cannot write, come out in decimal.
std::string listNumberText(long value, int numberFormat);

// The number formats with a meaning of their own.
namespace list_format {
inline constexpr int kDecimal = 0;
inline constexpr int kUpperRoman = 1;
inline constexpr int kLowerRoman = 2;
inline constexpr int kUpperLetter = 3;
inline constexpr int kLowerLetter = 4;
inline constexpr int kOrdinal = 5;
inline constexpr int kKanji = 10;
inline constexpr int kKanjiDigits = 11;
inline constexpr int kAiueo = 12;
inline constexpr int kIroha = 13;
inline constexpr int kFullWidth = 14;
inline constexpr int kKanjiTraditional = 16;
inline constexpr int kKanjiTraditional2 = 17;
inline constexpr int kCircled = 18;
inline constexpr int kFullWidthDecimal = 19;
inline constexpr int kAiueoFullWidth = 20;
inline constexpr int kIrohaFullWidth = 21;
inline constexpr int kLeadingZero = 22;
inline constexpr int kBullet = 23;
inline constexpr int kNone = 255;
} // namespace list_format

// A character of a level's text as written: a byte (\'hh or a plain
// character), read in the level's font, or a Unicode character (\uN).
struct RtfListChar {
    char32_t value = 0;
    bool byte = false;
    bool operator==(const RtfListChar&) const = default;
};

struct RtfListLevel {
    static constexpr std::size_t kMaxTextChars = 48;
    static constexpr std::size_t kMaxNumbers = 9;

    int numberFormat = list_format::kDecimal;
    long startAt = 1;
    int follow = 0;                     // after the label: 0 a tab, 1 a blank, 2 nothing
    int font = -1;                      // the label's font (\f, or \af of its Latin text)
    bool legal = false;                 // other levels' numbers in decimal (\levellegal)
    bool noRestart = false;             // not restarted by a higher level (\levelnorestart)
    std::vector<RtfListChar> text;      // \leveltext: its length, then the characters
    std::vector<std::uint8_t> numberAt; // \levelnumbers: where the numbers go in text
};

// A piece of a label: a number already written out (UTF-8), or a character
// of the level's text still to be read in the level's font.
using RtfLabelPiece = std::variant<std::string, RtfListChar>;

struct RtfLabel {
    const RtfListLevel* level = nullptr; // valid until the table next changes
    std::vector<RtfLabelPiece> pieces;
};

// The lists of a document and the counters of their paragraphs. It is fed
// the words of the list tables as the reader meets them; every table is
// bounded (lists, levels, instances, characters), whatever the file claims.
// The instances (\lsN) of one list number their paragraphs together, but
// for an instance that overrides a level's start: it restarts there and
// counts on its own.
class RtfListTable {
public:
    static constexpr std::size_t kMaxLists = 1024;
    static constexpr std::size_t kMaxInstances = 2048;
    static constexpr std::size_t kMaxLevels = 9;

    // Where in the tables a word, character or byte is met.
    enum class Part { Lists, LevelText, LevelNumbers, Instances };

    // A control word inside the list table or the override table.
    void word(Part part, std::string_view word, bool hasParam, long param);
    // A byte of \leveltext or \levelnumbers.
    void byte(Part part, unsigned char c);
    // A \u character of \leveltext.
    void unicode(Part part, char32_t c);

    // Whether paragraphs of list instance `instance` at `level` get labels
    // from the table.
    bool knows(int instance, int level) const;
    // The label of the next paragraph of `instance` at `level`: advances its
    // counter and restarts those of the levels below it. Nothing when the
    // instance, its list or the level is not in the tables.
    std::optional<RtfLabel> nextLabel(int instance, int level);

private:
    struct List {
        long id = 0;
        std::vector<RtfListLevel> levels;
    };
    struct Instance {
        long listId = 0;
        std::array<std::optional<long>, kMaxLevels> startAt{}; // overrides
        std::size_t overrideLevels = 0;                        // \lfolevel seen
    };
    struct Counters {
        std::array<std::optional<long>, kMaxLevels> value{};
    };

    const List* listOf(int instance) const;
    RtfListLevel* currentLevel();
    Instance& currentInstance();
    long startOf(const List& list, const Instance& instance, std::size_t level) const;

    std::vector<List> lists_;
    std::map<long, std::size_t> listById_;
    bool inList_ = false;  // a \list within the bounds is being read
    bool inLevel_ = false; // a \listlevel within the bounds is being read
    bool levelFontSet_ = false;
    std::map<int, Instance> instances_;
    Instance pending_;       // the \listoverride being read, before its \ls
    int pendingNumber_ = -1; // its \ls, once read
    std::map<std::pair<long, bool>, Counters> counters_; // by list id, or by instance if own
};

} // namespace harpoly

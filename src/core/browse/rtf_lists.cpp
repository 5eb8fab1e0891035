/*
 * Builds list labels from RTF list tables. word, byte and unicode feed RtfListTable the control
 * words and characters of the lists part, with their levels, and of the overrides part, whose
 * instances point at a list by \listid; caps on lists, levels, instances and text bound what is
 * kept. nextLabel then steps a counter for one instance and level and expands that level's
 * \leveltext, putting each referenced level's number, formatted by listNumberText, where
 * \levelnumbers points.
 */
#include "core/browse/rtf_lists.h"

#include "core/browse/charset_decode.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace harpoly {

namespace {

// Greedy: takes the largest value that still fits, so 1994 becomes m, cm, xc, iv, "mcmxciv";
// callers keep values in 1 to 3999.
std::string roman(long value, bool upper) {
    static constexpr struct {
        int value;
        const char* text;
    } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                   {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                   {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    for (const auto& digit : kDigits) {
        while (value >= digit.value) {
            out += digit.text;
            value -= digit.value;
        }
    }
    if (upper) {
        // Each character is a lower-case letter here, so shifting by 'A' - 'a' upper-cases it.
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    }
    return out;
}

std::string ordinal(long value) {
    const long lastTwo = value % 100;
    const long last = value % 10;
    const char* suffix = "th";
    // Endings 11 to 13 keep "th": 112 is "112th", 22 is "22nd".
    if (lastTwo < 11 || lastTwo > 13) {
        suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    }
    return std::to_string(value) + suffix;
}

// Each decimal digit as one character of `digits` (ten of them).
std::string eachDigit(long value, const char32_t* digits) {
    std::string out;
    // Only called with non-negative values, so each character is a digit and c - '0' indexes the
    // ten-entry table: 105 in kanji is 一〇五.
    for (const char c : std::to_string(value)) {
        appendUtf8(out, digits[c - '0']);
    }
    return out;
}

// The digits 0 to 9 in kanji and in full width.
constexpr char32_t kKanjiNumerals[] = {U'〇', U'一', U'二', U'三', U'四',
                                       U'五', U'六', U'七', U'八', U'九'};
constexpr char32_t kFullWidthDigits[] = {U'０', U'１', U'２', U'３', U'４',
                                         U'５', U'６', U'７', U'８', U'９'};

// Japanese counting: 十, 百 and 千 between the digits (二十三, 百五).
std::string kanjiCounting(long value) {
    static constexpr char32_t kUnits[] = {U'千', U'百', U'十'};
    std::string out;
    long rest = value;
    const long scale[] = {1000, 100, 10};
    for (int i = 0; i < 3; ++i) {
        const long d = rest / scale[i];
        rest %= scale[i];
        if (d == 0) {
            continue;
        }
        // A digit of 1 before a unit is left out: 1105 gives 千, 百, no tens, then 五, so 千百五; 23
        // gives 二十三.
        if (d > 1) {
            appendUtf8(out, kKanjiNumerals[d]);
        }
        appendUtf8(out, kUnits[i]);
    }
    if (rest > 0) {
        appendUtf8(out, kKanjiNumerals[rest]);
    }
    return out;
}

// The 46 kana of the aiueo order, and those of the iroha poem.
constexpr char32_t kAiueoKana[] = {
    U'ア', U'イ', U'ウ', U'エ', U'オ', U'カ', U'キ', U'ク', U'ケ', U'コ', U'サ', U'シ',
    U'ス', U'セ', U'ソ', U'タ', U'チ', U'ツ', U'テ', U'ト', U'ナ', U'ニ', U'ヌ', U'ネ',
    U'ノ', U'ハ', U'ヒ', U'フ', U'ヘ', U'ホ', U'マ', U'ミ', U'ム', U'メ', U'モ', U'ヤ',
    U'ユ', U'ヨ', U'ラ', U'リ', U'ル', U'レ', U'ロ', U'ワ', U'ヲ', U'ン'};
constexpr char32_t kAiueoHalfKana[] = {
    U'ｱ', U'ｲ', U'ｳ', U'ｴ', U'ｵ', U'ｶ', U'ｷ', U'ｸ', U'ｹ', U'ｺ', U'ｻ', U'ｼ', U'ｽ', U'ｾ', U'ｿ', U'ﾀ',
    U'ﾁ', U'ﾂ', U'ﾃ', U'ﾄ', U'ﾅ', U'ﾆ', U'ﾇ', U'ﾈ', U'ﾉ', U'ﾊ', U'ﾋ', U'ﾌ', U'ﾍ', U'ﾎ', U'ﾏ', U'ﾐ',
    U'ﾑ', U'ﾒ', U'ﾓ', U'ﾔ', U'ﾕ', U'ﾖ', U'ﾗ', U'ﾘ', U'ﾙ', U'ﾚ', U'ﾛ', U'ﾜ', U'ｦ', U'ﾝ'};
constexpr char32_t kIrohaKana[] = {
    U'イ', U'ロ', U'ハ', U'ニ', U'ホ', U'ヘ', U'ト', U'チ', U'リ', U'ヌ', U'ル', U'ヲ',
    U'ワ', U'カ', U'ヨ', U'タ', U'レ', U'ソ', U'ツ', U'ネ', U'ナ', U'ラ', U'ム', U'ウ',
    U'ヰ', U'ノ', U'オ', U'ク', U'ヤ', U'マ', U'ケ', U'フ', U'コ', U'エ', U'テ', U'ア',
    U'サ', U'キ', U'ユ', U'メ', U'ミ', U'シ', U'ヱ', U'ヒ', U'モ', U'セ', U'ス'};
constexpr char32_t kIrohaHalfKana[] = {U'ｲ', U'ﾛ', U'ﾊ',  U'ﾆ', U'ﾎ',  U'ﾍ', U'ﾄ', U'ﾁ', U'ﾘ', U'ﾇ',
                                       U'ﾙ', U'ｦ', U'ﾜ',  U'ｶ', U'ﾖ',  U'ﾀ', U'ﾚ', U'ｿ', U'ﾂ', U'ﾈ',
                                       U'ﾅ', U'ﾗ', U'ﾑ',  U'ｳ', U'ヰ', U'ﾉ', U'ｵ', U'ｸ', U'ﾔ', U'ﾏ',
                                       U'ｹ', U'ﾌ', U'ｺ',  U'ｴ', U'ﾃ',  U'ｱ', U'ｻ', U'ｷ', U'ﾕ', U'ﾒ',
                                       U'ﾐ', U'ｼ', U'ヱ', U'ﾋ', U'ﾓ',  U'ｾ', U'ｽ'};

template <std::size_t N> std::string kana(long value, const char32_t (&table)[N]) {
    std::string out;
    // Wraps around the table: value 47 with the 46 aiueo kana gives index 0, ア; callers pass
    // values from 1.
    appendUtf8(out, table[(value - 1) % static_cast<long>(N)]);
    return out;
}

} // namespace

std::string listNumberText(long value, int numberFormat) {
    using namespace list_format;
    // A letter is repeated once for every 26 (AA after Z): past a few
    // rounds the label would be longer than the text it numbers.
    constexpr long kMaxLetterValue = 26 * 8;
    // A format without its own case, or a value outside the range its case accepts, falls through
    // to plain decimal at the end.
    switch (numberFormat) {
    case kBullet:
    case kNone:
        return {};
    case kUpperRoman:
    case kLowerRoman:
        if (value >= 1 && value < 4000) {
            return roman(value, numberFormat == kUpperRoman);
        }
        break;
    case kUpperLetter:
    case kLowerLetter:
        if (value >= 1 && value <= kMaxLetterValue) {
            const char letter =
                static_cast<char>((numberFormat == kUpperLetter ? 'A' : 'a') + (value - 1) % 26);
            // The letter cycles and repeats once more per round of 26: 28 in lower case is b
            // twice, "bb"; 208 gives eight z.
            return std::string(static_cast<std::size_t>((value - 1) / 26 + 1), letter);
        }
        break;
    case kOrdinal:
        if (value >= 0) {
            return ordinal(value);
        }
        break;
    case kLeadingZero:
        // Only one digit is padded: 7 gives "07", while 12 falls through to "12".
        if (value >= 0 && value < 10) {
            return "0" + std::to_string(value);
        }
        break;
    case kFullWidth:
    case kFullWidthDecimal:
        if (value >= 0) {
            return eachDigit(value, kFullWidthDigits);
        }
        break;
    case kCircled:
        if (value >= 1 && value <= 20) {
            std::string out;
            // Relies on ① to ⑳ being twenty consecutive Unicode code points.
            appendUtf8(out, U'①' + static_cast<char32_t>(value - 1));
            return out;
        }
        break;
    case kKanji:
    case kKanjiTraditional2:
        if (value >= 0) {
            return eachDigit(value, kKanjiNumerals);
        }
        break;
    case kKanjiDigits:
    case kKanjiTraditional:
        if (value >= 1 && value < 10000) {
            return kanjiCounting(value);
        }
        break;
    case kAiueo:
    case kAiueoFullWidth:
        if (value >= 1) {
            return numberFormat == kAiueo ? kana(value, kAiueoHalfKana) : kana(value, kAiueoKana);
        }
        break;
    case kIroha:
    case kIrohaFullWidth:
        if (value >= 1) {
            return numberFormat == kIroha ? kana(value, kIrohaHalfKana) : kana(value, kIrohaKana);
        }
        break;
    default:
        break;
    }
    return std::to_string(value);
}

void RtfListTable::word(Part part, std::string_view word, bool hasParam, long param) {
    // Words of an override go to pending_ until its first \ls stores it, then to the stored entry,
    // so words after \ls still land on the same instance.
    if (part == Part::Instances) {
        if (word == "listoverride") {
            pending_ = Instance{};
            pendingNumber_ = -1;
            return;
        }
        Instance& instance = currentInstance();
        if (word == "listid") {
            instance.listId = param;
        } else if (word == "lfolevel") {
            // Counting \lfolevel lets a following \levelstartat land on that level: after two of
            // them it sets startAt[1].
            ++instance.overrideLevels;
        } else if (word == "levelstartat" && hasParam) {
            // In a \lfolevel, the start of that level; some writers put it
            // straight in the override, for the first level.
            const std::size_t level = instance.overrideLevels > 0 ? instance.overrideLevels - 1 : 0;
            if (level < kMaxLevels) {
                instance.startAt[level] = param;
            }
        } else if (word == "ls" && hasParam && param >= 0 && param <= INT32_MAX) {
            const int number = static_cast<int>(param);
            // Only the first \ls of an override stores it; past kMaxInstances a new number is
            // dropped while an existing one may still be replaced.
            if (pendingNumber_ < 0 &&
                (instances_.size() < kMaxInstances || instances_.count(number) > 0)) {
                instances_[number] = pending_;
                pendingNumber_ = number;
            }
        }
        return;
    }
    if (part != Part::Lists) {
        return;
    }
    if (word == "list") {
        // A \list past the cap turns inList_ off, so all its words are ignored until the next
        // \list.
        inList_ = lists_.size() < kMaxLists;
        inLevel_ = false;
        if (inList_) {
            lists_.emplace_back();
        }
        return;
    }
    if (!inList_) {
        return;
    }
    if (word == "listid") {
        lists_.back().id = param;
        listById_.emplace(param, lists_.size() - 1); // the first of an id is the one
        return;
    }
    if (word == "listlevel") {
        std::vector<RtfListLevel>& levels = lists_.back().levels;
        // Same cap for levels; the font flag is reset so the \f and \af rule below holds per
        // level.
        inLevel_ = levels.size() < kMaxLevels;
        levelFontSet_ = false;
        if (inLevel_) {
            levels.emplace_back();
        }
        return;
    }
    RtfListLevel* level = currentLevel();
    if (level == nullptr) {
        return;
    }
    // Fields of type int get the parameter clamped into int range; startAt keeps the full long.
    const int p = static_cast<int>(std::clamp<long>(param, INT32_MIN, INT32_MAX));
    if (word == "levelnfc" || word == "levelnfcn") {
        level->numberFormat = p;
    } else if (word == "levelstartat") {
        level->startAt = param;
    } else if (word == "levelfollow") {
        level->follow = p;
    } else if (word == "levellegal") {
        // A bare word, or one with a non-zero parameter, turns the flag on.
        level->legal = !hasParam || param != 0;
    } else if (word == "levelnorestart") {
        level->noRestart = !hasParam || param != 0;
    } else if (word == "f") {
        level->font = p;
        levelFontSet_ = true;
    } else if (word == "af" && !levelFontSet_) {
        // The first associated font is that of the Latin text the label
        // is written in (\loch\afN comes first).
        level->font = p;
        levelFontSet_ = true;
    }
}

void RtfListTable::byte(Part part, unsigned char c) {
    RtfListLevel* level = currentLevel();
    if (level == nullptr) {
        return;
    }
    // Text bytes are stored with the flag true, unlike characters from unicode(); \levelnumbers
    // bytes are positions into the text, and the ';' separators are skipped.
    if (part == Part::LevelText && level->text.size() < RtfListLevel::kMaxTextChars) {
        level->text.push_back({c, true});
    } else if (part == Part::LevelNumbers && level->numberAt.size() < RtfListLevel::kMaxNumbers &&
               c != ';') {
        level->numberAt.push_back(c);
    }
}

void RtfListTable::unicode(Part part, char32_t c) {
    RtfListLevel* level = currentLevel();
    if (level != nullptr && part == Part::LevelText &&
        level->text.size() < RtfListLevel::kMaxTextChars) {
        level->text.push_back({c, false});
    }
}

RtfListLevel* RtfListTable::currentLevel() {
    // Null outside a list or a level, including a capped one, so bytes and characters there are
    // dropped.
    if (!inList_ || !inLevel_ || lists_.empty() || lists_.back().levels.empty()) {
        return nullptr;
    }
    return &lists_.back().levels.back();
}

RtfListTable::Instance& RtfListTable::currentInstance() {
    if (pendingNumber_ >= 0) {
        return instances_[pendingNumber_];
    }
    return pending_;
}

const RtfListTable::List* RtfListTable::listOf(int instance) const {
    const auto found = instances_.find(instance);
    if (found == instances_.end()) {
        return nullptr;
    }
    // Two lookups: instance number to its \listid, then id to the list's index; a miss in either
    // gives null.
    const auto list = listById_.find(found->second.listId);
    return list != listById_.end() ? &lists_[list->second] : nullptr;
}

bool RtfListTable::knows(int instance, int level) const {
    // A level without a \leveltext makes no label: the writer's cached one
    // is shown instead.
    const List* list = listOf(instance);
    return list != nullptr && level >= 0 && static_cast<std::size_t>(level) < list->levels.size() &&
           !list->levels[static_cast<std::size_t>(level)].text.empty();
}

long RtfListTable::startOf(const List& list, const Instance& instance, std::size_t level) const {
    // A start set in the override for that level wins over the level's own \levelstartat.
    return instance.startAt[level].value_or(list.levels[level].startAt);
}

std::optional<RtfLabel> RtfListTable::nextLabel(int instance, int level) {
    if (!knows(instance, level)) {
        return std::nullopt;
    }
    const List& list = *listOf(instance);
    const Instance& override = instances_.at(instance);
    const auto at = static_cast<std::size_t>(level);
    // The instances of a list number on together; one that overrides a
    // start restarts the numbering and keeps its own.
    const bool restarts =
        std::any_of(override.startAt.begin(), override.startAt.end(),
                    [](const std::optional<long>& start) { return start.has_value(); });
    // The bool in the key keeps an instance number apart from a list id of the same value.
    Counters& counters = counters_[{restarts ? instance : list.id, restarts}];
    std::optional<long>& value = counters.value[at];
    // The first label of a level takes its start, each later one adds 1: start 1 gives 1, 2, 3.
    value = value ? *value + 1 : startOf(list, override, at);
    // Deeper levels start over, except those marked \levelnorestart; slots past the list's level
    // count are always cleared.
    for (std::size_t below = at + 1; below < kMaxLevels; ++below) {
        if (below >= list.levels.size() || !list.levels[below].noRestart) {
            counters.value[below].reset();
        }
    }

    RtfLabel label;
    const RtfListLevel& own = list.levels[at];
    label.level = &own;
    if (own.text.empty()) {
        return label;
    }
    // The first character is the length of the text; the number of level
    // k stands where \levelnumbers points, as the character k.
    const std::size_t length = std::min<std::size_t>(own.text[0].value, own.text.size() - 1);
    for (std::size_t i = 1; i <= length; ++i) {
        const RtfListChar c = own.text[i];
        const bool isNumber =
            std::find(own.numberAt.begin(), own.numberAt.end(), i) != own.numberAt.end();
        if (!isNumber) {
            label.pieces.emplace_back(c);
            continue;
        }
        const auto k = static_cast<std::size_t>(c.value);
        if (k > at) {
            continue; // a level below this one has no number yet
        }
        // A higher level that has not counted yet shows its start.
        const long n = counters.value[k].value_or(startOf(list, override, k));
        // Under \levellegal, numbers of higher levels are shown in decimal; the level's own number
        // keeps its format.
        const int format =
            own.legal && k != at ? list_format::kDecimal : list.levels[k].numberFormat;
        label.pieces.emplace_back(listNumberText(n, format));
    }
    return label;
}

} // namespace harpoly

#include "core/browse/rtf_lists.h"
#include "core/browse/rtf_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace harpoly {
namespace {

// A list level as writers put it in \listtable: its number format, its
// text (the length byte first, then \'0N where the number of level N goes)
// and where the numbers stand.
std::string level(int format, const std::string& text, const std::string& numbers,
                  const std::string& more = "") {
    return "{\\listlevel\\levelnfc" + std::to_string(format) + "\\levelnfcn" +
           std::to_string(format) + "\\levelstartat1" + more + "{\\leveltext" + text +
           ";}{\\levelnumbers" + numbers + ";}\\fi-360\\li720}";
}

const std::string kBulletLevel = level(23, "\\'01\\u8226 ?", "");
const std::string kDecimalLevel = level(0, "\\'02\\'00.", "\\'01");
const std::string kLetterParenLevel = level(4, "\\'02\\'01)", "\\'01");

// A document with the fonts, lists (\listid 1, 2...) and instances
// (\ls1 of \listid 1 and so on, or as given) of a real writer's file.
std::string document(const std::vector<std::string>& lists, const std::string& body,
                     const std::string& instances = "") {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times;}"
                      "{\\f2\\fmodern Courier New;}{\\f3\\ftech\\fcharset2 Symbol;}"
                      "{\\f4\\fnil\\fcharset2 Wingdings;}}\n{\\*\\listtable";
    for (std::size_t i = 0; i < lists.size(); ++i) {
        rtf += "{\\list\\listtemplateid" + std::to_string(i + 1) + lists[i] +
               "{\\listname ;}\\listid" + std::to_string(i + 1) + "}";
    }
    rtf += "}\n{\\*\\listoverridetable";
    if (instances.empty()) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            rtf += "{\\listoverride\\listid" + std::to_string(i + 1) + "\\listoverridecount0\\ls" +
                   std::to_string(i + 1) + "}";
        }
    } else {
        rtf += instances;
    }
    return rtf + "}\n" + body + "}";
}

std::string textOf(const std::string& rtf) {
    return readRtf(rtf).plainText();
}

// A document and the text it reads as, paragraphs apart by "\n".
struct TextCase {
    const char* what;
    std::string rtf;
    std::string text;
};

void expectTexts(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        EXPECT_EQ(textOf(c.rtf), c.text) << c.what;
    }
}

TEST(RtfLists, ParagraphsOfKnownListsAreLabelledFromTheTable) {
    expectTexts({
        {"bullets; the stale cached label is not shown",
         document({kBulletLevel}, "\\pard\\ls1\\ilvl0 {\\listtext o\\tab}one\\par"
                                  "{\\listtext o\\tab}two\\par\\pard after\\par"),
         "•\tone\n•\ttwo\nafter"},
        {"a paragraph of the list without a cached label still has one",
         document({kDecimalLevel}, "\\pard\\ls1\\ilvl0 a\\par\\ls1\\ilvl0 b\\par"), "1.\ta\n2.\tb"},
        {"the lower level restarts when the higher one advances",
         document({kDecimalLevel + kLetterParenLevel},
                  "\\pard\\ls1\\ilvl0 {\\listtext 9.\\tab}one\\par"
                  "\\pard\\ls1\\ilvl1 x\\par y\\par"
                  "\\pard\\ls1\\ilvl0 two\\par\\pard\\ls1\\ilvl1 z\\par"),
         "1.\tone\na)\tx\nb)\ty\n2.\ttwo\na)\tz"},
        {"a level's text holds the numbers of the levels above it",
         document({kDecimalLevel + level(0, "\\'04\\'00.\\'01.", "\\'01\\'03")},
                  "\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par c\\par"),
         "1.\ta\n1.1.\tb\n1.2.\tc"},
        {"\\levellegal writes the levels above in decimal",
         document({level(1, "\\'02\\'00.", "\\'01") +
                   level(4, "\\'03\\'00.\\'01", "\\'01\\'03", "\\levellegal")},
                  "\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par"),
         "I.\ta\n1.a\tb"},
        {"the label is followed by a blank or by nothing as the level asks",
         document({level(0, "\\'02\\'00.", "\\'01", "\\levelfollow1"),
                   level(0, "\\'02\\'00.", "\\'01", "\\levelfollow2")},
                  "\\pard\\ls1 a\\par\\pard\\ls2 b\\par"),
         "1. a\n1.b"},
        {"a list instance starts where its override says",
         document({kDecimalLevel, kDecimalLevel}, "\\pard\\ls1 a\\par b\\par\\pard\\ls2 c\\par",
                  "{\\listoverride\\listid1\\listoverridecount1"
                  "{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls1}"
                  "{\\listoverride\\listid2\\listoverridecount0\\levelstartat7\\ls2}"),
         "5.\ta\n6.\tb\n7.\tc"},
        {"instances of one list number together, but for one that restarts",
         document({kDecimalLevel},
                  "\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls3 c\\par"
                  "\\pard\\ls1 d\\par\\pard\\ls3 e\\par",
                  "{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                  "{\\listoverride\\listid1\\listoverridecount0\\ls2}"
                  "{\\listoverride\\listid1\\listoverridecount1"
                  "{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls3}"),
         "1.\ta\n2.\tb\n5.\tc\n3.\td\n6.\te"},
        {"an empty paragraph of a list counts and shows its label",
         document({kDecimalLevel}, "\\pard\\ls1 \\par\\ls1 b\\par"), "1.\t\n2.\tb"},
        {"a level without a number shows its text alone",
         document({level(255, "\\'01-", "")}, "\\pard\\ls1 a\\par"), "-\ta"},
        // Word writes the label before the paragraph's \pard that names the list.
        {"the cached label may come before the paragraph names its list",
         document({kBulletLevel}, "{\\listtext\\pard\\plain o\\tab}\\pard\\ls1\\ilvl0 a\\par"),
         "•\ta"},
    });
}

TEST(RtfLists, CachedLabelIsKeptWhereNoListIsKnown) {
    expectTexts({
        {"no list table", "{\\rtf1 \\pard\\ls1\\ilvl0 {\\listtext 1.\\tab}a\\par}", "1.\ta"},
        {"an instance the table lacks",
         document({kDecimalLevel}, "\\pard\\ls7 {\\listtext 3)\\tab}a\\par"), "3)\ta"},
        {"a level the list lacks",
         document({kDecimalLevel}, "\\pard\\ls1\\ilvl4 {\\listtext iv\\tab}a\\par"), "iv\ta"},
        {"a level without a text",
         document({"{\\listlevel\\levelnfc0}"}, "\\pard\\ls1 {\\listtext 4.\\tab}a\\par"), "4.\ta"},
        {"no \\ls", document({kDecimalLevel}, "\\pard {\\listtext *\\tab}a\\par"), "*\ta"},
        {"a \\listtext never closed",
         "{\\rtf1 {\\listtext 1.\\tab " + std::string(300, 'x') + "\\par y",
         "1.\t" + std::string(300, 'x') + "\ny"},
        {"a paragraph after the list", document({kDecimalLevel}, "\\pard\\ls1 a\\par\\pard b\\par"),
         "1.\ta\nb"},
    });
}

// A bullet in a symbol font shows the character that font draws there.
TEST(RtfLists, SymbolFontBulletsShowWhatTheFontDraws) {
    const struct {
        const char* what;
        std::string level;
        const char* label;
    } cases[] = {
        {"Symbol \\'b7", level(23, "\\'01\\'b7", "", "\\f3"), "\u2022"},
        {"Symbol as a private-use \\u, its font an associated one",
         level(23, "\\'01\\u-3913 ?", "", "\\loch\\af3\\hich\\af3\\dbch\\af0"), "\u2022"},
        {"Wingdings \\'a7", level(23, "\\'01\\'a7", "", "\\f4"), "\u25AA"},
        {"a text font's letter", level(23, "\\'01o", "", "\\f2"), "o"},
        {"a text font's byte in the document's code page", level(23, "\\'01\\'95", "", "\\f0"),
         "\u2022"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textOf(document({c.level}, "\\pard\\ls1 a\\par")), std::string(c.label) + "\ta")
            << c.what;
    }
}

// Text in a symbol font is the characters the font draws, too.
TEST(RtfReader, SymbolFontTextShowsWhatTheFontDraws) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Times;}{\\f3\\fcharset2 Symbol;}}a{\\f3 a\\'b7}\\par}", "aα•"},
        {"{\\rtf1{\\fonttbl{\\f0 Times;}{\\f4 Wingdings;}}{\\f4 \\u-3929 ?\\u97 ?}b\\par}",
         "\u25AAab"},
        {"{\\rtf1\\deff3{\\fonttbl{\\f3\\fcharset2 Symbol;}}p\\par}", "π"},
    };
    for (const auto& [rtf, text] : cases) {
        EXPECT_EQ(readRtf(rtf).plainText(), text) << rtf;
    }
}

TEST(RtfLists, NumberFormats) {
    using namespace list_format;
    const struct {
        long value;
        int format;
        const char* text;
    } cases[] = {
        {4, kUpperRoman, "IV"},
        {1994, kLowerRoman, "mcmxciv"},
        {4000, kUpperRoman, "4000"}, // no roman numeral: decimal
        {0, kLowerRoman, "0"},
        {1, kUpperLetter, "A"},
        {28, kLowerLetter, "bb"},
        {0, kUpperLetter, "0"},
        {1000000, kUpperLetter, "1000000"}, // not a million letters
        {1, kOrdinal, "1st"},
        {12, kOrdinal, "12th"},
        {23, kOrdinal, "23rd"},
        {7, kLeadingZero, "07"},
        {12, kLeadingZero, "12"},
        {25, kFullWidth, "２５"},
        {3, kCircled, "③"},
        {21, kCircled, "21"},
        {23, kKanjiDigits, "二十三"},
        {105, kKanjiDigits, "百五"},
        {10, kKanji, "一〇"},
        {2, kAiueoFullWidth, "イ"},
        {3, kIrohaFullWidth, "ハ"},
        {5, kBullet, ""},
        {5, kNone, ""},
        {5, 60, "5"}, // a format we do not know
        {-3, kDecimal, "-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listNumberText(c.value, c.format), c.text) << c.value << " in " << c.format;
    }
}

// Tables of any size claimed cost no more than their bounds.
TEST(RtfLists, TablesAreBounded) {
    std::string lists;
    for (int i = 0; i < 20; ++i) {
        lists += kDecimalLevel;
    }
    std::string longText = "\\'ff";
    for (int i = 0; i < 100000; ++i) {
        longText += "x";
    }
    std::string instances;
    for (std::size_t i = 1; i <= RtfListTable::kMaxInstances + 10; ++i) {
        instances += "{\\listoverride\\listid1\\ls" + std::to_string(i) + "}";
    }
    const std::string rtf =
        document({lists, level(23, longText, "")},
                 "\\pard\\ls1\\ilvl8 a\\par\\pard\\ls1\\ilvl9 {\\listtext *\\tab}b\\par"
                 "\\pard\\ls2 c\\par"
                 "\\pard\\ls" +
                     std::to_string(RtfListTable::kMaxInstances + 5) + " {\\listtext +\\tab}d\\par",
                 instances + "{\\listoverride\\listid2\\ls2}");
    const RtfDocument doc = readRtf(rtf);
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    // Nine levels are kept, the tenth is not a level.
    EXPECT_EQ(doc.paragraphs[0].runs.textOf(0), "1.\ta");
    EXPECT_EQ(doc.paragraphs[1].runs.textOf(0), "*\tb");
    // A level's text is cut at its bound.
    EXPECT_EQ(doc.paragraphs[2].runs.textOf(0),
              std::string(RtfListLevel::kMaxTextChars - 1, 'x') + "\tc");
    // Instances past the bound are not known.
    EXPECT_EQ(doc.paragraphs[3].runs.textOf(0), "+\td");
}

TEST(RtfReader, FootnoteReferencesAreNumbered) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\\rtf1 a{\\super\\chftn}{\\footnote {\\super\\chftn} note} b\\chftn"
         "{\\footnote\\pard\\plain\\chftn  other}\\par}",
         "a1 b2"},
        {"{\\rtf1\\ftnstart5 a\\chftn{\\footnote\\chftn x}\\par}", "a5"},
        // A hidden mark is not shown but its note still takes a number.
        {"{\\rtf1 a{\\v\\chftn}{\\footnote\\chftn x} b\\chftn\\par}", "a b2"},
    };
    for (const auto& [rtf, text] : cases) {
        EXPECT_EQ(readRtf(rtf).plainText(), text) << rtf;
    }
}

TEST(RtfReader, NestedTablesFallbackTextIsSkipped) {
    EXPECT_EQ(readRtf("{\\rtf1 \\trowd\\cellx5000\\pard\\intbl\\itap2 A\\nestcell B\\nestcell"
                      "{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}"
                      "{\\nonesttables A B\\par}\\pard\\intbl\\itap1 C\\cell\\row}")
                  .plainText(),
              "A\tB\tC\t");
}

} // namespace
} // namespace harpoly

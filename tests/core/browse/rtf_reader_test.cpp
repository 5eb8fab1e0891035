#include "core/browse/rtf_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stop_token>
#include <string>

namespace harpoly {
namespace {

std::string textOf(std::string_view rtf) {
    return readRtf(rtf).plainText();
}

TEST(RtfReader, KeepsCharacterFormatsAsRuns) {
    const RtfDocument doc = readRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
        "\\f0\\fs24 Plain {\\b bold} {\\i\\cf1 red}\\ul under\\ulnone  {\\f1\\fs36 big}\\par\n"
        "\\qc Second\\line line\\tab x\\par}");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    const auto& runs = doc.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[0].text, "Plain ");
    EXPECT_EQ(runs[0].fontFamily, "Arial");
    EXPECT_EQ(runs[0].pointSize, 12);
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[1].text, "bold");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[2].text, " ");
    EXPECT_EQ(runs[3].text, "red");
    EXPECT_TRUE(runs[3].italic);
    EXPECT_EQ(runs[3].colour, 0xFF0000u);
    EXPECT_EQ(runs[4].text, "under");
    EXPECT_TRUE(runs[4].underline);
    EXPECT_FALSE(runs[4].colour.has_value());
    EXPECT_EQ(runs[5].text, " "); // the blank after \ulnone ends the word
    EXPECT_EQ(runs[6].text, "big");
    EXPECT_EQ(runs[6].fontFamily, "Courier New");
    EXPECT_EQ(runs[6].pointSize, 18);
    EXPECT_EQ(doc.paragraphs[1].alignment, RtfAlignment::Centre);
    EXPECT_EQ(doc.paragraphs[1].runs[0].text, "Second\nline\tx");
}

// Japanese text as LibreOffice writes it: the format of double-byte text in
// associated properties after \dbch, that of Latin text in plain ones.
TEST(RtfReader, AssociatedPropertiesFormatTheirKindOfText) {
    const RtfDocument doc =
        readRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Serif;}{\\f5 Gothic;}}"
                "\\pard\\plain \\loch{\\dbch\\afs40\\ab\\dbch \\u26085\\'3f\\u26412\\'3f}"
                "{\\loch\\fs36\\b\\loch ABC}{\\loch  x}"
                "{\\dbch\\af5\\ai\\dbch \\u26012\\'3f}"
                "{\\rtlch\\ab\\afs48 \\ltrch\\fs20 ltr}"
                "{\\rtlch\\ab\\afs48 rtl}\\par}");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& runs = doc.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 6u);
    const struct {
        const char* text;
        const char* font;
        double points;
        bool bold;
        bool italic;
    } expected[] = {
        {"日本", "Serif", 20, true, false}, {"ABC", "Serif", 18, true, false},
        {" x", "Serif", 0, false, false},   {"斜", "Gothic", 0, false, true},
        {"ltr", "Serif", 10, false, false}, {"rtl", "Serif", 24, true, false},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_EQ(runs[i].fontFamily, expected[i].font);
        EXPECT_EQ(runs[i].pointSize, expected[i].points);
        EXPECT_EQ(runs[i].bold, expected[i].bold);
        EXPECT_EQ(runs[i].italic, expected[i].italic);
    }
}

TEST(RtfReader, HiddenTextIsLeftOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\\rtf1 shown {\\v hidden}again\\par}", "shown again"},
        {"{\\rtf1 a\\v b\\v0 c\\par}", "ac"},
        {"{\\rtf1 a{\\v \\u12354?\\'41\\tab}b\\par}", "ab"},
        {"{\\rtf1 a\\v b\\plain c\\par}", "ac"},
    };
    for (const auto& [rtf, text] : cases) {
        EXPECT_EQ(textOf(rtf), text) << rtf;
    }
}

TEST(RtfReader, StrikeAndRaisedTextAreMarked) {
    const RtfDocument doc = readRtf("{\\rtf1 a{\\strike s}{\\super 2}{\\sub 3}"
                                    "{\\up8 u}{\\dn2 d}{\\super\\nosupersub n}"
                                    "{\\loch\\astrike\\aup6 x}\\par}");
    const auto& runs = doc.paragraphs.at(0).runs;
    const struct {
        const char* text;
        bool strike;
        RtfVertical vertical;
    } expected[] = {
        {"a", false, RtfVertical::Baseline}, {"s", true, RtfVertical::Baseline},
        {"2", false, RtfVertical::Super},    {"3", false, RtfVertical::Sub},
        {"u", false, RtfVertical::Super},    {"d", false, RtfVertical::Sub},
        {"n", false, RtfVertical::Baseline}, {"x", true, RtfVertical::Super},
    };
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_EQ(runs[i].strike, expected[i].strike);
        EXPECT_EQ(runs[i].vertical, expected[i].vertical);
    }
}

TEST(RtfReader, DecodesBytesInTheDocumentCodePage) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b\\par}", "日本"},
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80\\par}", "café €"},
        {"{\\rtf1\\ansi caf\\'e9\\par}", "café"},
        // A font's character set decides for its own text.
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset128 X;}}\\f1 \\'82\\'a0\\f0\\par}",
         "あ"},
        // Raw 8-bit bytes count as well.
        {"{\\rtf1\\ansi\\ansicpg1252 \xe9t\xe9\\par}", "été"},
        {"{\\rtf1 \\\\ \\{ \\} \\~x\\emdash\\par}", "\\ { } \u00A0x\u2014"},
    };
    for (const auto& [rtf, text] : cases) {
        EXPECT_EQ(textOf(rtf), text) << rtf;
    }
}

TEST(RtfReader, FontNamesAreDecodedInTheirCharacterSet) {
    const RtfDocument doc =
        readRtf("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
                "\\'82\\'6c\\'82\\'72 \\'82\\'6f\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}"
                "\\f0\\fs20 x\\par}");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].fontFamily, "ＭＳ Ｐゴシック");
    EXPECT_EQ(doc.paragraphs[0].runs[0].pointSize, 10);
}

TEST(RtfReader, UnicodeCharactersSkipTheirFallback) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\\rtf1\\uc1\\u12354?x\\par}", "あx"},
        {"{\\rtf1\\u12354?x\\par}", "あx"}, // \uc1 is the default
        {"{\\rtf1\\uc2\\u26085\\'93\\'fa\\u26412\\'96\\'7bz\\par}", "日本z"},
        {"{\\rtf1\\uc0\\u12354 x\\par}", "あx"},
        {"{\\rtf1\\u-3913?\\par}", "\uF0B7"},
        {"{\\rtf1\\u-10179?\\u-8704?\\par}", "\xF0\x9F\x98\x80"},
        // A group end stops the skipping.
        {"{\\rtf1{\\uc3\\u12354}ab\\par}", "あab"},
    };
    for (const auto& [rtf, text] : cases) {
        EXPECT_EQ(textOf(rtf), text) << rtf;
    }
}

TEST(RtfReader, SkipsDestinationsThatAreNotText) {
    const char* rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator Writer 1.0;}"
                      "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret}{\\author Me}}"
                      "{\\header Head}{\\footer Foot}A"
                      "{\\*\\unknowndest hidden {\\b nested}}"
                      "{\\pict\\pngblip\\picw10 89504e470d0a1a0a}"
                      "{\\pict\\wmetafile8\\bin4 {}{}}\\par "
                      "B{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}\\par}";
    EXPECT_EQ(textOf(rtf), "A\nBlink");
}

TEST(RtfReader, SurvivesUnbalancedBracesAndDeepNesting) {
    EXPECT_EQ(textOf("{\\rtf1 a{\\b b"), "ab");
    EXPECT_EQ(textOf("{\\rtf1 a}}}} b}"), "a b");
    EXPECT_EQ(textOf("{\\rtf1 \\'9"), "");
    EXPECT_EQ(textOf("{\\rtf1 \\"), "");
    EXPECT_EQ(textOf("{\\rtf1 \\u"), "");
    EXPECT_EQ(textOf("{\\rtf1 \\bin99999 x"), "");
    const RtfDocument open = readRtf("{\\rtf1 a{\\b b");
    ASSERT_EQ(open.paragraphs.size(), 1u);
    EXPECT_TRUE(open.paragraphs[0].runs.back().bold);

    std::string deep = "{\\rtf1 ";
    deep += std::string(1'000'000, '{') + "x" + std::string(500'000, '}') + "y";
    EXPECT_EQ(textOf(deep), "xy");
}

TEST(RtfReader, StopsAtTheTextLimit) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 1000; ++i) {
        rtf += "{\\b word}\\par ";
    }
    const RtfDocument doc = readRtf(rtf + "}", 100);
    EXPECT_TRUE(doc.shortened);
    EXPECT_GE(doc.plainText().size(), 95u);
    EXPECT_LT(doc.plainText().size(), 120u);
    EXPECT_FALSE(readRtf(rtf + "}").shortened);
}

// Reading stops at the first run or paragraph past the budget; the
// paragraph it ends in keeps the runs it has, and the document tells how
// far it read. A document that fits the budget exactly is read whole.
TEST(RtfReader, StopsAtTheBudgetOfRunsAndParagraphs) {
    struct Case {
        std::string rtf;
        std::size_t runs;
        std::size_t paragraphs;
        std::string text;
        bool shortened;
    };
    const std::string paragraphs = "{\\rtf1 a\\par\\par\\par\\par b}";
    const Case cases[] = {
        {"{\\rtf1 a{\\b b}c{\\b d}e}", 3, SIZE_MAX, "abc", true},
        {"{\\rtf1 a{\\b b}\\par c{\\b d}e}", 3, SIZE_MAX, "ab\nc", true},
        {"{\\rtf1 a{\\b b}c}", 3, SIZE_MAX, "abc", false},
        {paragraphs, SIZE_MAX, 3, "a\n\n", true},
        {paragraphs, SIZE_MAX, 4, "a\n\n\n", true},
        {paragraphs, SIZE_MAX, 5, "a\n\n\n\nb", false},
        {"{\\rtf1 a\\par b\\par}", SIZE_MAX, 2, "a\nb", false},
        {"{\\rtf1 a\\par b{\\b c}\\par d}", 2, 2, "a\nb", true},
    };
    for (const Case& c : cases) {
        const RtfDocument doc = readRtf(c.rtf, RtfBudget{SIZE_MAX, c.runs, c.paragraphs});
        EXPECT_EQ(doc.plainText(), c.text) << c.rtf;
        EXPECT_EQ(doc.shortened, c.shortened) << c.rtf;
        EXPECT_GT(doc.bytesRead, c.rtf.find(" a")) << c.rtf;
        EXPECT_LE(doc.bytesRead, c.rtf.size()) << c.rtf;
        if (!c.shortened) {
            EXPECT_EQ(doc.bytesRead, c.rtf.size()) << c.rtf;
        }
    }
}

TEST(RtfReader, ALongRunWithoutControlWordsStopsAtTheTextLimitToo) {
    const std::string plain = "{\\rtf1 " + std::string(1'000'000, 'a') + "}";
    // "x" and 200 double-byte characters: the text is cut at the limit, at
    // the start of a character (each takes three bytes in UTF-8).
    std::string escaped = "{\\rtf1\\ansicpg932 x";
    for (int i = 0; i < 200; ++i) {
        escaped += "\\'82\\'a0";
    }
    std::string hiragana = "x";
    for (int i = 0; i < 33; ++i) {
        hiragana += "\u3042";
    }
    const std::pair<std::string, std::string> cases[] = {
        {plain, std::string(100, 'a')},
        {escaped + "}", hiragana},
    };
    for (const auto& [rtf, text] : cases) {
        const RtfDocument doc = readRtf(rtf, 100);
        EXPECT_TRUE(doc.shortened);
        EXPECT_EQ(doc.plainText(), text);
    }
}

TEST(RtfReader, OverlongFontNamesAndFontTablesAreCut) {
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 " + std::string(100'000, 'F') + ";}}\\f0 ";
    for (int i = 0; i < 500; ++i) {
        rtf += "{\\b x}y";
    }
    const RtfDocument doc = readRtf(rtf + "}");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 1000u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].fontFamily, std::string(128, 'F'));

    // A font table of 100,000 entries keeps the first 4096 of them.
    std::string table = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 100'000; ++i) {
        table += "{\\f" + std::to_string(i) + " N" + std::to_string(i) + ";}";
    }
    const RtfDocument many = readRtf(table + "}\\f4095 a\\f4096 b}");
    ASSERT_EQ(many.paragraphs.size(), 1u);
    ASSERT_EQ(many.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(many.paragraphs[0].runs[0].fontFamily, "N4095");
    EXPECT_EQ(many.paragraphs[0].runs[1].fontFamily, "");
}

} // namespace
} // namespace harpoly

namespace harpoly {
namespace {

TEST(RtfReader, RunsOfOneFormatShareItsRecord) {
    const RtfDocument doc =
        readRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 a{\\b b}c{\\b d}\\par e{\\b f}}");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    const RtfRuns& first = doc.paragraphs[0].runs;
    const RtfRuns& second = doc.paragraphs[1].runs;
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 2u);
    // Across runs and across paragraphs: one record per format.
    EXPECT_EQ(&first.formatOf(0), &first.formatOf(2));
    EXPECT_EQ(&first.formatOf(1), &first.formatOf(3));
    EXPECT_EQ(&first.formatOf(1), &second.formatOf(1));
    EXPECT_NE(&first.formatOf(0), &first.formatOf(1));
    EXPECT_EQ(first.textOf(3), "d");
    EXPECT_EQ(second[1].text, "f");
    EXPECT_TRUE(second[1].bold);
    EXPECT_EQ(second[1].fontFamily, "Arial");
}

TEST(RtfReader, AStopEndsTheReadingWithWhatItHas) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i) {
        rtf += "word\\par ";
    }
    std::stop_source stop;
    stop.request_stop();
    EXPECT_LT(readRtf(rtf + "}", SIZE_MAX, stop.get_token()).paragraphs.size(), 100000u);
    EXPECT_EQ(readRtf(rtf + "}").paragraphs.size(), 100000u);
}

} // namespace
} // namespace harpoly

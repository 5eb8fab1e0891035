#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harpoly {

// An ini file held in memory: read whole, changed in place, written whole.
//
// Reading: a line ends at CR, LF or CR LF and is trimmed of blanks and control
// characters at both ends; empty lines, lines beginning with ";" and lines
// before the first "[section]" are dropped. A line holding "=" is stored as
// key=value with both parts trimmed; any other line is kept as it is and never
// matches a key. Section names and keys match without regard to ASCII letter
// case; when one occurs twice, the later one is read and changed.
//
// Writing: "[name]", the section's lines, one empty line, for each section in
// order, every line ending in CR LF.
//
// Memory: the file's text is kept as read, and each line adds 16 bytes (each
// section 32) of offsets into it, whatever the lines hold.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string text) { parse(std::move(text)); }

    // Replaces the content by `text`.
    void parse(std::string text);
    // The whole file as it is written to disk.
    std::string text() const;
    // The same in pieces of a few kilobytes, handed to `sink` in order;
    // false as soon as the sink returns false.
    bool write(const std::function<bool(std::string_view)>& sink) const;

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // Decimal with an optional sign, or hexadecimal after "0x"/"0X" when the
    // value is longer than two characters; anything else gives `fallback`.
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    // An integer that is not zero; `fallback` when the value is no integer.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // Changes the key's line in place, or adds it at the end of its section;
    // a missing section is added at the end of the file under `section`.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    // The sections and lines as they are written (a copy, for inspection).
    struct LineText {
        std::string text; // "key=value", or a line without "="
    };
    struct SectionText {
        std::string name;
        std::vector<LineText> lines;
    };
    std::vector<SectionText> sections() const;

private:
    // A piece of store_.
    struct Piece {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
    };
    // A line is its key and its value; a line without "=" has no key
    // (key.length == kPlain) and is all value.
    static constexpr std::uint32_t kPlain = UINT32_MAX;
    struct Line {
        Piece key;
        Piece value;
        bool plain() const { return key.length == kPlain; }
    };
    // A section's lines: those read, a range of lines_, then those that
    // writes added.
    struct Section {
        Piece name;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::vector<Line> added;
    };
    template <typename Visit> void forEachLine(const Section& s, Visit visit) const {
        for (std::uint32_t i = 0; i < s.count; ++i) {
            visit(lines_[s.first + i]);
        }
        for (const Line& l : s.added) {
            visit(l);
        }
    }

    // Pieces of written text are kept apart from the text read (whose
    // growth would copy it whole): their offsets carry kWritten.
    static constexpr std::uint32_t kWritten = 0x80000000u;
    std::string_view view(Piece p) const {
        return (p.at & kWritten) ? std::string_view(written_).substr(p.at & ~kWritten, p.length)
                                 : std::string_view(store_).substr(p.at, p.length);
    }
    Piece store(std::string_view text);
    void appendLine(std::string& out, const Line& line) const;
    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    const Line* findLine(std::string_view section, std::string_view key) const;
    Line* findLine(std::string_view section, std::string_view key);

    // The text as read, and the keys, values and names that writes added.
    std::string store_;
    std::string written_;
    std::vector<Section> sections_;
    // The lines read, every section's in file order (reserved once for all
    // of them, so that growing never holds two copies).
    std::vector<Line> lines_;
};
// The integer rule of the file, on its own (used by readInteger).
bool parseIniInteger(std::string_view text, std::int32_t& value);

} // namespace harpoly

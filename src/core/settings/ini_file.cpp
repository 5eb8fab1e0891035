/*
 * Holds an ini file as offsets into its own text. parse() copies the text into store_ and records
 * each line's key and value as Pieces in lines_, where every section owns one contiguous run.
 * Writes never touch store_: the new keys, values and section names go into written_, with
 * kWritten set in their offsets, and new lines go into the section's added list. view() turns any
 * Piece back into text. text() and write() print the read lines and then the added lines, section
 * by section, and lookups scan from the back so that a later duplicate wins.
 */
#include "core/settings/ini_file.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace harpoly {

namespace {

// Bytes above 0x7F count as text, so UTF-8 characters at a line's ends are kept.
bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isBlankOrControl(s[b])) {
        ++b;
    }
    while (e > b && isBlankOrControl(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// Each memchr resumes one past the last hit, and the loop ends when memchr finds none; "a\nb\n"
// counts 2 for '\n'.
std::size_t countByte(std::string_view text, char c) {
    std::size_t n = 0;
    for (const char* p = text.data();
         const void* hit = std::memchr(p, c, text.data() + text.size() - p); ++n) {
        p = static_cast<const char*>(hit) + 1;
    }
    return n;
}

} // namespace

// Sets `value` only on success. "0xFFFFFFFF" gives -1, and nine or more significant hex digits
// overflow the uint32 and fail. "0x" alone is too short for the hex path and fails as decimal at
// the 'x'.
bool parseIniInteger(std::string_view text, std::int32_t& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Up to eight hexadecimal digits; the top bit gives a negative value.
        const std::string_view digits = text.substr(2);
        std::uint32_t u = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u, 16);
        if (ec != std::errc{} || end != digits.data() + digits.size()) {
            return false;
        }
        value = static_cast<std::int32_t>(u);
        return true;
    }
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '+') {
        digits.remove_prefix(1);
        // from_chars takes a leading minus itself, so "+-5" would otherwise read as -5.
        if (!digits.empty() && digits[0] == '-') {
            return false;
        }
    }
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 10);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
        return false;
    }
    value = v;
    return true;
}

void IniFile::parse(std::string text) {
    sections_.clear();
    written_.clear();
    // Offsets are 32-bit: a longer file is read as far as they reach.
    if (text.size() > UINT32_MAX / 2) {
        text.resize(UINT32_MAX / 2);
    }
    store_ = std::move(text);
    const std::string_view all(store_);
    // Freeing the old capacity first lets the reserve below allocate exactly the new estimate.
    lines_.clear();
    lines_.shrink_to_fit();
    // At most one line for each line end, and one more: reserved address
    // space, of which only the lines read are ever touched.
    lines_.reserve(countByte(all, '\n') + countByte(all, '\r') + 1);
    const auto piece = [&all](std::string_view part) {
        return Piece{static_cast<std::uint32_t>(part.data() - all.data()),
                     static_cast<std::uint32_t>(part.size())};
    };
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < all.size()) {
        // The line ends at the first CR or LF (memchr is the fast scan).
        const char* from = all.data() + pos;
        const std::size_t left = all.size() - pos;
        const void* lf = std::memchr(from, '\n', left);
        std::size_t end = lf ? static_cast<const char*>(lf) - all.data() : all.size();
        // The CR is sought only before the LF. For "a\r\nb" the line ends at the CR (offset 1),
        // and the CR LF test then moves pos to 3. A lone CR or LF skips one byte, and at the end
        // of the text pos passes the size and ends the loop.
        if (const void* cr = std::memchr(from, '\r', end - pos)) {
            end = static_cast<const char*>(cr) - all.data();
        }
        const std::string_view line = trim(all.substr(pos, end - pos));
        pos = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        // The section's lines begin at the current end of lines_; "[]" makes a section with an
        // empty name.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            Section& added = sections_.emplace_back();
            added.name = piece(trim(line.substr(1, line.size() - 2)));
            added.first = static_cast<std::uint32_t>(lines_.size());
            current = &added;
            continue;
        }
        // Lines read here are added to current->count, so each section's run in lines_ stays
        // contiguous.
        if (!current) {
            continue; // text before the first section
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            // A plain line's key length is kPlain, which no real key's size equals, so findLine
            // never matches it.
            lines_.push_back({Piece{0, kPlain}, piece(line)});
        } else {
            lines_.push_back({piece(trim(line.substr(0, eq))), piece(trim(line.substr(eq + 1)))});
        }
        ++current->count;
    }
}

IniFile::Piece IniFile::store(std::string_view text) {
    const std::size_t at = written_.size();
    // Written offsets must stay below kWritten; text that would reach it is stored empty instead.
    if (text.size() >= kWritten - at) {
        text = {}; // more written than a settings file ever holds
    }
    written_ += text;
    return {static_cast<std::uint32_t>(at) | kWritten, static_cast<std::uint32_t>(text.size())};
}

void IniFile::appendLine(std::string& out, const Line& line) const {
    if (!line.plain()) {
        out += view(line.key);
        out += '=';
    }
    out += view(line.value);
}

std::string IniFile::text() const {
    std::size_t size = 0;
    for (const Section& s : sections_) {
        // Six bytes are '[', ']', the CR LF after the header and the empty line after the section.
        // Each key=value line adds key, '=', value and CR LF, so the reserve is exact.
        size += s.name.length + 6;
        forEachLine(s, [&size](const Line& l) {
            size += (l.plain() ? 0 : l.key.length + 1) + l.value.length + 2;
        });
    }
    std::string out;
    out.reserve(size);
    for (const Section& s : sections_) {
        out += '[';
        out += view(s.name);
        out += "]\r\n";
        forEachLine(s, [&](const Line& l) {
            appendLine(out, l);
            out += "\r\n";
        });
        out += "\r\n";
    }
    return out;
}

bool IniFile::write(const std::function<bool(std::string_view)>& sink) const {
    constexpr std::size_t kPiece = 64 * 1024;
    std::string out;
    out.reserve(kPiece * 2);
    // Hands out at least 64 KiB at a time, and the rest only when `last` is set. An empty
    // remainder is never passed to the sink, so a file with no sections returns true without
    // calling it.
    const auto flushFull = [&](bool last) {
        if (out.size() < kPiece && !last) {
            return true;
        }
        const bool ok = out.empty() || sink(out);
        out.clear();
        return ok;
    };
    for (const Section& s : sections_) {
        out += '[';
        out += view(s.name);
        out += "]\r\n";
        bool ok = true;
        forEachLine(s, [&](const Line& l) {
            appendLine(out, l);
            out += "\r\n";
            // Once the sink has failed, && keeps it from being called again. The failure is only
            // checked after the whole section has been built.
            ok = ok && flushFull(false);
        });
        if (!ok) {
            return false;
        }
        out += "\r\n";
    }
    return flushFull(true);
}

std::vector<IniFile::SectionText> IniFile::sections() const {
    std::vector<SectionText> out;
    for (const Section& s : sections_) {
        SectionText& copy = out.emplace_back();
        copy.name = view(s.name);
        forEachLine(s, [&](const Line& l) { appendLine(copy.lines.emplace_back().text, l); });
    }
    return out;
}

// Searching from the back makes a repeated section name resolve to its later occurrence.
const IniFile::Section* IniFile::findSection(std::string_view name) const {
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
        if (sameIgnoringCase(view(it->name), name)) {
            return &*it;
        }
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Line* IniFile::findLine(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) {
        return nullptr;
    }
    const auto matches = [&](const Line& l) {
        return l.key.length == key.size() && sameIgnoringCase(view(l.key), key);
    };
    // Added lines come after the read ones when written, so they are searched first; both scans
    // run backwards, so the last duplicate wins.
    for (auto it = s->added.rbegin(); it != s->added.rend(); ++it) {
        if (matches(*it)) {
            return &*it;
        }
    }
    // Counting down from count to 1 avoids unsigned underflow when the section has no read lines.
    for (std::uint32_t i = s->count; i > 0; --i) {
        if (matches(lines_[s->first + i - 1])) {
            return &lines_[s->first + i - 1];
        }
    }
    return nullptr;
}

IniFile::Line* IniFile::findLine(std::string_view section, std::string_view key) {
    return const_cast<Line*>(std::as_const(*this).findLine(section, key));
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return findLine(section, key) != nullptr;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const Line* line = findLine(section, key);
    return std::string(line ? view(line->value) : fallback);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const {
    const Line* line = findLine(section, key);
    std::int32_t value = fallback;
    if (line && parseIniInteger(view(line->value), value)) {
        return value;
    }
    return fallback;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    // "0x10" reads as true, while "yes" is no integer and gives the fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    // The found line keeps its place in lines_ or in added; store() only grows written_, so
    // `found` stays valid. The superseded text remains in store_ or written_.
    if (Line* found = findLine(section, key)) {
        // The line is rewritten with the key as the program spells it.
        found->key = store(key);
        found->value = store(value);
        return;
    }
    Section* s = findSection(section);
    if (!s) {
        // A new section has no read lines (first and count are 0), so all of its lines live in
        // added.
        s = &sections_.emplace_back();
        s->name = store(section);
    }
    const Piece keyPiece = store(key);
    s->added.push_back({keyPiece, store(value)});
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    // Always written in decimal, so a value read as "0xFF" is saved back as "255".
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

} // namespace harpoly

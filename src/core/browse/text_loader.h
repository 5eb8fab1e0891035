#pragma once

#include "core/browse/rtf_reader.h"
#include "core/browse/text_preview.h"
#include "core/platform/whole_file.h"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

namespace harpoly {

// How much of a text file the preview shows at most. Plain text is shown
// whole up to a size that the pane can still hold (its view needs several
// bytes of memory per character); rich text is read and parsed whole before
// it is shown, and carries its pictures as hex, so it gets less. What rich
// text shows is bounded again by its text, runs and paragraphs: its view
// lays out the whole document (for the scroll bar), and 2 MiB of text,
// 300,000 runs or 50,000 short paragraphs each cost it about half a second
// of processor time. That keeps any file within about a second, and is far
// more than a normal document of a few megabytes holds.
struct TextLimits {
    std::uint64_t plainBytes = std::uint64_t{128} << 20; // 128 MiB
    std::uint64_t richBytes = std::uint64_t{16} << 20;   // 16 MiB
    std::size_t richTextBytes = std::size_t{2} << 20;    // of UTF-8 text
    std::size_t richRuns = 300000;
    std::size_t richParagraphs = 50000;
};

// A text file read for the preview pane, so that the pane can show its first
// screen at once and add the rest in steps. Plain text comes piece by piece,
// decoded and with "\n" line ends (TextDecoder, LineEnds); rich text
// (starting with "{\rtf") is parsed whole, when the loader is made or later.
//
// The file is read as it was when it was opened: reading stops at that size
// (a file that grows meanwhile is not followed), and a file that shrinks
// ends the reading where its data ends. Either is told by endNote(), as is a
// file beyond the limits.
class TextLoader {
public:
    // How rich text is read: at once, by the constructor, or later by
    // readRich() (on another thread: reading and parsing 16 MiB takes long).
    enum class RichReading { Now, Later };

    // Throws Error(kind::FOpen) when the file cannot be opened or is no
    // regular file, Error(kind::ReadError) when rich text cannot be read.
    explicit TextLoader(const std::string& path, TextLimits limits = {},
                        RichReading reading = RichReading::Now);

    bool rich() const { return rich_; }
    // Rich text read Later: reads and parses it, or stops early with what it
    // has when `stop` is requested. Nothing else may use the loader meanwhile.
    void readRich(std::stop_token stop = {});
    // Rich text: the whole document.
    const RtfDocument& document() const { return document_; }

    // Plain text: the text of at most `bytes` more bytes of the file; empty
    // once done(). Throws Error(kind::ReadError) when a read fails.
    std::string nextText(std::size_t bytes);
    bool done() const { return done_; }

    std::uint64_t fileSize() const { return file_.size(); } // when opened
    std::uint64_t bytesRead() const { return offset_; }

    // Once done(): the line that ends the pane when the file is not shown
    // whole as it was opened, in Japanese with the byte counts; empty when it
    // is.
    std::string endNote() const;

private:
    enum class Ending { Whole, Limit, Shrank, Grew };

    // Reads up to `length` bytes at the current offset; fewer only when the
    // file has shrunk.
    std::string readOn(std::size_t length);
    void finish(Ending ending);

    ReadableFile file_;
    std::uint64_t end_; // where reading stops: the size, or the limit
    TextLimits limits_;
    std::uint64_t offset_ = 0;
    bool rich_ = false;
    bool done_ = false;
    Ending ending_ = Ending::Whole;
    RtfDocument document_;
    TextDecoder decoder_;
    LineEnds lineEnds_;
};

} // namespace harpoly

// SPDX-License-Identifier: Apache-2.0
#include "http/pem.h"

#include <optional>

#include "common/base64.h"
#include "common/blank_trim.h"

namespace tarn::http {
namespace {

constexpr std::string_view beginLine = "\n-----BEGIN ";
constexpr std::string_view endLine = "\n-----END ";
constexpr std::string_view beginMarker = beginLine.substr(1);
constexpr std::string_view endMarker = endLine.substr(1);
constexpr std::string_view dashes = "-----";
constexpr size_t npos = std::string_view::npos;

// One line without its line break and without trailing blanks; `rest` moves past it.
std::string_view takeLine(std::string_view& rest) {
    size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == npos ? std::string_view() : rest.substr(newline + 1);
    return trimTrailingLineBlanks(line);
}

// The first line that starts at or after `from` and begins with `marker`; `lineAndMarker` is
// the marker after a line feed.
size_t lineStartingWith(std::string_view text, std::string_view lineAndMarker, size_t from) {
    if (from > text.size()) return npos;
    const bool atLineStart = from == 0 || text[from - 1] == '\n';
    if (atLineStart && text.substr(from).starts_with(lineAndMarker.substr(1))) return from;
    const size_t feed = text.find(lineAndMarker, from);
    return feed == npos ? npos : feed + 1;
}

// An end line as the blocks before it see it.
struct EndLine {
    size_t start = npos;   // its first byte, npos when there is none
    size_t lastShown = 0;  // its last byte that is not a trailing blank
    size_t next = 0;       // the first byte after its line feed
};

// Finds end lines for blocks that begin further and further into the text. Many begin lines
// can share one end line (a file of begin lines and a single end line, say), so the search and
// the look at the end line's tail are made once per end line, keeping the reading linear.
class EndLines {
  public:
    explicit EndLines(std::string_view text) : text_(text) {}

    // The first end line that starts at or after `from`.
    const EndLine& firstFrom(size_t from) {
        const bool known = searchedFrom_ <= from && (line_.start == npos || from <= line_.start);
        if (!known) {
            searchedFrom_ = from;
            line_ = describe(lineStartingWith(text_, endLine, from));
        }
        return line_;
    }

  private:
    EndLine describe(size_t start) const {
        EndLine line;
        line.start = start;
        if (start == npos) return line;
        const size_t feed = text_.find('\n', start);
        const size_t end = feed == npos ? text_.size() : feed;
        line.next = feed == npos ? text_.size() : feed + 1;
        // The line starts with the marker, so something is left after the trim.
        line.lastShown =
            start + trimTrailingLineBlanks(text_.substr(start, end - start)).size() - 1;
        return line;
    }

    std::string_view text_;
    size_t searchedFrom_ = npos;
    EndLine line_;
};

// Reads the body of a block whose begin line and headers end at `at`. On success `at` moves
// past the end line; nothing is given when the end line or the base64 text is wrong.
std::optional<std::string> readBody(std::string_view text, std::string_view type, bool hasHeaders,
                                    size_t& at, EndLines& ends) {
    // Right after headers, an end line counts only after a line feed of the body.
    const EndLine& end = ends.firstFrom(hasHeaders ? at + 1 : at);
    if (end.start == npos) return std::nullopt;
    const size_t trailer = end.start + endMarker.size();
    if (!text.substr(trailer).starts_with(type) ||
        !text.substr(trailer + type.size()).starts_with(dashes)) {
        return std::nullopt;
    }
    if (trailer + type.size() + dashes.size() <= end.lastShown) return std::nullopt;
    const size_t bodyEnd = end.start == at ? at : end.start - 1;
    auto bytes = decodeBase64Lines(text.substr(at, bodyEnd - at));
    if (!bytes) return std::nullopt;
    at = end.next;
    return std::move(*bytes);
}

}  // namespace

std::vector<PemBlock> decodePemBlocks(std::string_view text) {
    std::vector<PemBlock> blocks;
    EndLines ends(text);
    size_t at = 0;  // always the start of a line
    for (size_t begin = lineStartingWith(text, beginLine, at); begin != npos;
         begin = lineStartingWith(text, beginLine, at)) {
        std::string_view rest = text.substr(begin + beginMarker.size());
        const std::string_view typeLine = takeLine(rest);
        at = text.size() - rest.size();
        if (!typeLine.ends_with(dashes)) continue;
        PemBlock block;
        block.type = std::string(typeLine.substr(0, typeLine.size() - dashes.size()));
        for (std::string_view probe = rest; !probe.empty();) {
            if (takeLine(probe).find(':') == npos) break;
            block.hasHeaders = true;
            rest = probe;
        }
        at = text.size() - rest.size();
        auto bytes = readBody(text, block.type, block.hasHeaders, at, ends);
        if (!bytes) continue;
        block.bytes = std::move(*bytes);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace tarn::http

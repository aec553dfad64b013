// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/feed.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/position_table.h"
#include "common/quote.h"
#include "common/text_hash.h"
#include "common/utf8.h"
#include "tool/feed_address.h"

namespace tarn::rulecmd {

namespace {

// Turns the text of an address list into a Feed in one pass. readFeed checks the size and line
// count first, then cuts the text at line feeds, trims each piece, and hands bad lines to
// InvalidLines and good ones to Addresses, which drops repeats. Both collectors take views into
// the caller's text and copy only what they keep. feedLineProblem works the other way round: it
// tells whether an address would survive being written as a line and read again.
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// A line gives at most one address, so a feed within the line limit cannot need more positions
// than the table has.
static_assert(kMaxFeedLines <= PositionTable::kMaxPositions);

// How much of an invalid line its message shows.
constexpr size_t kShownLineBytes = 80;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view line) {
    // The carriage return goes first, while it is still the last byte: "a \r" becomes "a". In "a\r
    // " the blank hides it, so it stays in the line and is judged with it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

size_t lineCount(std::string_view text) {
    const auto feeds = static_cast<size_t>(std::ranges::count(text, '\n'));
    // A last line without a line feed counts too: "a\nb" and "a\nb\n" both give 2, and empty text
    // gives 0.
    return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The start of a long line, cut where a character begins.
std::string_view shownPart(std::string_view line) {
    return line.substr(0, utf8CutLength(line, kShownLineBytes));
}

std::string lineText(size_t number, std::string_view line, std::string_view reason) {
    const auto shown = shownPart(line);
    std::string text = "строка " + std::to_string(number) + ": ";
    text.append(reason).append(": ").append(quote(shown));
    // The ellipsis goes after the closing quote, so it cannot be taken for part of the line.
    if (shown.size() < line.size()) text += "…";
    return text;
}

// Counts the invalid lines and keeps the details of the first kMaxNamedInvalidLines. The reading
// decides where details go: into the message text for a refusal, or into the list for a skip; the
// other one stays empty.
class InvalidLines {
  public:
    explicit InvalidLines(FeedReading reading) : reading_(reading) {}

    void add(size_t number, std::string_view line, const std::string& reason) {
        // The increment happens even when the line is not kept: the 1001st compares 1000 with the
        // limit of 1000 and returns, leaving count_ at 1001, from which error() reports 1 more.
        if (count_++ >= kMaxNamedInvalidLines) return;
        if (reading_ == FeedReading::SkipInvalid) {
            // An overlong line also lands here, so the cut bounds what the list can hold.
            const auto kept = line.substr(0, utf8CutLength(line, kMaxFeedLineBytes));
            skipped_.push_back({number, std::string(kept), reason});
            return;
        }
        if (!text_.empty()) text_ += '\n';
        text_ += lineText(number, line, reason);
    }

    bool empty() const { return count_ == 0; }

    Error error() const {
        std::string message =
            "в списке адресов неверные строки (" + std::to_string(count_) + "):\n" + text_;
        if (count_ > kMaxNamedInvalidLines)
            message += "\nи ещё неверных строк: " + std::to_string(count_ - kMaxNamedInvalidLines);
        return Error{std::move(message), true};
    }

    void moveTo(Feed& feed) {
        feed.invalid = std::move(skipped_);
        feed.invalidCount = count_;
    }

  private:
    FeedReading reading_;
    size_t count_ = 0;
    std::string text_;
    std::vector<InvalidLine> skipped_;
};

// The addresses of the feed, each once in feed order, and the count of the lines that repeat one.
// The table of those kept holds their feed positions; a line is hashed and its slot fetched as
// it is read, and looked for a few lines later (see PositionTable).
class Addresses {
  public:
    explicit Addresses(size_t lines) : seen_(lines) {}

    void add(rule::AddressKind kind, std::string_view line) {
        const uint64_t hash = hashText(line);
        seen_.prefetch(hash);
        // Only the view is stored until the flush, so the text behind it must still be there when
        // take() runs.
        pending_[count_++] = {kind, line, hash};
        if (count_ == pending_.size()) flush();
    }

    Feed take() {
        // The last batch is usually not full; without this flush its lines would be missing from
        // the feed.
        flush();
        return std::move(feed_);
    }

  private:
    struct Line {
        rule::AddressKind kind;
        std::string_view text;
        uint64_t hash;
    };

    void flush() {
        // Slots past count_ may still hold lines of an earlier batch.
        for (const auto& line : std::span(pending_).first(count_)) {
            const auto isLine = [&](size_t n) { return feed_.addresses[n].text == line.text; };
            // The position filed is the index that push_back below is about to fill, so the two
            // must stay paired. Filing line by line also finds a repeat inside one batch.
            if (seen_.findOrFile(line.hash, feed_.addresses.size(), isLine))
                ++feed_.repeats;
            else
                feed_.addresses.push_back({line.kind, std::string(line.text)});
        }
        count_ = 0;
    }

    PositionTable seen_;  // each line adds at most one address
    std::array<Line, PositionTable::kAhead> pending_{};
    size_t count_ = 0;
    Feed feed_;
};

}  // namespace

std::optional<std::string> feedLineProblem(const rule::Address& address) {
    const std::string_view text = address.text;
    // Each of these would not come back unchanged from readFeed: outer blanks and a final carriage
    // return are trimmed, '#' makes a comment, a byte-order mark is dropped at the start of the
    // feed, and a longer line is invalid.
    if (text.empty() || trimmed(text) != text || text.front() == '#' ||
        text.starts_with(kByteOrderMark) || text.size() > kMaxFeedLineBytes)
        return "не записать строкой списка";
    const auto kind = tool::feedAddressKind(text);
    if (!kind) return kind.error().message;
    if (*kind != address.kind)
        return address.kind == rule::AddressKind::Email ? "в списке был бы IP-адресом"
                                                        : "в списке был бы адресом e-mail";
    return std::nullopt;
}

Error feedTooLarge() {
    return Error{"список адресов больше " + std::to_string(kMaxFeedBytes / (1024 * 1024)) + " МиБ"};
}

std::string invalidLineText(const InvalidLine& line) {
    return lineText(line.line, line.text, line.reason);
}

Result<Feed> readFeed(std::string_view text, FeedReading reading) {
    if (text.size() > kMaxFeedBytes) return std::unexpected(feedTooLarge());
    const size_t lines = lineCount(text);
    if (lines > kMaxFeedLines)
        return makeError("в списке адресов больше " + std::to_string(kMaxFeedLines) + " строк");
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is no part of the
    // first address.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    Addresses addresses(lines);
    InvalidLines invalid(reading);
    size_t number = 0;
    // The number advances in the loop header, so skipped and invalid lines count as well and
    // number + 1 matches what an editor shows.
    for (size_t start = 0; start < text.size(); ++number) {
        // Without a further line feed, find gives npos and min turns it into the text's end. For
        // "a\nb" the starts are 0 and 2, then 4, which is past size 3 and ends the loop.
        const auto end = std::min(text.find('\n', start), text.size());
        const auto raw = text.substr(start, end - start);
        start = end + 1;
        const auto line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        // The raw line is measured, so blanks around a short address count towards the limit.
        // Comments and blank lines have already passed, whatever their length.
        if (raw.size() > kMaxFeedLineBytes) {
            invalid.add(number + 1, line,
                        "строка длиннее " + std::to_string(kMaxFeedLineBytes) + " байт");
            continue;
        }
        const auto kind = tool::feedAddressKind(line);
        if (!kind) {
            invalid.add(number + 1, line, kind.error().message);
            continue;
        }
        addresses.add(*kind, line);
    }
    if (!invalid.empty() && reading == FeedReading::RefuseInvalid)
        return std::unexpected(invalid.error());
    auto feed = addresses.take();
    invalid.moveTo(feed);
    return feed;
}

}  // namespace tarn::rulecmd

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "rule/address.h"

namespace tarn::rulecmd {

// Bounds of a feed, so that a wrong file (a log, an image) is refused rather than read whole.
inline constexpr size_t kMaxFeedBytes = 64 * 1024 * 1024;
inline constexpr size_t kMaxFeedLines = 1'000'000;
inline constexpr size_t kMaxFeedLineBytes = 1024;
// Invalid lines named in the message; the rest are counted. Enough to fix a feed in one go,
// while a file that is no feed at all still gives a message of bounded length.
inline constexpr size_t kMaxNamedInvalidLines = 1000;

// Shown when the feed holds no address, which is no failure.
inline constexpr const char* kEmptyFeedNotice =
    "в списке нет ни одного адреса, правило не менялось";

// A line that a feed read with --skip-invalid left out.
struct InvalidLine {
    size_t line = 0;     // from 1
    std::string text;    // trimmed, cut at kMaxFeedLineBytes where a character begins
    std::string reason;  // why it is no address
};

struct Feed {
    std::vector<rule::Address> addresses;  // in feed order, each once
    size_t repeats = 0;                    // lines that repeat an earlier address
    // Read with FeedReading::SkipInvalid: the first kMaxNamedInvalidLines lines left out, in feed
    // order, and how many were left out in all.
    std::vector<InvalidLine> invalid;
    size_t invalidCount = 0;
};

// What the reader does with an invalid line: refuse the whole feed, or leave the line out and
// name it in the feed it gives.
enum class FeedReading { RefuseInvalid, SkipInvalid };

// Reads a feed: one address a line, after a byte-order mark if there is one. A trailing
// carriage return and the blanks (spaces, tabs) at
// both ends of a line are dropped; empty lines and lines that start with '#' are skipped. A line
// holding '@' is an e-mail address, a line that parseIpNetwork reads is an IP; a line that is
// neither, is not UTF-8, holds a control character or a blank inside, or is longer than
// kMaxFeedLineBytes is invalid. Every invalid line is named, with its number, in one error; or,
// with FeedReading::SkipInvalid, in the feed's `invalid` list, and the other lines are read.
// A line that repeats an earlier address counts once.
Result<Feed> readFeed(std::string_view text, FeedReading reading = FeedReading::RefuseInvalid);

// The line of a skipped line's message (also the form of each line of the refusal):
// "строка N: причина: \"текст\"", the text quoted and cut at 80 bytes.
std::string invalidLineText(const InvalidLine& line);

// Why the address cannot be written as a line that readFeed reads back as the same address, or
// nothing when it can.
std::optional<std::string> feedLineProblem(const rule::Address& address);

// The refusal of a feed larger than kMaxFeedBytes, also for one that its reader stopped reading.
Error feedTooLarge();

}  // namespace tarn::rulecmd

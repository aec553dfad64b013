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

struct Feed {
    std::vector<rule::Address> addresses;  // in feed order, each once
    size_t repeats = 0;                    // lines that repeat an earlier address
};

// Reads a feed: one address a line, after a byte-order mark if there is one. A trailing
// carriage return and the blanks (spaces, tabs) at
// both ends of a line are dropped; empty lines and lines that start with '#' are skipped. A line
// holding '@' is an e-mail address, a line that parseIpNetwork reads is an IP; a line that is
// neither, is not UTF-8, holds a control character or a blank inside, or is longer than
// kMaxFeedLineBytes is invalid. Every invalid line is named, with its number, in one error.
// A line that repeats an earlier address counts once.
Result<Feed> readFeed(std::string_view text);

// Why the address cannot be written as a line that readFeed reads back as the same address, or
// nothing when it can.
std::optional<std::string> feedLineProblem(const rule::Address& address);

// The refusal of a feed larger than kMaxFeedBytes, also for one that its reader stopped reading.
Error feedTooLarge();

}  // namespace tarn::rulecmd

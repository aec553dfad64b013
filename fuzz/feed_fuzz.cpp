// SPDX-License-Identifier: Apache-2.0
// Reads arbitrary bytes as a feed of addresses. Besides not crashing: an accepted feed holds
// each address once, trimmed, of the kind its text says, and reads back unchanged when its
// addresses are written one a line; a refused feed says why. Read skipping invalid lines, the
// same bytes give the same addresses when nothing is skipped, and skip lines exactly when the
// feed is refused for its lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "rule/ip_network.h"
#include "rulecmd/feed.h"

namespace {

[[noreturn]] void fault() { __builtin_trap(); }

void require(bool condition) {
    if (!condition) fault();
}

void checkAddress(const tarn::rule::Address& address) {
    const std::string_view text = address.text;
    require(!text.empty() && text.size() <= tarn::rulecmd::kMaxFeedLineBytes);
    require(text.front() != '#' && text.front() != ' ' && text.back() != ' ');
    require(text.find_first_of("\t\r\n") == std::string_view::npos);
    const bool email = text.find('@') != std::string_view::npos;
    require(email == (address.kind == tarn::rule::AddressKind::Email));
    if (!email) require(tarn::rule::parseIpNetwork(text).has_value());
}

void checkSkipping(std::string_view text, const tarn::Result<tarn::rulecmd::Feed>& refusing) {
    const auto skipping = tarn::rulecmd::readFeed(text, tarn::rulecmd::FeedReading::SkipInvalid);
    if (!skipping) {
        require(!refusing && refusing.error().message == skipping.error().message);
        return;
    }
    require(skipping->invalid.size() ==
            std::min(skipping->invalidCount, tarn::rulecmd::kMaxNamedInvalidLines));
    for (const auto& line : skipping->invalid)
        require(line.line > 0 && !line.reason.empty() &&
                line.text.size() <= tarn::rulecmd::kMaxFeedLineBytes);
    for (const auto& address : skipping->addresses) checkAddress(address);
    if (refusing)
        require(skipping->invalidCount == 0 && skipping->addresses == refusing->addresses);
    else
        require(skipping->invalidCount > 0 && refusing.error().multiLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto feed = tarn::rulecmd::readFeed(text);
    checkSkipping(text, feed);
    if (!feed) {
        require(!feed.error().message.empty());
        return 0;
    }
    std::unordered_set<std::string_view> seen;
    std::string again;
    for (const auto& address : feed->addresses) {
        checkAddress(address);
        require(seen.insert(address.text).second);
        // Joined without a line end after the last, so the text is never longer than the feed.
        if (!again.empty()) again += '\n';
        again += address.text;
    }
    const auto reread = tarn::rulecmd::readFeed(again);
    require(reread && reread->repeats == 0 && reread->addresses == feed->addresses);
    return 0;
}

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Strings are most of a rule's text, so the string reader and writer find the end of a run of
// bytes that they copy unchanged eight bytes at a time. A word's flags mark its bytes that end
// a run. Borrows between bytes run only upward from a flagged byte, so bytes above the first
// flagged one may be flagged wrongly, but the lowest flag always marks the first such byte.
namespace tarn::json::detail {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// High bit of each byte that is zero (and perhaps of bytes above a zero byte).
constexpr std::uint64_t zeroByteBits(std::uint64_t word) { return (word - kEveryByte) & ~word; }

// Bytes below 0x20 or from 0x80 up, '"' and '\\': what ends a run inside a string literal.
constexpr std::uint64_t notPlainFlags(std::uint64_t word) {
    const std::uint64_t outsideAscii = (word - kEveryByte * 0x20) | word;
    const std::uint64_t special =
        zeroByteBits(word ^ (kEveryByte * '"')) | zeroByteBits(word ^ (kEveryByte * '\\'));
    return (outsideAscii | special) & kHighBits;
}

// Those, and '<', '>' and '&', which the writer escapes as well. Setting bit 1 turns '<' into
// '>', and setting bit 2 turns '"' into '&', so two tests cover four characters.
constexpr std::uint64_t notSafeFlags(std::uint64_t word) {
    const std::uint64_t outsideAscii = (word - kEveryByte * 0x20) | word;
    const std::uint64_t special = zeroByteBits((word | (kEveryByte * 0x04)) ^ (kEveryByte * '&')) |
                                  zeroByteBits((word | (kEveryByte * 0x02)) ^ (kEveryByte * '>')) |
                                  zeroByteBits(word ^ (kEveryByte * '\\'));
    return (outsideAscii | special) & kHighBits;
}

// The eight bytes at `p` with the first of them lowest.
inline std::uint64_t loadWord(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
}

inline size_t firstFlagged(std::uint64_t flags) {
    return static_cast<size_t>(std::countr_zero(flags)) / 8;
}

// The end of the run of bytes from `pos` on that `flags` leaves unflagged.
template <std::uint64_t (*flags)(std::uint64_t)>
size_t runEnd(std::string_view text, size_t pos) {
    const size_t start = pos;
    for (; text.size() - pos >= 8; pos += 8) {
        if (const std::uint64_t found = flags(loadWord(text.data() + pos)))
            return pos + firstFlagged(found);
    }
    if (pos == text.size()) return pos;
    if (text.size() - start >= 8) {
        // The last eight bytes overlap bytes of the run already passed, which are unflagged.
        const size_t last = text.size() - 8;
        const std::uint64_t found = flags(loadWord(text.data() + last));
        return found ? last + firstFlagged(found) : text.size();
    }
    // Zero bytes pad the rest of the word; a zero byte is flagged, so a flag is always found.
    char tail[8] = {};
    std::memcpy(tail, text.data() + pos, text.size() - pos);
    return pos + firstFlagged(flags(loadWord(tail)));
}

}  // namespace tarn::json::detail

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarn {

namespace detail {

inline uint64_t load64(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline uint64_t load32(const char* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr uint64_t kHashFactor = 0x9e3779b97f4a7c15;

// One step per word: the 128-bit product of the word (with what came before) and an odd
// constant, its two halves folded together, carries every bit of the word into every bit of the
// result.
inline uint64_t mixWord(uint64_t hash, uint64_t word) {
    const auto product = static_cast<unsigned __int128>(hash ^ word) * kHashFactor;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The bytes of a text shorter than a word, as one word; with the length mixed in beside it, two
// texts of one length give the same word only when their bytes are the same.
inline uint64_t shortWord(const char* p, size_t size) {
    if (size >= 4) return load32(p) | load32(p + size - 4) << 32;
    if (size == 0) return 0;
    const auto byte = [&](size_t n) { return uint64_t{static_cast<unsigned char>(p[n])}; };
    return byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
}

}  // namespace detail

// A hash of every byte of a text, for a PositionTable of texts: a word at a time with one
// multiply each (an address is a few words), inline, since a batch edit hashes every address of a
// large rule.
inline uint64_t hashText(std::string_view text) {
    using namespace detail;
    const char* p = text.data();
    const size_t size = text.size();
    uint64_t hash = size;
    if (size < 8) {
        hash = mixWord(hash, shortWord(p, size));
    } else {
        size_t n = 0;
        for (; n + 8 <= size; n += 8) hash = mixWord(hash, load64(p + n));
        // The last bytes as the word that ends the text, overlapping the one before.
        if (n < size) hash = mixWord(hash, load64(p + size - 8));
    }
    return hash;
}

}  // namespace tarn

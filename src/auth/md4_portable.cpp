// SPDX-License-Identifier: Apache-2.0
#include <array>
#include <cstdint>

#include "auth/md4.h"

namespace tarn::auth {
namespace {

using Block = std::array<uint32_t, 16>;
using State = std::array<uint32_t, 4>;

uint32_t rotate(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// The three rounds of RFC 1320, section 3.4.
void compress(State& state, const Block& x) {
    auto [a, b, c, d] = state;
    auto f = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
    auto g = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
    auto h = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
    constexpr int s1[4] = {3, 7, 11, 19};
    constexpr int s2[4] = {3, 5, 9, 13};
    constexpr int s3[4] = {3, 9, 11, 15};
    constexpr int order2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    // Each step updates one of a, d, c, b in turn; rotating the roles keeps one formula.
    auto step = [&](auto mix, int k, uint32_t constant, int shift) {
        a = rotate(a + mix(b, c, d) + x[k] + constant, shift);
        // The new value takes the role of b and the old d becomes a. After four steps the roles
        // are back where they began, so after each 16-step round a to d line up with state[0] to
        // state[3] again.
        uint32_t t = d;
        d = c;
        c = b;
        b = a;
        a = t;
    };
    for (int i = 0; i < 16; ++i) step(f, i, 0, s1[i % 4]);
    for (int i = 0; i < 16; ++i) step(g, order2[i], 0x5a827999u, s2[i % 4]);
    for (int i = 0; i < 16; ++i) step(h, order3[i], 0x6ed9eba1u, s3[i % 4]);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

SecretBytes md4Portable(std::string_view data) {
    SecretBytes padded(data);
    // The marker byte goes in even when the data already fills a block, and zeros then leave eight
    // bytes for the length: 3 bytes of data pad to 64, but 56 bytes pad to 128.
    padded.push_back('\x80');
    while (padded.size() % 64 != 56) padded.push_back('\0');
    // Counted from data, not from padded, which has grown by now.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    for (int i = 0; i < 8; ++i) padded.push_back(static_cast<char>(bits >> (8 * i)));

    State state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    Block block;
    for (size_t at = 0; at < padded.size(); at += 64) {
        for (size_t i = 0; i < 16; ++i) {
            block[i] = 0;
            for (size_t j = 0; j < 4; ++j)
                block[i] |= static_cast<uint32_t>(padded.data()[at + 4 * i + j]) << (8 * j);
        }
        compress(state, block);
    }
    SecretBytes digest;
    for (uint32_t word : state)
        for (int i = 0; i < 4; ++i) digest.push_back(static_cast<char>(word >> (8 * i)));
    // The last block holds password bytes and the state is the hash itself.
    wipeBytes(block.data(), sizeof block);
    wipeBytes(state.data(), sizeof state);
    return digest;
}

}  // namespace tarn::auth

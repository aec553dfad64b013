// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

// Byte strings written as hexadecimal in tests; blanks between the digits are skipped.
inline std::string fromHex(std::string_view hex) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
        i += 2;
    }
    return out;
}

inline std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Taken as unsigned char because a negative char, such as the byte 0xff, would give a negative
    // index.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xf];
    }
    return out;
}

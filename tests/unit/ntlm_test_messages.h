// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hex_bytes.h"

// Challenge messages laid out by hand (MS-NLMP 2.2.1.2), independent of the code under test.
namespace ntlm_test {

inline void le16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

inline void le32(std::string& out, uint32_t v) {
    le16(out, v & 0xffff);
    le16(out, v >> 16);
}

// ASCII text as UTF-16LE.
inline std::string wide(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

inline std::string avPair(uint16_t id, std::string_view value) {
    std::string out;
    le16(out, id);
    le16(out, static_cast<uint32_t>(value.size()));
    return out + std::string(value);
}

// The target information of the MS-NLMP 4.2.4 example: NetBIOS domain and server, then EOL.
inline std::string exampleTargetInfo() {
    return avPair(2, wide("Domain")) + avPair(1, wide("Server")) + avPair(0, "");
}

inline constexpr uint32_t exampleFlags = 0xa2898205;

struct ChallengeLayout {
    uint32_t flags = exampleFlags;
    std::string targetName = wide("Domain");
    std::string targetInfo = exampleTargetInfo();
    std::string serverChallenge = fromHex("0123456789abcdef");
};

// Fixed part of 48 bytes, then the target name, then the target information.
inline std::string challengeMessage(const ChallengeLayout& c) {
    std::string out("NTLMSSP\0", 8);
    le32(out, 2);
    le16(out, static_cast<uint32_t>(c.targetName.size()));
    le16(out, static_cast<uint32_t>(c.targetName.size()));
    le32(out, 48);
    le32(out, c.flags);
    out += c.serverChallenge;
    out += std::string(8, '\0');
    le16(out, static_cast<uint32_t>(c.targetInfo.size()));
    le16(out, static_cast<uint32_t>(c.targetInfo.size()));
    le32(out, static_cast<uint32_t>(48 + c.targetName.size()));
    return out + c.targetName + c.targetInfo;
}

// A field descriptor of an NTLM message: the bytes it points at.
inline std::string fieldOf(std::string_view message, size_t at) {
    auto u16 = [&](size_t i) {
        return static_cast<uint8_t>(message[i]) | static_cast<uint8_t>(message[i + 1]) << 8;
    };
    size_t length = u16(at);
    size_t offset = u16(at + 4) | static_cast<size_t>(u16(at + 6)) << 16;
    return std::string(message.substr(offset, length));
}

}  // namespace ntlm_test

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Little-endian integers as NTLM messages and the GSS-API checksum carry them. Readers take
// positions the caller has already checked against the size.
namespace tarn::auth::wire {

inline uint16_t le16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

inline uint32_t le32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(le16(bytes, at)) | static_cast<uint32_t>(le16(bytes, at + 2))
                                                        << 16;
}

inline void putLe16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

inline void putLe32(std::string& out, uint32_t value) {
    putLe16(out, static_cast<uint16_t>(value & 0xffff));
    putLe16(out, static_cast<uint16_t>(value >> 16));
}

inline void putLe64(std::string& out, uint64_t value) {
    putLe32(out, static_cast<uint32_t>(value & 0xffffffff));
    putLe32(out, static_cast<uint32_t>(value >> 32));
}

}  // namespace tarn::auth::wire

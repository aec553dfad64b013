// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_challenge.h"

#include "auth/ntlm_flags.h"
#include "auth/ntlm_wire.h"

namespace tarn::auth {
namespace {

// Signature, type, target name, flags, server challenge, reserved, target information.
constexpr size_t fixedPart = 48;

Error tooShort(size_t size) {
    return Error{"challenge message too short: " + std::to_string(size) +
                 " bytes, its fixed part has " + std::to_string(fixedPart)};
}

Error notAChallenge(std::string_view message) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "message is not a valid challenge message: signature ";
    // Hex, as the bytes of a wrong signature may not be printable. The unsigned type keeps c >> 4
    // within 0 to 15 for bytes of 0x80 and above.
    for (unsigned char c : message.substr(0, 8)) {
        text += hex[c >> 4];
        text += hex[c & 0xf];
    }
    return Error{text + ", type " + std::to_string(wire::le32(message, 8))};
}

// A field descriptor: length, allocated length, offset. An empty field has no bytes to reach,
// so its offset is not held against the message.
Result<std::string> varField(std::string_view message, size_t at) {
    // The allocated length at at + 2 is skipped; only the length counts.
    const uint16_t length = wire::le16(message, at);
    const uint32_t offset = wire::le32(message, at + 4);
    if (length == 0) return std::string();
    // The sum is made in 64 bits: offset 0xfffffff0 plus length 0x20 would wrap to 0x10 in 32 bits
    // and pass the check.
    if (static_cast<uint64_t>(offset) + length > message.size())
        return makeError("error reading data, varField extends beyond buffer");
    return std::string(message.substr(offset, length));
}

Error truncatedPair(size_t announced, size_t present) {
    return Error{"expected to read " + std::to_string(announced) + " bytes, got only " +
                 std::to_string(present)};
}

// Walks the AV pairs up to MsvAvEOL or the end and takes out the time stamp.
Result<std::optional<std::string>> findTimestamp(std::string_view info) {
    std::optional<std::string> timestamp;
    // at never passes info.size(), because each advance follows a check, so the subtractions below
    // cannot wrap. With 6 bytes left and a pair length of 4, the header takes 4 and the error
    // reports 4 expected, 2 present.
    for (size_t at = 0; at < info.size();) {
        if (info.size() - at < 4) return std::unexpected(truncatedPair(4, info.size() - at));
        const uint16_t id = wire::le16(info, at);
        const uint16_t length = wire::le16(info, at + 2);
        at += 4;
        if (id == ntlm::avEol) break;
        if (info.size() - at < length)
            return std::unexpected(truncatedPair(length, info.size() - at));
        // A time stamp of another length is passed over without an error, and a later valid one
        // replaces an earlier one.
        if (id == ntlm::avTimestamp && length == 8) timestamp = std::string(info.substr(at, 8));
        at += length;
    }
    return timestamp;
}

}  // namespace

Result<NtlmChallenge> parseChallenge(std::string_view message) {
    // Twelve bytes are enough for signature and type, so a foreign message of 12 to 47 bytes is
    // reported as no challenge rather than as too short.
    if (message.size() < 12) return std::unexpected(tooShort(message.size()));
    if (message.substr(0, 8) != ntlm::signature || wire::le32(message, 8) != ntlm::challengeType)
        return std::unexpected(notAChallenge(message));
    if (message.size() < fixedPart) return std::unexpected(tooShort(message.size()));

    NtlmChallenge challenge;
    challenge.flags = wire::le32(message, 20);
    challenge.serverChallenge = std::string(message.substr(24, 8));
    auto targetName = varField(message, 12);
    if (!targetName) return std::unexpected(targetName.error());
    if ((challenge.flags & ntlm::negotiateUnicode) != 0 && targetName->size() % 2 != 0)
        return makeError("unicode (UTF 16 LE) specified, but uneven data length");
    challenge.targetName = std::move(*targetName);

    auto targetInfo = varField(message, 40);
    if (!targetInfo) return std::unexpected(targetInfo.error());
    // Must come before the move below, as it reads through a view of this string.
    auto timestamp = findTimestamp(*targetInfo);
    if (!timestamp) return std::unexpected(timestamp.error());
    challenge.targetInfo = std::move(*targetInfo);
    challenge.timestamp = std::move(*timestamp);
    return challenge;
}

}  // namespace tarn::auth

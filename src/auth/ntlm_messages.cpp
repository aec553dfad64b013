// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_messages.h"

#include "auth/ntlm_crypto.h"
#include "auth/ntlm_flags.h"
#include "auth/ntlm_text.h"
#include "auth/ntlm_wire.h"

namespace tarn::auth {
namespace {

constexpr uint32_t negotiateFlags =
    ntlm::negotiateUnicode | ntlm::negotiateExtendedSessionSecurity | ntlm::negotiateTargetInfo |
    ntlm::negotiate128 | ntlm::negotiate56;

// Product version 6.1, build 7601, NTLM revision 15.
constexpr std::string_view clientVersion{"\x06\x01\xb1\x1d\x00\x00\x00\x0f", 8};

// These sizes must equal what is written to the head, or every payload offset is wrong. Negotiate:
// signature 8, type 4, flags 4, two descriptors of 8 and version 8 make 40. Authenticate: 8 + 4,
// six descriptors of 8 and flags 4 make 64.
constexpr size_t negotiateFixedPart = 40;
constexpr size_t authenticateFixedPart = 64;

// The fixed part of a message with its field descriptors, and the payload they point into.
class MessageWriter {
  public:
    MessageWriter(uint32_t type, size_t fixedPart) : fixedPart_(fixedPart) {
        head_ += ntlm::signature;
        wire::putLe32(head_, type);
    }

    // Appends an 8-byte descriptor to the head and the bytes to the payload. In an Authenticate
    // message a first field of 24 bytes gets offset 64 and the next one 88; an empty field still
    // gets the current offset.
    Status field(std::string_view what, std::string_view bytes) {
        // The descriptor stores the length in 16 bits, so a longer field would be cut silently by
        // the casts below.
        if (bytes.size() > 0xffff)
            return makeError(std::string(what) + " too long for an NTLM message: " +
                             std::to_string(bytes.size()) + " bytes");
        wire::putLe16(head_, static_cast<uint16_t>(bytes.size()));
        wire::putLe16(head_, static_cast<uint16_t>(bytes.size()));
        // Taken before the payload grows, so it points at the start of this field.
        wire::putLe32(head_, static_cast<uint32_t>(fixedPart_ + payload_.size()));
        payload_ += bytes;
        return {};
    }

    void raw(std::string_view bytes) { head_ += bytes; }
    void flags(uint32_t value) { wire::putLe32(head_, value); }
    std::string finish() const { return head_ + payload_; }

  private:
    size_t fixedPart_;
    std::string head_;
    std::string payload_;
};

struct Responses {
    std::string lm;
    std::string nt;
};

// NTLMv2 (MS-NLMP 3.3.2): the blob carries the time, the client challenge and the target
// information as received; LMv2 only goes out when there is no target information.
Result<Responses> ntlmV2(std::string_view key, const NtlmChallenge& challenge,
                         std::string_view clientChallenge, uint64_t fileTime) {
    // The explicit size keeps the zero bytes, at which a plain C string would end.
    std::string blob("\x01\x01\0\0\0\0\0\0", 8);
    // The server's own time stamp wins over the local clock. Either branch adds 8 bytes, so the
    // parts behind it keep their positions.
    if (challenge.timestamp) {
        blob += *challenge.timestamp;
    } else {
        wire::putLe64(blob, fileTime);
    }
    blob += clientChallenge;
    blob += std::string(4, '\0');
    blob += challenge.targetInfo;
    blob += std::string(4, '\0');

    // The proof covers the server challenge followed by the blob, and the response carries the
    // proof and then the same blob, from which the server can repeat the calculation. With an
    // 8-byte client challenge and no target information the blob has 32 bytes and the NT response
    // 48.
    auto proof = hmacMd5(key, challenge.serverChallenge + blob);
    if (!proof) return std::unexpected(proof.error());
    Responses responses{std::string(), *proof + blob};
    if (challenge.targetInfo.empty()) {
        auto lm = hmacMd5(key, challenge.serverChallenge + std::string(clientChallenge));
        if (!lm) return std::unexpected(lm.error());
        responses.lm = *lm + std::string(clientChallenge);
    }
    return responses;
}

}  // namespace

Result<std::string> negotiateMessage(const NtlmUser& name) {
    const std::string domain = name.negotiateDomain ? upperCase(*name.negotiateDomain) : "";
    MessageWriter message(ntlm::negotiateType, negotiateFixedPart);
    message.flags(negotiateFlags | (name.negotiateDomain ? ntlm::negotiateOemDomainSupplied : 0));
    if (auto status = message.field("domain", domain); !status)
        return std::unexpected(status.error());
    if (auto status = message.field("workstation", ""); !status)
        return std::unexpected(status.error());
    message.raw(clientVersion);
    return message.finish();
}

Result<std::string> authenticateMessage(const NtlmChallenge& challenge, const NtlmAccount& account,
                                        std::string_view clientChallenge, uint64_t fileTime) {
    if ((challenge.flags & ntlm::negotiateUnicode) == 0)
        return makeError("only unicode is supported");
    const NtlmUser& user = account.name;
    const std::string domain = user.domainFromTarget ? challenge.targetName : std::string();
    auto key = ntowfV2(account.password.view(), user.user, domain);
    if (!key) return std::unexpected(key.error());
    auto responses = ntlmV2(key->view(), challenge, clientChallenge, fileTime);
    if (!responses) return std::unexpected(responses.error());

    MessageWriter message(ntlm::authenticateType, authenticateFixedPart);
    const std::pair<std::string_view, std::string> fields[] = {
        {"LM response", responses->lm},
        {"NT response", responses->nt},
        {"domain", domain},
        {"user name", utf16le(user.user)},
        {"workstation", std::string()},
        {"session key", std::string()},
    };
    for (const auto& [what, bytes] : fields)
        if (auto status = message.field(what, bytes); !status)
            return std::unexpected(status.error());
    message.flags(challenge.flags & ~ntlm::negotiateVersion);
    return message.finish();
}

Result<std::string> answerChallenge(std::string_view challengeMessage, const NtlmAccount& account,
                                    std::string_view clientChallenge, uint64_t fileTime) {
    if (account.name.user.empty() && account.password.empty())
        return makeError("anonymous authentication not supported");
    auto challenge = parseChallenge(challengeMessage);
    if (!challenge) return std::unexpected(challenge.error());
    if ((challenge->flags & ntlm::negotiateLmKey) != 0)
        return makeError(
            "only NTLM v2 is supported, but server requested v1 (NTLMSSP_NEGOTIATE_LM_KEY)");
    if ((challenge->flags & ntlm::negotiateKeyExch) != 0)
        return makeError("key exchange requested but not supported (NTLMSSP_NEGOTIATE_KEY_EXCH)");
    return authenticateMessage(*challenge, account, clientChallenge, fileTime);
}

}  // namespace tarn::auth

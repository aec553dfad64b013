// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_challenge.h"

#include <gtest/gtest.h>

#include <string>

#include "auth/ntlm_messages.h"
#include "ntlm_test_messages.h"

namespace {

using namespace ntlm_test;
using tarn::auth::answerChallenge;
using tarn::auth::NtlmAccount;
using tarn::auth::ntlmAccount;
using tarn::auth::parseChallenge;

// Overwrites four bytes of `message` at `at` with `value`, little-endian.
std::string patched32(std::string message, size_t at, uint32_t value) {
    std::string bytes;
    le32(bytes, value);
    // The message was taken by value, so a shared good message stays whole, and replacing four
    // bytes by four leaves the other fields where they were.
    return message.replace(at, 4, bytes);
}

std::string patched16(std::string message, size_t at, uint16_t value) {
    std::string bytes;
    le16(bytes, value);
    return message.replace(at, 2, bytes);
}

TEST(NtlmChallenge, ReadsFlagsTargetAndTimestamp) {
    ChallengeLayout layout;
    const std::string stamp = fromHex("0090d336b734c301");
    // Pair 2 is the domain name, pair 7 the time stamp and pair 0 the end of the list. The stamp
    // is 8 raw bytes, given above as 16 hex digits.
    layout.targetInfo = avPair(2, wide("Domain")) + avPair(7, stamp) + avPair(0, "");
    auto challenge = parseChallenge(challengeMessage(layout));
    ASSERT_TRUE(challenge) << challenge.error().message;
    EXPECT_EQ(challenge->flags, exampleFlags);
    EXPECT_EQ(toHex(challenge->serverChallenge), "0123456789abcdef");
    EXPECT_EQ(challenge->targetName, wide("Domain"));
    EXPECT_EQ(challenge->targetInfo, layout.targetInfo);
    ASSERT_TRUE(challenge->timestamp);
    EXPECT_EQ(*challenge->timestamp, stamp);
}

TEST(NtlmChallenge, AcceptsListsThatEndEarlyOrOddly) {
    // A list may lack its end pair, and nothing after that pair is looked at for a time stamp. A
    // pair 7 of 7 bytes instead of 8 is passed over and is no error.
    struct Case {
        const char* what;
        std::string info;
        bool hasTimestamp;
    } cases[] = {
        {"no target information", "", false},
        {"no end-of-list pair", avPair(2, wide("D")), false},
        {"garbage after the end-of-list pair", avPair(0, "") + "\x07", false},
        {"time stamp of the wrong size is not one", avPair(7, "1234567") + avPair(0, ""), false},
        {"time stamp after the end of the list is ignored", avPair(0, "") + avPair(7, "12345678"),
         false},
        {"time stamp without end-of-list pair", avPair(7, "12345678"), true},
    };
    for (const auto& c : cases) {
        ChallengeLayout layout;
        layout.targetInfo = c.info;
        auto challenge = parseChallenge(challengeMessage(layout));
        ASSERT_TRUE(challenge) << c.what << ": " << challenge.error().message;
        EXPECT_EQ(challenge->timestamp.has_value(), c.hasTimestamp) << c.what;
        // The list is kept byte for byte, including what follows the end pair.
        EXPECT_EQ(challenge->targetInfo, c.info) << c.what;
    }
}

TEST(NtlmChallenge, EmptyFieldsNeedNoValidOffset) {
    ChallengeLayout layout;
    layout.targetName = "";
    layout.targetInfo = "";
    // The offsets of the target name and the target information lie at 16 and 44. With a length of
    // zero they are not checked, so even the largest value must pass.
    std::string message = patched32(challengeMessage(layout), 16, 0xffffffff);
    message = patched32(message, 44, 0xffffffff);
    auto challenge = parseChallenge(message);
    ASSERT_TRUE(challenge) << challenge.error().message;
    EXPECT_EQ(challenge->targetName, "");
}

TEST(NtlmChallenge, RefusesMalformedMessagesWithTheirText) {
    // The default message has a target name of 12 bytes followed by 36 bytes of target information
    // at its very end. Its name can thus claim 48 bytes and still fit, while 12 + 36 + 1 = 49 goes
    // one past the end, as does a target information length of 37.
    const std::string good = challengeMessage({});
    const std::string beyond = "error reading data, varField extends beyond buffer";
    ChallengeLayout oddName;
    oddName.targetName = "abc";
    // One whole pair is followed by 2 bytes, where the next pair's header needs 4.
    ChallengeLayout cutHeader;
    cutHeader.targetInfo = avPair(2, wide("Domain")) + std::string("\x01\x00", 2);
    // Six bytes keep the 4-byte pair header, which announces 12 bytes of value, and only 2 of
    // those.
    ChallengeLayout cutValue;
    cutValue.targetInfo = avPair(2, wide("Domain")).substr(0, 6);
    // Signature and type are judged as soon as 12 bytes are there, before the 48 of the fixed part
    // are asked for. So "HTTP/1.1 200" is reported as a wrong message and not a short one: its
    // first 8 bytes are the signature, and " 200" read as little-endian 0x30303220 is type
    // 808464928. With 11 bytes the type is incomplete and the length is reported.
    struct Case {
        const char* what;
        std::string message;
        std::string text;
    } cases[] = {
        {"empty", "", "challenge message too short: 0 bytes, its fixed part has 48"},
        {"cut in the type", good.substr(0, 11),
         "challenge message too short: 11 bytes, its fixed part has 48"},
        {"cut in the fixed part", good.substr(0, 47),
         "challenge message too short: 47 bytes, its fixed part has 48"},
        {"wrong signature", "NTLMSSQ" + good.substr(7),
         "message is not a valid challenge message: signature 4e544c4d53535100, type 2"},
        {"negotiate type", patched32(good, 8, 1),
         "message is not a valid challenge message: signature 4e544c4d53535000, type 1"},
        {"short wrong message", std::string("HTTP/1.1 200"),
         "message is not a valid challenge message: signature 485454502f312e31, type 808464928"},
        {"target name past the end", patched32(good, 16, static_cast<uint32_t>(good.size())),
         beyond},
        {"target name one byte too long", patched16(good, 12, 12 + 36 + 1), beyond},
        {"offset and length wrap around", patched32(patched16(good, 12, 0xffff), 16, 0xffffffff),
         beyond},
        {"target information past the end", patched16(good, 40, 37), beyond},
        {"odd Unicode target name", challengeMessage(oddName),
         "unicode (UTF 16 LE) specified, but uneven data length"},
        {"pair header cut", challengeMessage(cutHeader), "expected to read 4 bytes, got only 2"},
        {"pair value cut", challengeMessage(cutValue), "expected to read 12 bytes, got only 2"},
    };
    for (const auto& c : cases) {
        auto challenge = parseChallenge(c.message);
        // An assertion and not an expectation, since error() may only be read when there is no
        // value.
        ASSERT_FALSE(challenge) << c.what;
        EXPECT_EQ(challenge.error().message, c.text) << c.what;
    }
}

TEST(NtlmChallenge, OddTargetNameIsOnlyAFaultUnderUnicode) {
    ChallengeLayout layout;
    // The lowest flag bit stands for Unicode. With it cleared the name is not UTF-16, and its 3
    // bytes are no fault.
    layout.flags = exampleFlags & ~1u;
    layout.targetName = "ODD";
    EXPECT_TRUE(parseChallenge(challengeMessage(layout)));
}

// The checks run in a fixed order; each row fails two of them and must see the first.
TEST(NtlmAnswer, ChecksChallengeInOrder) {
    const std::string client(8, '\xaa');
    const NtlmAccount alice = ntlmAccount("alice", "secret");
    auto withFlags = [](uint32_t flags) {
        ChallengeLayout layout;
        layout.flags = flags;
        return challengeMessage(layout);
    };
    const std::string lmKey =
        "only NTLM v2 is supported, but server requested v1 (NTLMSSP_NEGOTIATE_LM_KEY)";
    const std::string keyExch =
        "key exchange requested but not supported (NTLMSSP_NEGOTIATE_KEY_EXCH)";
    struct Case {
        const char* what;
        NtlmAccount account;
        std::string challenge;
        std::string text;
    } cases[] = {
        {"anonymous before a bad challenge", ntlmAccount("", ""), "garbage",
         "anonymous authentication not supported"},
        {"a bare domain is anonymous too", ntlmAccount("CORP\\", ""), withFlags(exampleFlags),
         "anonymous authentication not supported"},
        {"parse error before LM_KEY", alice, patched32(withFlags(0x80), 8, 3),
         "message is not a valid challenge message: signature 4e544c4d53535000, type 3"},
        {"LM_KEY before KEY_EXCH", alice, withFlags(exampleFlags | 0x80 | 0x40000000), lmKey},
        {"KEY_EXCH before Unicode", alice, withFlags((exampleFlags & ~1u) | 0x40000000), keyExch},
        {"no Unicode", alice, withFlags(exampleFlags & ~1u), "only unicode is supported"},
    };
    for (const auto& c : cases) {
        auto answer = answerChallenge(c.challenge, c.account, client, 0);
        ASSERT_FALSE(answer) << c.what;
        EXPECT_EQ(answer.error().message, c.text) << c.what;
    }
}

TEST(NtlmAnswer, AUserWithoutPasswordOrAPasswordWithoutUserIsNotAnonymous) {
    for (const NtlmAccount& account : {ntlmAccount("alice", ""), ntlmAccount("", "secret")}) {
        auto answer = answerChallenge(challengeMessage({}), account, std::string(8, '\1'), 0);
        EXPECT_TRUE(answer) << account.name.user;
    }
}

}  // namespace

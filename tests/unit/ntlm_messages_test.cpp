// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "auth/ntlm_account.h"
#include "auth/ntlm_challenge.h"
#include "auth/ntlm_user.h"
#include "common/base64.h"
#include "ntlm_test_messages.h"

namespace {

using namespace ntlm_test;
using tarn::auth::answerChallenge;
using tarn::auth::negotiateMessage;
using tarn::auth::NtlmAccount;
using tarn::auth::ntlmAccount;
using tarn::auth::splitUserName;

// Eight bytes of aa in place of random ones; with a random value the proof at the head of the NT
// response would differ from run to run.
const std::string clientChallenge(8, '\xaa');

TEST(NtlmNegotiate, PinnedBytesWithAndWithoutDomain) {
    const std::string head = "4e544c4d53535000 01000000";
    const std::string version = "0601b11d0000000f";
    struct Case {
        std::string userName;
        std::string bytes;
    } cases[] = {
        {"alice", head + "010088a0 00000000 28000000 00000000 28000000" + version},
        {"alice@corp.example", head + "010088a0 00000000 28000000 00000000 28000000" + version},
        {"Corp\\alice",
         head + "011088a0 04000400 28000000 00000000 2c000000" + version + "434f5250"},
        {"corp\\B\\c",
         head + "011088a0 04000400 28000000 00000000 2c000000" + version + "434f5250"},
        {"\\alice", head + "011088a0 00000000 28000000 00000000 28000000" + version},
        {"Отдел\\alice",
         head + "011088a0 0a000a00 28000000 00000000 32000000" + version + "d09ed0a2d094d095d09b"},
    };
    for (const auto& c : cases) {
        auto message = negotiateMessage(splitUserName(c.userName));
        ASSERT_TRUE(message) << c.userName;
        EXPECT_EQ(toHex(*message), toHex(fromHex(c.bytes))) << c.userName;
    }
}

TEST(NtlmUserName, SplitsByTheTable) {
    struct Case {
        std::string typed;
        std::optional<std::string> negotiateDomain;
        std::string user;
        bool domainFromTarget;
    } cases[] = {
        {"CORP\\alice", "CORP", "alice", true},
        {"A\\B\\c", "A", "B\\c", true},
        {"CORP\\alice@corp.example", "CORP", "alice@corp.example", true},
        {"alice@corp.example", std::nullopt, "alice@corp.example", false},
        {"alice", std::nullopt, "alice", true},
        {"", std::nullopt, "", true},
    };
    for (const auto& c : cases) {
        auto split = splitUserName(c.typed);
        EXPECT_EQ(split.negotiateDomain, c.negotiateDomain) << c.typed;
        EXPECT_EQ(split.user, c.user) << c.typed;
        EXPECT_EQ(split.domainFromTarget, c.domainFromTarget) << c.typed;
    }
}

// The account as the login hands it over: a name with ":" ends at its first colon and the rest
// starts the password, and the Basic value written back from it is the one of the name and
// password as configured.
TEST(NtlmAccountOfTheLogin, SplitsTheNameAndWritesTheSameBasicValue) {
    struct Case {
        std::string userName;
        std::string password;
        std::optional<std::string> negotiateDomain;
        std::string user;
        bool domainFromTarget;
        std::string accountPassword;
    } cases[] = {
        {"CORP\\alice", "pw", "CORP", "alice", true, "pw"},
        {"alice@corp.example", "pw", std::nullopt, "alice@corp.example", false, "pw"},
        {"alice", "p:w", std::nullopt, "alice", true, "p:w"},
        {"A\\B\\c", "pw", "A", "B\\c", true, "pw"},
        {"\\alice", "", "", "alice", true, ""},
        {"al:ice", "pw", std::nullopt, "al", true, "ice:pw"},
        {"CORP\\al:i:ce", "p:w", "CORP", "al", true, "i:ce:p:w"},
        {"al@corp:x\\y", "pw", std::nullopt, "al@corp", false, "x\\y:pw"},
        {":", "", std::nullopt, "", true, ":"},
        {"", "", std::nullopt, "", true, ""},
        {"Отдел\\Алиса", "пароль", "Отдел", "Алиса", true, "пароль"},
    };
    for (const auto& c : cases) {
        const NtlmAccount account = ntlmAccount(c.userName, c.password);
        EXPECT_EQ(account.name.negotiateDomain, c.negotiateDomain) << c.userName;
        EXPECT_EQ(account.name.user, c.user) << c.userName;
        EXPECT_EQ(account.name.domainFromTarget, c.domainFromTarget) << c.userName;
        EXPECT_EQ(account.password.view(), c.accountPassword) << c.userName;
        EXPECT_EQ(tarn::auth::basicCredentials(account).view(),
                  "Basic " + tarn::encodeBase64(c.userName + ":" + c.password))
            << c.userName;
    }
}

// The example of MS-NLMP 4.2.4 (user "User", password "Password", target "Domain", time zero,
// client challenge aa..aa): NTProofStr 68cd0ab8... as published there.
TEST(NtlmAuthenticate, PinnedBytesOfThePublishedExample) {
    auto message =
        answerChallenge(challengeMessage({}), ntlmAccount("User", "Password"), clientChallenge, 0);
    ASSERT_TRUE(message) << message.error().message;
    const std::string expected =
        "4e544c4d53535000 03000000"
        "00000000 40000000"  // LM: empty, target information present
        "54005400 40000000"  // NT: 84 bytes
        "0c000c00 94000000"  // domain: the target name
        "08000800 a0000000"  // user
        "00000000 a8000000"  // workstation
        "00000000 a8000000"  // session key
        "058289a0"           // the challenge's flags less NEGOTIATE_VERSION
        "68cd0ab851e51c96aabc927bebef6a1c"
        "0101000000000000 0000000000000000 aaaaaaaaaaaaaaaa 00000000"
        "02000c0044006f006d00610069006e00 01000c00530065007200760065007200 00000000"
        "00000000"
        "44006f006d00610069006e00"
        "5500730065007200";
    EXPECT_EQ(toHex(*message), toHex(fromHex(expected)));
}

TEST(NtlmAuthenticate, LmV2OnlyWithoutTargetInformation) {
    ChallengeLayout layout;
    layout.targetInfo = "";
    auto message = answerChallenge(challengeMessage(layout), ntlmAccount("User", "Password"),
                                   clientChallenge, 0);
    ASSERT_TRUE(message);
    // LMv2 of MS-NLMP 4.2.4.2.1; NTProofStr over a blob with no pairs, from impacket.
    EXPECT_EQ(toHex(fieldOf(*message, 12)), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    EXPECT_EQ(toHex(fieldOf(*message, 20)),
              "c60618298cac38e518bac188e58825e0"
              "0101000000000000"
              "0000000000000000"
              "aaaaaaaaaaaaaaaa"
              "00000000"
              "00000000");
}

TEST(NtlmAuthenticate, TimeStampOfTheChallengeWinsOverTheClock) {
    const std::string stamp = fromHex("0090d336b734c301");
    ChallengeLayout layout;
    layout.targetInfo = avPair(7, stamp) + avPair(0, "");
    auto withStamp = answerChallenge(challengeMessage(layout), ntlmAccount("User", "Password"),
                                     clientChallenge, 0x0102030405060708);
    ASSERT_TRUE(withStamp);
    EXPECT_EQ(fieldOf(*withStamp, 20).substr(24, 8), stamp);

    layout.targetInfo = avPair(0, "");
    auto withClock = answerChallenge(challengeMessage(layout), ntlmAccount("User", "Password"),
                                     clientChallenge, 0x0102030405060708);
    ASSERT_TRUE(withClock);
    EXPECT_EQ(toHex(fieldOf(*withClock, 20).substr(24, 8)), "0807060504030201");
}

// Domain and user as the Authenticate message names them, and the key the hash is made with
// (checked through the NTProofStr against impacket-made keys in the crypto tests).
TEST(NtlmAuthenticate, DomainAndUserFollowTheNameTable) {
    struct Case {
        std::string typed;
        std::string domain;
        std::string user;
    } cases[] = {
        {"CORP\\User", wide("Domain"), wide("User")},
        {"User", wide("Domain"), wide("User")},
        {"User@corp.example", "", wide("User@corp.example")},
    };
    for (const auto& c : cases) {
        auto message = answerChallenge(challengeMessage({}), ntlmAccount(c.typed, "Password"),
                                       clientChallenge, 0);
        ASSERT_TRUE(message) << c.typed;
        EXPECT_EQ(fieldOf(*message, 28), c.domain) << c.typed;
        EXPECT_EQ(fieldOf(*message, 36), c.user) << c.typed;
        // CORP\User and User hash with the target name, as in the published example.
        const bool published = !c.domain.empty();
        EXPECT_EQ(toHex(fieldOf(*message, 20).substr(0, 16)) == "68cd0ab851e51c96aabc927bebef6a1c",
                  published)
            << c.typed;
    }
}

TEST(NtlmAuthenticate, AResponseTooLongForItsFieldIsAnError) {
    ChallengeLayout layout;
    layout.targetInfo = avPair(1, std::string(0xffff - 4, 'x'));
    auto message = answerChallenge(challengeMessage(layout), ntlmAccount("User", "Password"),
                                   clientChallenge, 0);
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error().message, "NT response too long for an NTLM message: 65583 bytes");
}

}  // namespace

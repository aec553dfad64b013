// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "config/config.h"
#include "config_test_files.h"

namespace {

// Follows loadConfig from the text of a file to typed settings: the host, one login chosen by
// auth_type, and the crowdsec settings if their section exists. auth_type decides both which
// section is read and which alternative the login variant holds, so the tests ask for the
// alternative with get_if before looking at its fields. Sections of other auth types may be
// present and have no effect. Incomplete files are refused with a single message, for the first
// problem met.
TEST(LoadConfig, TakesHostAuthTypeAndTheMatchingSection) {
    const ScratchDir dir;
    const auto loaded = tarn::config::loadConfig(dir.write("conf",
                                                           "[local]\nusername=l\n"
                                                           "[tarn]\nhost = gw.example:8443\n"
                                                           "auth_type = kerberos\n"
                                                           "[kerberos]\nkeytab=/k.keytab\n"
                                                           "principal=svc@EXAMPLE.ORG\n"
                                                           "[ntlm]\nusername=n\n",
                                                           0400));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(loaded->host, "gw.example:8443");
    const auto* keytab = std::get_if<tarn::config::KeytabLogin>(&loaded->login);
    ASSERT_NE(keytab, nullptr);
    EXPECT_EQ(keytab->keytab, "/k.keytab");
    EXPECT_EQ(keytab->principal, "svc@EXAMPLE.ORG");
}

TEST(LoadConfig, TakesTheCrowdsecSectionAsWrittenWhenThereIsOne) {
    const ScratchDir dir;
    // The values are expected exactly as written: the final slash of the url stays, and scopes
    // remains one string with its comma and capital letter.
    const auto with = tarn::config::loadConfig(
        dir.write("with",
                  "[tarn]\nhost = gw\nauth_type = local\n[local]\nusername = u\n"
                  "[crowdsec]\nurl = https://lapi.example/\napi_key = k3y\nscopes = ip,Email\n",
                  0600));
    ASSERT_TRUE(with.has_value()) << with.error().message;
    ASSERT_TRUE(with->crowdsec.has_value());
    EXPECT_EQ(with->crowdsec->url, "https://lapi.example/");
    EXPECT_EQ(with->crowdsec->apiKey.view(), "k3y");
    EXPECT_EQ(with->crowdsec->scopes, "ip,Email");
    // A key that is not given reads as an empty string and does not make the load fail.
    EXPECT_EQ(with->crowdsec->caCert, "");
    const auto without = tarn::config::loadConfig(
        dir.write("without", "[tarn]\nhost = gw\nauth_type = local\n[local]\n", 0600));
    ASSERT_TRUE(without.has_value());
    // Without the section the optional stays empty, so callers can tell an absent section from one
    // with empty values.
    EXPECT_FALSE(without->crowdsec.has_value());
}

// Each auth type yields its own login from its own section; missing keys read as empty, for the
// login to judge.
TEST(LoadConfig, EachAuthTypeGivesItsLogin) {
    using tarn::config::KeytabLogin, tarn::config::LocalAccount, tarn::config::NtlmAccount;
    // All three sections are present in each load, so a login taken from the wrong one would show
    // in its values. The password holds = and ; to show that a line is split at its first = only
    // and that a ; inside a value starts no comment. The kerberos section leaves out keytab on
    // purpose.
    const std::string sections =
        "[local]\nusername=lu\npassword=l=p;w\n"
        "[ntlm]\nusername=CORP\\nu\npassword=np\n"
        "[kerberos]\nprincipal=HTTP/h@R\n";
    const ScratchDir dir;
    // Only the auth_type line differs between the loads; the sections after it stay the same.
    auto load = [&](const std::string& type) {
        return tarn::config::loadConfig(
            dir.write("conf", "[tarn]\nhost=h\nauth_type=" + type + "\n" + sections));
    };
    const auto local = load("local");
    ASSERT_TRUE(local) << local.error().message;
    const auto* account = std::get_if<LocalAccount>(&local->login);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->username, "lu");
    EXPECT_EQ(account->password.view(), "l=p;w");

    const auto ntlm = load("ntlm");
    ASSERT_TRUE(ntlm) << ntlm.error().message;
    const auto* domain = std::get_if<NtlmAccount>(&ntlm->login);
    ASSERT_NE(domain, nullptr);
    // The doubled backslash stands for a single one in the file, followed by the letters nu; there
    // is no line feed in the name.
    EXPECT_EQ(domain->username, "CORP\\nu");
    EXPECT_EQ(domain->password.view(), "np");

    const auto kerberos = load("kerberos");
    ASSERT_TRUE(kerberos) << kerberos.error().message;
    const auto* keytab = std::get_if<KeytabLogin>(&kerberos->login);
    ASSERT_NE(keytab, nullptr);
    EXPECT_EQ(keytab->keytab, "");
    EXPECT_EQ(keytab->principal, "HTTP/h@R");
}

TEST(LoadConfig, RefusesIncompleteSettingsWithTheFirstProblem) {
    // One message serves for either key, so it does not tell which of the two is missing.
    const std::string hostAndType = "в секции [tarn] должны быть заданы host и auth_type";
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // empty: accepted
    };
    // The cases follow the order of the checks: the [tarn] section, then host and auth_type, then
    // whether the type is known, then its section. The types Local and basic come with a section
    // of the same name, so the refusal can only be due to the type. A host of blanks is trimmed to
    // nothing and counts as missing, and keys above the first header are dropped, which leaves
    // [tarn] empty. An empty [ntlm] section is enough, since its keys are not checked here.
    const Case cases[] = {
        {"no tarn section", "[local]\n", "в конфиге отсутствует секция [tarn]"},
        {"tarn in upper case", "[TARN]\nhost=h\nauth_type=local\n[local]\n",
         "в конфиге отсутствует секция [tarn]"},
        {"tarn after a byte-order mark", "\xEF\xBB\xBF[tarn]\nhost=h\nauth_type=local\n[local]\n",
         "в конфиге отсутствует секция [tarn]"},
        {"no host", "[tarn]\nauth_type=local\n[local]\n", hostAndType},
        {"empty host", "[tarn]\nhost=\nauth_type=local\n[local]\n", hostAndType},
        {"blank host", "[tarn]\nhost=  \t\nauth_type=local\n[local]\n", hostAndType},
        {"Host with a capital", "[tarn]\nHost=h\nauth_type=local\n[local]\n", hostAndType},
        {"no auth_type", "[tarn]\nhost=h\n[local]\n", hostAndType},
        {"keys before any header", "host=h\nauth_type=local\n[tarn]\n[local]\n", hostAndType},
        {"auth_type in capitals", "[tarn]\nhost=h\nauth_type=Local\n[Local]\n",
         "неизвестный auth_type: Local"},
        {"unknown auth_type with its section", "[tarn]\nhost=h\nauth_type=basic\n[basic]\n",
         "неизвестный auth_type: basic"},
        {"auth section missing", "[tarn]\nhost=h\nauth_type=ntlm\n[local]\n",
         "в конфиге отсутствует секция [ntlm]"},
        {"auth section empty", "[tarn]\nhost=h\nauth_type=ntlm\n[ntlm]\n", ""},
        {"trimmed auth_type", "[tarn]\nhost=h\nauth_type = local \r\n[ local ]\n", ""},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        const auto loaded = tarn::config::loadConfig(dir.write("conf", c.text));
        if (c.message.empty()) {
            // gtest evaluates the streamed text only when the expectation fails, so error() is not
            // called on a successful load.
            EXPECT_TRUE(loaded.has_value()) << c.what << ": " << loaded.error().message;
        } else {
            // This has to be an ASSERT: the next line reads error(), which exists only if the load
            // failed.
            ASSERT_FALSE(loaded.has_value()) << c.what;
            EXPECT_EQ(loaded.error().message, c.message) << c.what;
        }
    }
}

}  // namespace

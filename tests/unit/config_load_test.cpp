#include <gtest/gtest.h>

#include "config/config.h"
#include "config_test_files.h"

namespace {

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
    EXPECT_EQ(loaded->authType, "kerberos");
    const tarn::config::iniSection expected = {{"keytab", "/k.keytab"},
                                               {"principal", "svc@EXAMPLE.ORG"}};
    EXPECT_EQ(loaded->authParams, expected);
}

TEST(LoadConfig, RefusesIncompleteSettingsWithTheFirstProblem) {
    const std::string hostAndType = "в секции [tarn] должны быть заданы host и auth_type";
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // empty: accepted
    };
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
            EXPECT_TRUE(loaded.has_value()) << c.what << ": " << loaded.error().message;
        } else {
            ASSERT_FALSE(loaded.has_value()) << c.what;
            EXPECT_EQ(loaded.error().message, c.message) << c.what;
        }
    }
}

}  // namespace

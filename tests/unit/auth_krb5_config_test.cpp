// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "auth/krb5_config.h"
#include "config_test_files.h"

namespace {

using tarn::auth::loadKrb5Config;

// The commented v4 name inside [realms] must not set off the refusal of v4 settings, or this file
// would not load. The domain entries overlap, so one host can fit several of them.
const std::string kConf =
    "[libdefaults]\n"
    "    default_realm = TARN.TEST\n"
    "[realms]\n"
    "    TARN.TEST = {\n"
    "        kdc = 127.0.0.1:88\n"
    "        # v4_instance_convert is a comment here\n"
    "    }\n"
    "[domain_realm]\n"
    "    gw.example.com = HOST.REALM\n"
    "    .example.com = EXAMPLE.REALM\n"
    "    .corp.example.com = CORP.REALM\n"
    "    .com = COM.REALM\n";

TEST(Krb5Config, MapsServiceHostsToRealms) {
    ScratchDir dir;
    auto config = loadKrb5Config(dir.write("krb5.conf", kConf));
    ASSERT_TRUE(config) << config.error().message;
    struct Case {
        std::string host;
        std::string realm;
    };
    // `gw.example.com` also fits ".example.com" and ".com", and its own entry wins.
    // `a.corp.example.com` fits three domains. The last two rows fit none and get the fallback.
    const Case cases[] = {
        {"gw.example.com", "HOST.REALM"},
        {"other.example.com", "EXAMPLE.REALM"},
        {"a.corp.example.com", "CORP.REALM"},  // the longest parent domain wins
        {"example.com", "COM.REALM"},          // ".example.com" names only hosts below it
        {"localhost", "FALLBACK"},
        {"x.example.org", "FALLBACK"},
    };
    for (const auto& c : cases) {
        auto realm = config->hostRealm(c.host, "FALLBACK");
        ASSERT_TRUE(realm) << c.host << ": " << realm.error().message;
        EXPECT_EQ(*realm, c.realm) << c.host;
    }
}

// The profile reader reports a missing section or a name that holds a subsection rather than a
// value; neither is a failure, only a host without a realm of its own.
TEST(Krb5Config, HostsWithoutAnEntryGetTheFallback) {
    ScratchDir dir;
    const std::pair<std::string, std::string> files[] = {
        {"no section", "[libdefaults]\n    default_realm = TARN.TEST\n"},
        {"subsection", "[domain_realm]\n    gw.example.com = {\n        x = y\n    }\n"},
    };
    for (const auto& [name, text] : files) {
        auto config = loadKrb5Config(dir.write(name + ".conf", text));
        ASSERT_TRUE(config) << name << ": " << config.error().message;
        auto realm = config->hostRealm("gw.example.com", "FALLBACK");
        ASSERT_TRUE(realm) << name << ": " << realm.error().message;
        EXPECT_EQ(*realm, "FALLBACK") << name;
    }
}

TEST(Krb5Config, RefusesFilesItCannotUse) {
    ScratchDir dir;
    const std::string missing = dir.path("missing.conf");
    const std::string folder = dir.path("folder");
    // A folder can be found but not read as a file, which gives another message than a missing
    // path.
    std::filesystem::create_directory(folder);
    struct Case {
        std::string name;
        std::string path;
        std::string message;
    };
    // The v4 check looks at a name inside a realm and also at a value, and the "*" after
    // "[realms]" does not hide the section from it. The last two files both hold a section header
    // without its closing bracket.
    const Case cases[] = {
        {"missing", missing,
         "configuration file could not be opened: " + missing + " no such file or directory"},
        {"directory", folder,
         "configuration file could not be opened: " + folder + " is a directory"},
        {"v4 setting",
         dir.write("v4.conf", "[realms]\n A = {\n  v4_instance_convert = {\n  }\n }\n"),
         "v4 configurations are not supported"},
        {"v4 realm line",
         dir.write("v4b.conf", "[libdefaults]\n[realms]*\nA = { kdc = v4_host }\n"),
         "v4 configurations are not supported"},
        {"bad section", dir.write("bad.conf", "[libdefaults\n"),
         "Syntax error in profile section header"},
        {"garbage", dir.write("garbage.conf", std::string("\x01\x02{{{\n[x\n", 10)),
         "Syntax error in profile section header"},
    };
    for (const auto& c : cases) {
        auto config = loadKrb5Config(c.path);
        ASSERT_FALSE(config) << c.name;
        EXPECT_EQ(config.error().message, c.message) << c.name;
    }
}

// The v4 check is confined to [realms]: the same prefix under [libdefaults] is let through, even
// with a [realms] section after it.
TEST(Krb5Config, AcceptsV4NamesOutsideRealms) {
    ScratchDir dir;
    auto config = loadKrb5Config(
        dir.write("ok.conf", "[libdefaults]\n v4_thing = 1\n[realms]\n A = {\n kdc = a\n }\n"));
    EXPECT_TRUE(config) << config.error().message;
}

}  // namespace

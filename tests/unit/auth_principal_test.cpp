// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "auth/krb5_config.h"
#include "auth/principal.h"

namespace {

using tarn::auth::nameComponents;
using tarn::auth::splitPrincipal;

TEST(SplitPrincipal, SplitsAtTheLastAt) {
    struct Case {
        std::string principal;
        std::string name;
        std::string realm;
    };
    const Case cases[] = {
        {"tarn-user@TARN.TEST", "tarn-user", "TARN.TEST"},
        {"HTTP/gw.example.com@EXAMPLE.COM", "HTTP/gw.example.com", "EXAMPLE.COM"},
        {"user@corp@TARN.TEST", "user@corp", "TARN.TEST"},
        {"a@b", "a", "b"},
        {"svc/host@lower.realm", "svc/host", "lower.realm"},
    };
    for (const auto& c : cases) {
        auto parts = splitPrincipal(c.principal);
        ASSERT_TRUE(parts) << c.principal;
        EXPECT_EQ(parts->name, c.name);
        EXPECT_EQ(parts->realm, c.realm);
    }
}

TEST(SplitPrincipal, RefusesPrincipalsWithoutNameOrRealm) {
    struct Case {
        std::string principal;
        std::string message;
    };
    // An empty principal has a message of its own, for a setting left out. `a@b@` is refused
    // although `a@b` would pass, since its last "@" leaves the realm empty. The tab comes back as
    // the two characters `\t`, so the message stays on one line.
    const Case cases[] = {
        {"", "в секции [kerberos] не задан principal"},
        {"tarn-user", "principal \"tarn-user\" должен быть вида service/host@REALM"},
        {"@TARN.TEST", "principal \"@TARN.TEST\" должен быть вида service/host@REALM"},
        {"tarn-user@", "principal \"tarn-user@\" должен быть вида service/host@REALM"},
        {"a@b@", "principal \"a@b@\" должен быть вида service/host@REALM"},
        {"@", "principal \"@\" должен быть вида service/host@REALM"},
        {"bad\tname", "principal \"bad\\tname\" должен быть вида service/host@REALM"},
    };
    for (const auto& c : cases) {
        auto parts = splitPrincipal(c.principal);
        ASSERT_FALSE(parts) << c.principal;
        EXPECT_EQ(parts.error().message, c.message);
    }
}

TEST(SplitPrincipal, NameComponentsAreCutAtEverySlash) {
    using List = std::vector<std::string>;
    EXPECT_EQ(nameComponents("tarn-user"), List{"tarn-user"});
    EXPECT_EQ(nameComponents("HTTP/gw.example.com"), (List{"HTTP", "gw.example.com"}));
    EXPECT_EQ(nameComponents("a/b/c"), (List{"a", "b", "c"}));
    // Two slashes make three components; empty ones are kept, not dropped.
    EXPECT_EQ(nameComponents("a//"), (List{"a", "", ""}));
}

// Sets KRB5_CONFIG (or removes it) for one test and puts the old value back afterwards.
class Krb5ConfigVariable {
  public:
    explicit Krb5ConfigVariable(const char* value) {
        // Copied at once, as the text behind the pointer from `getenv` may not outlive the
        // `setenv` below.
        if (const char* old = std::getenv("KRB5_CONFIG")) old_ = old;
        if (value != nullptr) {
            ::setenv("KRB5_CONFIG", value, 1);
        } else {
            ::unsetenv("KRB5_CONFIG");
        }
    }
    ~Krb5ConfigVariable() {
        if (old_) {
            ::setenv("KRB5_CONFIG", old_->c_str(), 1);
        } else {
            ::unsetenv("KRB5_CONFIG");
        }
    }

  private:
    // Holds nothing when the variable was not set, which is not the same as set to an empty
    // string.
    std::optional<std::string> old_;
};

TEST(Krb5ConfigPath, TakesTheVariableWholeOrTheDefault) {
    struct Case {
        const char* value;
        std::string path;
    };
    // An empty variable counts as unset, but a single space is taken as a path, and a list with
    // colons is not split.
    const Case cases[] = {
        {nullptr, "/etc/krb5.conf"},
        {"", "/etc/krb5.conf"},
        {"/srv/krb5.conf", "/srv/krb5.conf"},
        {"/a/krb5.conf:/b/krb5.conf", "/a/krb5.conf:/b/krb5.conf"},
        {" ", " "},
    };
    for (const auto& c : cases) {
        Krb5ConfigVariable set(c.value);
        EXPECT_EQ(tarn::auth::krb5ConfigPath(), c.path) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "cli/options.h"

namespace {

using tarn::cli::Options;

// Passes all checks as it stands; a row that expects an error relies on its own change being the
// sole cause.
Options valid() {
    Options o;
    o.config = "c.ini";
    o.id = 7;
    o.action = "add";
    o.email = "a@b.c";
    return o;
}

// Applies the change to a fresh copy, so rows cannot affect one another. A change may also replace
// the object entirely, as "only config" does.
template <class Change>
Options changed(Change change) {
    Options o = valid();
    change(o);
    return o;
}

TEST(CheckOptions, FirstFailingCheckInOrderNamesTheProblem) {
    const std::string config = "--config обязателен";
    const std::string id = "--id обязателен";
    const std::string action = "--action должен быть add или delete";
    const std::string oneOf = "нужно указать ровно один из --email / --ip";
    const std::string exclusive = "--cacert и --insecure взаимоисключающие";
    // The order is config, id, action, address, then the certificate pair, which is why the row
    // with everything wrong reports config. Just the id 0 counts as not given: -3 gets through and
    // the action is reported instead. Text is compared as typed, so "Add" and " add" both fail,
    // while an address of two blanks counts as given.
    struct Case {
        const char* what;
        Options options;
        // Empty when the options are expected to pass.
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"nothing given", Options{}, config},
        {"only config", changed([](Options& o) { o = Options{}, o.config = "c"; }), id},
        {"id zero", changed([](Options& o) { o.id = 0; }), id},
        {"everything wrong", changed([](Options& o) {
             o.config.clear(), o.id = 0, o.action = "x", o.email.clear(), o.insecure = true,
                               o.cacert = "ca";
         }),
         config},
        {"negative id passes", changed([](Options& o) { o.id = -3, o.action = "Add"; }), action},
        {"action Add", changed([](Options& o) { o.action = "Add"; }), action},
        {"action with blank", changed([](Options& o) { o.action = " add"; }), action},
        {"action empty", changed([](Options& o) { o.action.clear(); }), action},
        {"action delete", changed([](Options& o) { o.action = "delete"; }), std::nullopt},
        {"both addresses", changed([](Options& o) { o.ip = "10.0.0.1"; }), oneOf},
        {"no address", changed([](Options& o) { o.email.clear(); }), oneOf},
        {"ip only", changed([](Options& o) { o.email.clear(), o.ip = "10.0.0.1"; }), std::nullopt},
        {"blank address counts", changed([](Options& o) { o.email = "  "; }), std::nullopt},
        {"cacert with insecure", changed([](Options& o) { o.cacert = "ca", o.insecure = true; }),
         exclusive},
        {"empty cacert with insecure", changed([](Options& o) { o.insecure = true; }),
         std::nullopt},
        {"cacert alone", changed([](Options& o) { o.cacert = "ca"; }), std::nullopt},
        {"address problem before cacert",
         changed([](Options& o) { o.email.clear(), o.cacert = "ca", o.insecure = true; }), oneOf},
    };
    for (const auto& c : cases) {
        const auto job = tarn::cli::checkOptions(c.options);
        // Folds success and failure into one optional, so a single comparison catches a wrong
        // text, an unexpected error and a missing one.
        const auto message = job ? std::nullopt : std::optional(job.error().message);
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST(CheckOptions, TheJobCarriesTheTypedValues) {
    using tarn::rule::AddressKind, tarn::rule::EditAction;
    struct Case {
        const char* what;
        Options options;
        EditAction action;
        tarn::rule::Address address;
        bool descFlag;
    };
    const Case cases[] = {
        {"add an e-mail", valid(), EditAction::Add, {AddressKind::Email, "a@b.c"}, false},
        {"delete an ip with a description",
         changed([](Options& o) {
             o.action = "delete", o.email.clear(), o.ip = " 10.0.0.1", o.desc = "g";
         }),
         EditAction::Delete,
         {AddressKind::Ip, " 10.0.0.1"},
         true},
    };
    for (const auto& c : cases) {
        const auto job = tarn::cli::checkOptions(c.options);
        ASSERT_TRUE(job) << c.what << ": " << job.error().message;
        EXPECT_EQ(job->action, c.action) << c.what;
        EXPECT_EQ(job->address, c.address) << c.what;
        EXPECT_EQ(job->descFlag(), c.descFlag) << c.what;
        EXPECT_EQ(job->target.configPath, c.options.config) << c.what;
        EXPECT_EQ(job->target.id, c.options.id) << c.what;
        EXPECT_EQ(job->desc, c.options.desc) << c.what;
    }
}

TEST(UsageListing, MatchesByteForByte) {
    // Options stand in alphabetical order, with the help text on its own line after four blanks
    // and a tab. The switch -insecure takes no value and so has no type word.
    const std::string expected =
        "Usage of ./bin/tarn block:\n"
        "  -action string\n"
        "    \tadd - добавить, delete - удалить (обязателен)\n"
        "  -cacert string\n"
        "    \tПуть до CA/self-signed сертификата для проверки\n"
        "  -config string\n"
        "    \tПуть до файла конфигурации (права 600, обязателен)\n"
        "  -desc string\n"
        "    \tОписание (\"d\") массива, в который добавить адрес (только для v3, только при add)\n"
        "  -email string\n"
        "    \tEmail для блокировки\n"
        "  -id int\n"
        "    \tID правила (обязателен)\n"
        "  -insecure\n"
        "    \tНе проверять сертификат (только для отладки)\n"
        "  -ip string\n"
        "    \tIP-адрес для блокировки\n";
    EXPECT_EQ(tarn::cli::usageListing("./bin/tarn block"), expected);
    // The program name is inserted as given: an empty one leaves the blank and the colon side by
    // side, 10 characters in all.
    EXPECT_EQ(tarn::cli::usageListing("").substr(0, 10), "Usage of :");
}

}  // namespace

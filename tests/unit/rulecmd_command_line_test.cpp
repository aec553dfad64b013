// SPDX-License-Identifier: Apache-2.0
// The command line of tarn-rule: the subcommand, its options in tarn-block's grammar, help,
// refusals and the option checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rulecmd/command_line.h"
#include "rulecmd/option_checks.h"

namespace {

using tarn::rulecmd::CommandLine;
using tarn::rulecmd::readCommandLine;
using tarn::rulecmd::RuleOptions;
using tarn::rulecmd::Subcommand;
using Outcome = CommandLine::Outcome;

// Gives the table an expected value for a line without a subcommand: the pointer is null then, and
// reading the name through it would be undefined, so the null case becomes an empty string.
std::string nameOf(const CommandLine& line) {
    return line.subcommand == nullptr ? "" : std::string(line.subcommand->name);
}

// Reading is tested apart from the option checks: several lines here lack --config or --id and
// still come out as Run, because reading settles only the grammar, while required and conflicting
// options are left to checkRuleOptions.
TEST(RulecmdCommandLine, ReadsEachSubcommandsOwnOptions) {
    // One and two dashes are equal, and a value may follow as the next word or after "=". The id
    // takes a 0x prefix, so 0x10 is read as 16.
    const auto show = readCommandLine(
        std::vector<std::string>{"show", "--config", "c.ini", "-id=0x10", "--json", "-insecure"});
    // This must be an ASSERT: the next check dereferences the subcommand pointer, which can be
    // null for a line that was refused. The streamed message then tells why it was refused.
    ASSERT_EQ(show.outcome, Outcome::Run) << show.message;
    EXPECT_EQ(show.subcommand->subcommand, Subcommand::Show);
    EXPECT_EQ(show.options.config, "c.ini");
    EXPECT_EQ(show.options.id, 16);
    EXPECT_TRUE(show.options.json);
    EXPECT_TRUE(show.options.insecure);

    // An option that needs a value takes the next word even if it begins with a dash, so -3, -x
    // and - are values here and not flags. The closing "--" ends the options, and since nothing
    // follows it there is no extra argument to refuse.
    const auto apply = readCommandLine(std::vector<std::string>{
        "apply", "--config=c", "--id", "-3", "--action", "delete", "--desc", "-x", "--file", "-",
        "--dry-run=false", "--dry-run", "--json=0", "--cacert", "ca.pem", "--"});
    ASSERT_EQ(apply.outcome, Outcome::Run) << apply.message;
    EXPECT_EQ(apply.subcommand->subcommand, Subcommand::Apply);
    EXPECT_EQ(apply.options.id, -3);
    EXPECT_EQ(apply.options.action, "delete");
    EXPECT_EQ(apply.options.desc, "-x");
    EXPECT_EQ(apply.options.file, "-");
    // The line gives --dry-run=false and then --dry-run; the later one wins, so the result is
    // true.
    EXPECT_TRUE(apply.options.dryRun);
    // Booleans accept a value only after "=", and 0 counts as false.
    EXPECT_FALSE(apply.options.json);
    EXPECT_EQ(apply.options.cacert, "ca.pem");

    // A repeated option is no error, and neither is --ip beside --email at this stage. That pair
    // is refused later, by the check that wants exactly one of the two.
    const auto check = readCommandLine(
        std::vector<std::string>{"check", "--ip", "10.0.0.1", "--email=a@b", "--ip", "::1"});
    ASSERT_EQ(check.outcome, Outcome::Run) << check.message;
    // The second --ip replaces 10.0.0.1.
    EXPECT_EQ(check.options.ip, "::1");
    EXPECT_EQ(check.options.email, "a@b");

    const auto restore =
        readCommandLine(std::vector<std::string>{"restore", "-file", "backup.json", "-dry-run"});
    ASSERT_EQ(restore.outcome, Outcome::Run) << restore.message;
    EXPECT_EQ(restore.options.file, "backup.json");
    EXPECT_TRUE(restore.options.dryRun);
}

// Pins how far reading gets before it stops. A help flag ends it, so "restore --id 1 --help
// --bogus" is Help and --bogus goes unreported, while "--help show" gives the help of the whole
// command. Numbers are refused in two ways: 08 is a parse error, and 9223372036854775808, one
// above the largest signed 64-bit value, is out of range.
TEST(RulecmdCommandLine, HelpAndRefusals) {
    struct Case {
        // The words after the program's name, so the subcommand, if there is one, comes first.
        std::vector<std::string> args;
        Outcome outcome;
        std::string subcommand;  // "" for the command as a whole
        // Compared in full, so a change in a refusal's wording must be made here too. Help and
        // Version rows expect it empty.
        std::string message;
    } cases[] = {
        {{"-h"}, Outcome::Help, "", ""},
        {{"--help", "show"}, Outcome::Help, "", ""},
        {{"help"}, Outcome::Help, "", ""},
        {{"help", "apply"}, Outcome::Help, "apply", ""},
        {{"check", "-h"}, Outcome::Help, "check", ""},
        {{"restore", "--id", "1", "--help", "--bogus"}, Outcome::Help, "restore", ""},
        {{}, Outcome::Refused, "", "не указана команда"},
        {{"list"}, Outcome::Refused, "", "неизвестная команда: \"list\""},
        {{"help", "list"}, Outcome::Refused, "", "неизвестная команда: \"list\""},
        {{"--config", "c", "show"}, Outcome::Refused, "", "неизвестная команда: \"--config\""},
        {{"Show"}, Outcome::Refused, "", "неизвестная команда: \"Show\""},
        // Options of another subcommand are not this one's.
        {{"show", "--email", "a@b"},
         Outcome::Refused,
         "show",
         "flag provided but not defined: -email"},
        {{"check", "--force"}, Outcome::Refused, "check", "flag provided but not defined: -force"},
        {{"apply", "--id", "08"},
         Outcome::Refused,
         "apply",
         "invalid value \"08\" for flag -id: parse error"},
        {{"apply", "--id", "9223372036854775808"},
         Outcome::Refused,
         "apply",
         "invalid value \"9223372036854775808\" for flag -id: value out of range"},
        {{"apply", "--dry-run=yes"},
         Outcome::Refused,
         "apply",
         "invalid boolean value \"yes\" for -dry-run: parse error"},
        {{"show", "--config"}, Outcome::Refused, "show", "flag needs an argument: -config"},
        {{"show", "---config", "c"}, Outcome::Refused, "show", "bad flag syntax: ---config"},
        // Words after the options are refused, not passed over as tarn-block passes them over.
        {{"show", "--json", "false"}, Outcome::Refused, "show", "лишний аргумент: \"false\""},
        {{"apply", "--file", "f", "feed.txt"},
         Outcome::Refused,
         "apply",
         "лишний аргумент: \"feed.txt\""},
        {{"restore", "--", "--file", "x"},
         Outcome::Refused,
         "restore",
         "лишний аргумент: \"--file\""},
        {{"show", "-"}, Outcome::Refused, "show", "лишний аргумент: \"-\""},
        {{"version"}, Outcome::Version, "", ""},
        {{"--version"}, Outcome::Version, "", ""},
        {{"-version"}, Outcome::Version, "", ""},
        {{"--version", "--id", "1"}, Outcome::Refused, "", "лишний аргумент: \"--id\""},
        {{"version", "show"}, Outcome::Refused, "", "лишний аргумент: \"show\""},
        {{"show", "--version"},
         Outcome::Refused,
         "show",
         "flag provided but not defined: -version"},
        {{"help", "version"}, Outcome::Refused, "", "неизвестная команда: \"version\""},
    };
    for (const auto& c : cases) {
        // The rows have no names, so a failure is identified by its arguments.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto line = readCommandLine(c.args);
        EXPECT_EQ(line.outcome, c.outcome);
        // A refusal keeps the subcommand if that was recognised before the fault: "show --email
        // a@b" still names show, while "list" leaves none.
        EXPECT_EQ(nameOf(line), c.subcommand);
        EXPECT_EQ(line.message, c.message);
    }
}

// A null subcommand selects the usage of the whole command, any other its own text.
TEST(RulecmdCommandLine, UsageListsTheSubcommandsAndEachOnesOptionsByName) {
    const std::string command = tarn::rulecmd::usageText(nullptr);
    EXPECT_TRUE(command.starts_with("Использование: tarn-rule КОМАНДА")) << command;
    // The line break and two blanks before each name, and the blank after it, tie the match to the
    // start of an entry in the list, so that a mention of the word inside a sentence does not
    // count.
    for (const auto* name : {"\n  show ", "\n  check ", "\n  apply ", "\n  restore "})
        EXPECT_NE(command.find(name), std::string::npos) << name;

    // A Help outcome still carries the subcommand, which is what lets the caller pick the right
    // usage text.
    const auto show = readCommandLine(std::vector<std::string>{"show", "-h"});
    // The whole text is compared, so adding, renaming or rewording an option of show means editing
    // this string. Options run alphabetically, from cacert to summary, and those that take a value
    // show its type after the name, while booleans show none.
    EXPECT_EQ(tarn::rulecmd::usageText(show.subcommand),
              "Использование: tarn-rule show --config ФАЙЛ --id N [--json | [--feed | --summary "
              "[--json]] [--desc ОПИСАНИЕ]]\n"
              "Показывает правило: группы отправителей и их адреса, а с --json само правило "
              "одной строкой JSON, резервную копию для restore; с --desc только группы этого "
              "описания, с --summary только число адресов в группах.\n"
              "\n"
              "  -cacert string\n"
              "    \tПуть до CA/self-signed сертификата для проверки\n"
              "  -config string\n"
              "    \tПуть до файла конфигурации (права 600, обязателен)\n"
              "  -desc string\n"
              "    \tТолько группы с этим описанием (\"d\"); с --feed: только их адреса\n"
              "  -feed\n"
              "    \tВывести адреса правила списком, по одному на строку (вход для apply и sync)\n"
              "  -id int\n"
              "    \tID правила (обязателен)\n"
              "  -insecure\n"
              "    \tНе проверять сертификат (только для отладки)\n"
              "  -json\n"
              "    \tВывести правило одной строкой JSON (резервная копия для restore)\n"
              "  -summary\n"
              "    \tТолько число адресов e-mail и IP в каждой группе и итог (с --json: одной "
              "строкой JSON)\n");
}

// Each row yields at most one message, even when several checks would fail. Restore with the
// config cleared lacks --file as well, yet the answer is about --config, so that check has to stay
// ahead of the other.
TEST(RulecmdOptionChecks, FirstFailingCheckInOrder) {
    // Holds just enough to pass the checks shared by the subcommands. The id is negative on
    // purpose: 0 counts as not given, while -1 is accepted.
    RuleOptions ready;
    ready.config = "c";
    ready.id = -1;
    // Changes a copy, so every row starts from the same ready options and no change leaks into the
    // next row.
    const auto with = [&](auto change) {
        RuleOptions options = ready;
        change(options);
        return options;
    };
    struct Case {
        Subcommand subcommand;
        RuleOptions options;
        // Empty when the options must pass. The Check row whose ip is a single blank is one of
        // these: the check asks whether an address was given, not whether it is well formed.
        std::optional<std::string> message;
    } cases[] = {
        {Subcommand::Show, RuleOptions{}, "--config обязателен"},
        {Subcommand::Show, with([](auto& o) { o.id = 0; }), "--id обязателен"},
        {Subcommand::Show, ready, std::nullopt},
        {Subcommand::Show, with([](auto& o) {
             o.cacert = "ca";
             o.insecure = true;
         }),
         "--cacert и --insecure взаимоисключающие"},
        {Subcommand::Check, ready, "нужно указать ровно один из --email / --ip"},
        {Subcommand::Check, with([](auto& o) {
             o.email = "a";
             o.ip = "b";
         }),
         "нужно указать ровно один из --email / --ip"},
        {Subcommand::Check, with([](auto& o) { o.ip = " "; }), std::nullopt},
        {Subcommand::Check, with([](auto& o) {
             o.ip = "1";
             o.cacert = "ca";
             o.insecure = true;
         }),
         "--cacert и --insecure взаимоисключающие"},
        {Subcommand::Apply, ready, "--action должен быть add или delete"},
        {Subcommand::Apply, with([](auto& o) { o.action = "Add"; }),
         "--action должен быть add или delete"},
        {Subcommand::Apply, with([](auto& o) { o.action = "delete"; }), std::nullopt},
        {Subcommand::Restore, ready, "--file обязателен"},
        {Subcommand::Restore, with([](auto& o) { o.file = "b.json"; }), std::nullopt},
        {Subcommand::Restore, with([](auto& o) { o.config.clear(); }), "--config обязателен"},
        {Subcommand::Show, with([](auto& o) { o.desc = "g"; }), std::nullopt},
        {Subcommand::Show, with([](auto& o) { o.feedForm = true, o.desc = "g"; }), std::nullopt},
        {Subcommand::Show, with([](auto& o) { o.feedForm = true, o.json = true; }),
         "--feed и --json взаимоисключающие"},
        // The backup is the whole rule; the summary's JSON form may name one description.
        {Subcommand::Show, with([](auto& o) { o.json = true, o.desc = "g"; }),
         "--desc и --json взаимоисключающие: show --json выводит всё правило, резервную копию "
         "для restore (группы одного описания: --summary --json)"},
        {Subcommand::Show, with([](auto& o) { o.summary = o.json = true, o.desc = "g"; }),
         std::nullopt},
        {Subcommand::Show, with([](auto& o) { o.summary = o.feedForm = true; }),
         "--feed и --summary взаимоисключающие"},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        // The index, counted from 0, is the only label a failing row has.
        SCOPED_TRACE(n);
        const auto run = tarn::rulecmd::checkRuleOptions(cases[n].subcommand, cases[n].options);
        // Turning success into an empty optional lets one comparison catch both mistakes: a
        // refusal where none is expected, and a pass where a message is.
        EXPECT_EQ(run ? std::nullopt : std::optional(run.error().message), cases[n].message);
    }
}

// One set of options goes through two subcommands. Apply passes although an ip is set, and Check
// passes although an action is set, so each looks only at what concerns it.
TEST(RuleOptionChecks, LeaveTheActionAndTheAddressTyped) {
    using tarn::rule::AddressKind, tarn::rule::EditAction, tarn::rulecmd::Subcommand;
    RuleOptions options;
    options.config = "c.ini";
    options.id = -4;
    options.action = "delete";
    // The leading blank is deliberate; it shows below that the text is not trimmed. The email
    // stays empty, since Check wants exactly one of the two.
    options.ip = " 10.0.0.1";
    const auto apply = tarn::rulecmd::checkRuleOptions(Subcommand::Apply, options);
    // Stops the test on a refusal, as the lines after it read the value inside the result.
    ASSERT_TRUE(apply) << apply.error().message;
    EXPECT_EQ(apply->action, EditAction::Delete);
    EXPECT_EQ(apply->target.configPath, "c.ini");
    EXPECT_EQ(apply->target.id, -4);
    const auto check = tarn::rulecmd::checkRuleOptions(Subcommand::Check, options);
    ASSERT_TRUE(check) << check.error().message;
    // The kind follows from which option was filled, and the text arrives as typed, blank
    // included, so whoever uses the address must expect unnormalised input.
    EXPECT_EQ(check->address, (tarn::rule::Address{AddressKind::Ip, " 10.0.0.1"}));
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "cli/options.h"
#include "common/option_values.h"

namespace {

using tarn::cli::Options;
using tarn::cli::parseOptions;
using Kind = tarn::cli::ParseOutcome::Kind;

// The other options keep their defaults, so a row built with this also states that no other option
// was read.
Options withId(int64_t id) {
    Options o;
    o.id = id;
    return o;
}

// A positional word, "-", "--" and an empty word each end the reading, and what follows is not
// even checked: {"x", "--undefined", "-h"} is a plain run with defaults, neither a refusal nor
// help.
TEST(ParseOptions, ReadsOptionsUntilTheFirstStopWord) {
    Options full;
    full.config = "/etc/tarn.ini";
    full.id = 42;
    full.email = "a@b.c";
    full.action = "add";
    full.desc = "spam";
    full.cacert = "ca.pem";

    // Expected by two rows: a bare --insecure means true, and a bare --insecure after
    // --insecure=false sets it back to true.
    Options insecure;
    insecure.insecure = true;

    // An option that needs a value takes the next word whatever it looks like: --ip --id stores
    // "--id" as the ip, and the "-h" after -cacert is a certificate name, not a request for help.
    Options dashValues;
    dashValues.desc = "-x";
    dashValues.ip = "--id";
    dashValues.cacert = "-h";

    Options lastWins;
    lastWins.action = "delete";
    lastWins.config = "b";

    // The word is split at its first "=" only, so --email=a=b=c gives "a=b=c". With "-ip=" the
    // value is present but empty, so the next word, --config, is still read as an option. Spaces
    // in a value are kept.
    Options equalsValues;
    equalsValues.email = "a=b=c";
    equalsValues.ip = "";
    equalsValues.config = " spaced ";

    struct Case {
        std::vector<std::string> args;
        Options expected;
    };
    const Case cases[] = {
        {{}, Options{}},
        {{"--config", "/etc/tarn.ini", "-id", "42", "--email=a@b.c", "-action=add", "--desc",
          "spam", "-cacert", "ca.pem"},
         full},
        {{"--desc", "-x", "--ip", "--id", "-cacert", "-h"}, dashValues},
        {{"--action", "add", "-config", "a", "--action=delete", "--config=b"}, lastWins},
        {{"--email=a=b=c", "-ip=", "--config", " spaced "}, equalsValues},
        {{"--id", "-3"}, withId(-3)},
        {{"-id=+7"}, withId(7)},
        // A bool option never takes the next word: "false" is a positional word and stops the
        // reading.
        {{"--insecure", "false", "--id", "5"}, insecure},
        {{"--insecure=false", "--insecure"}, insecure},
        {{"-insecure=0"}, Options{}},
        {{"--id", "5", "positional", "--config", "c"}, withId(5)},
        {{"positional", "--id", "5"}, Options{}},
        {{"--id", "5", "-", "--config", "c"}, withId(5)},
        {{"--id", "5", "--", "--config", "c"}, withId(5)},
        {{"--id", "5", "", "--config", "c"}, withId(5)},
        {{"x", "--undefined", "-h"}, Options{}},
        {{"--", "-h"}, Options{}},
        {{"--id", "1", "--id", "2"}, withId(2)},
    };
    for (const auto& c : cases) {
        const auto outcome = parseOptions(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Ends the whole test at the first row that does not run and prints the parser's message;
        // the checks after it let the loop go on.
        ASSERT_EQ(outcome.kind, Kind::Run) << outcome.message;
        EXPECT_EQ(outcome.options, c.expected);
        EXPECT_EQ(outcome.message, "");
    }
}

// Words are read from left to right and the first decisive one wins: in {"--id", "5", "-h",
// "--undefined", "---"} the help word comes before both bad words. The reverse order, {"--foo",
// "-h"}, is a refusal in the next test. Whatever follows "=" in a help word makes no difference.
TEST(ParseOptions, HelpWithEitherDashCountBeforeAnyRefusal) {
    const std::vector<std::vector<std::string>> cases = {
        {"-h"},
        {"--h"},
        {"-help"},
        {"--help"},
        {"-h=x"},
        {"--help=1"},
        {"--help="},
        {"--id", "5", "-h", "--undefined", "---"},
        {"--config", "c", "--help", "--id=bad"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(parseOptions(args).kind, Kind::Help) << ::testing::PrintToString(args);
    }
}

TEST(ParseOptions, RefusalsCarryTheExactMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // A syntax refusal quotes the word as typed, while the others name the option with one dash,
    // so --foo is reported as -foo. Names must match in full and in letter case, which makes --ID
    // and --conf undefined. Quoted values are escaped: a tab appears as \t and the byte 0xff as
    // \xff. An earlier good value does not excuse a later bad one, as in --id 1 --id x.
    const Case cases[] = {
        {{"---x"}, "bad flag syntax: ---x"},
        {{"---"}, "bad flag syntax: ---"},
        {{"-=x"}, "bad flag syntax: -=x"},
        {{"--=x"}, "bad flag syntax: --=x"},
        {{"-="}, "bad flag syntax: -="},
        {{"--foo"}, "flag provided but not defined: -foo"},
        {{"-foo=bar"}, "flag provided but not defined: -foo"},
        {{"--ID", "1"}, "flag provided but not defined: -ID"},
        {{"--Help"}, "flag provided but not defined: -Help"},
        {{"--conf", "x"}, "flag provided but not defined: -conf"},
        {{"--h x"}, "flag provided but not defined: -h x"},
        {{"--foo", "-h"}, "flag provided but not defined: -foo"},
        {{"--config"}, "flag needs an argument: -config"},
        {{"--id", "5", "-id"}, "flag needs an argument: -id"},
        {{"-desc"}, "flag needs an argument: -desc"},
        {{"--insecure=yes"}, "invalid boolean value \"yes\" for -insecure: parse error"},
        {{"-insecure="}, "invalid boolean value \"\" for -insecure: parse error"},
        {{"--insecure=TrUe"}, "invalid boolean value \"TrUe\" for -insecure: parse error"},
        {{"--insecure=\t1"}, "invalid boolean value \"\\t1\" for -insecure: parse error"},
        {{"--id=08"}, "invalid value \"08\" for flag -id: parse error"},
        {{"-id", "abc"}, "invalid value \"abc\" for flag -id: parse error"},
        {{"--id="}, "invalid value \"\" for flag -id: parse error"},
        {{"--id", "\xff\""}, "invalid value \"\\xff\\\"\" for flag -id: parse error"},
        {{"--id", "9223372036854775808"},
         "invalid value \"9223372036854775808\" for flag -id: value out of range"},
        {{"--id=-9223372036854775809"},
         "invalid value \"-9223372036854775809\" for flag -id: value out of range"},
        {{"--id", "1", "--id", "x"}, "invalid value \"x\" for flag -id: parse error"},
    };
    for (const auto& c : cases) {
        const auto outcome = parseOptions(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(outcome.kind, Kind::Refused);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST(ParseIntValue, AcceptsSignsBasePrefixesAndUnderscores) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The negative side reaches one further than the positive: -0x8000000000000000 is accepted
    // here, while the same digits without the minus are a range error in the next test.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        std::string text;
        int64_t value;
    };
    // A leading zero without a letter selects octal, so "010" is 8 and "0o17" is 1*8+7 = 15. An
    // underscore may stand between digits or right after the base prefix, and the octal zero
    // counts as a digit, so "0_7" is 7. Leading zeros add nothing to the size, so the long row of
    // zeros ending in 1 does not overflow.
    const Case cases[] = {
        {"1", 1},
        {"-3", -3},
        {"+7", 7},
        {"0", 0},
        {"00", 0},
        {"-0", 0},
        {"010", 8},
        {"-010", -8},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0xABCdef", 0xabcdef},
        {"0o17", 15},
        {"0O17", 15},
        {"0b101", 5},
        {"0B101", 5},
        {"1_000", 1000},
        {"1_2_3", 123},
        {"0x_1f", 31},
        {"0b_1_0", 2},
        {"0_7", 7},
        {"-0x10", -16},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"0x7fffffffffffffff", kMax},
        {"-0x8000000000000000", kMin},
        {"0777777777777777777777", kMax},
        {"000000000000000000000000000000000000000001", 1},
    };
    for (const auto& c : cases) {
        const auto parsed = tarn::parseIntValue(c.text);
        // Has to hold before *parsed is read below.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.value) << c.text;
    }
}

TEST(ParseIntValue, RefusesMalformedAndOutOfRangeText) {
    using tarn::IntValueError;
    struct Case {
        std::string text;
        IntValueError error;
    };
    // Underscores may not come first, last or twice in a row, nor split the prefix as in "0_x1".
    // "08" fails because the zero selects octal, which has no digit 8. "-0xffffffffffffffff" would
    // fit 64 unsigned bits but lies below the signed minimum, so it counts as out of range, not as
    // malformed.
    const Case cases[] = {
        {"", IntValueError::Syntax},
        {"+", IntValueError::Syntax},
        {"-", IntValueError::Syntax},
        {"08", IntValueError::Syntax},
        {"09", IntValueError::Syntax},
        {"0x", IntValueError::Syntax},
        {"0b", IntValueError::Syntax},
        {"0o", IntValueError::Syntax},
        {"0x_", IntValueError::Syntax},
        {"_1", IntValueError::Syntax},
        {"1_", IntValueError::Syntax},
        {"1__0", IntValueError::Syntax},
        {"0x1f_", IntValueError::Syntax},
        {"0__7", IntValueError::Syntax},
        {"0_x1", IntValueError::Syntax},
        {"1a", IntValueError::Syntax},
        {"0b2", IntValueError::Syntax},
        {"0o8", IntValueError::Syntax},
        {"0xg", IntValueError::Syntax},
        {" 1", IntValueError::Syntax},
        {"1 ", IntValueError::Syntax},
        {"+-1", IntValueError::Syntax},
        {"--1", IntValueError::Syntax},
        {"1.0", IntValueError::Syntax},
        {"1e3", IntValueError::Syntax},
        {"0x1p4", IntValueError::Syntax},
        {"\xd9\xa1", IntValueError::Syntax},  // ARABIC-INDIC DIGIT ONE
        {"9223372036854775808", IntValueError::Range},
        {"-9223372036854775809", IntValueError::Range},
        {"18446744073709551616", IntValueError::Range},
        {"0x8000000000000000", IntValueError::Range},
        {"-0xffffffffffffffff", IntValueError::Range},
        {"0b1" + std::string(64, '0'), IntValueError::Range},
        // Digits are read in order: the overflow is met before the stray letter.
        {"99999999999999999999x", IntValueError::Range},
    };
    for (const auto& c : cases) {
        const auto parsed = tarn::parseIntValue(c.text);
        // The message is put together only when the assertion fails, which is when a value exists,
        // so *parsed is not read from a refused result.
        ASSERT_FALSE(parsed.has_value()) << c.text << " read as " << *parsed;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

TEST(ParseBoolValue, AcceptsExactlyTwelveSpellings) {
    for (const char* word : {"1", "t", "T", "TRUE", "true", "True"}) {
        EXPECT_EQ(tarn::parseBoolValue(word), true) << word;
    }
    for (const char* word : {"0", "f", "F", "FALSE", "false", "False"}) {
        // A refused word gives an empty result, which equals neither true nor false, so a refusal
        // cannot pass for false here.
        EXPECT_EQ(tarn::parseBoolValue(word), false) << word;
    }
    // Near misses: mixed letter case, a space on either side, and numbers that are not exactly "0"
    // or "1".
    for (const char* word : {"", "yes", "no", "on", "TrUe", "fALSE", " true", "true ", "2", "01"}) {
        EXPECT_EQ(tarn::parseBoolValue(word), std::nullopt) << word;
    }
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "json/json.h"

namespace {

using tarn::json::read;
using tarn::json::Value;
using tarn::json::write;

using tarn::json::Kind;

// What a number literal reads as and how it is written back.
TEST(JsonNumber, LiteralsKeepTheirKindAndWriteBack) {
    struct Case {
        std::string in;
        Kind kind;
        std::string out;
    };
    const Case cases[] = {
        {"0", Kind::Integer, "0"},
        {"-1", Kind::Integer, "-1"},
        {"42", Kind::Integer, "42"},
        // Integers beyond 2^53 (identifiers, serials) stay exact.
        {"9007199254740993", Kind::Integer, "9007199254740993"},
        {"-9007199254740993", Kind::Integer, "-9007199254740993"},
        {"9223372036854775807", Kind::Integer, "9223372036854775807"},
        {"-9223372036854775808", Kind::Integer, "-9223372036854775808"},
        {"9223372036854775808", Kind::Unsigned, "9223372036854775808"},
        {"18446744073709551615", Kind::Unsigned, "18446744073709551615"},
        // Beyond the 64-bit integers a literal is a double: below 2^64 written with all its
        // digits, from 2^64 on with its shortest digits padded with zeros.
        {"18446744073709551616", Kind::Double, "18446744073709552000"},
        {"-9223372036854775809", Kind::Double, "-9223372036854775808"},
        {"123456789012345678901", Kind::Double, "123456789012345680000"},
        {"1234567890123456789012", Kind::Double, "1.2345678901234568e+21"},
        // Every literal with a fraction or exponent is a double.
        {"-0", Kind::Double, "-0"},
        {"-0.0", Kind::Double, "-0"},
        {"0.0", Kind::Double, "0"},
        {"5.0", Kind::Double, "5"},
        {"1.0", Kind::Double, "1"},
        {"1e2", Kind::Double, "100"},
        {"1E3", Kind::Double, "1000"},
        {"1e+2", Kind::Double, "100"},
        {"2.5e-1", Kind::Double, "0.25"},
        {"0.1", Kind::Double, "0.1"},
        {"-12.75", Kind::Double, "-12.75"},
        {"0.0000001", Kind::Double, "1e-7"},
        {"0.000001", Kind::Double, "0.000001"},
        {"0.00000123", Kind::Double, "0.00000123"},
        {"0.00000099", Kind::Double, "9.9e-7"},
        {"1e20", Kind::Double, "100000000000000000000"},
        {"1e21", Kind::Double, "1e+21"},
        {"-1e21", Kind::Double, "-1e+21"},
        {"999999999999999999999.0", Kind::Double, "1e+21"},
        {"1.5e300", Kind::Double, "1.5e+300"},
        {"1e-100", Kind::Double, "1e-100"},
        {"0.30000000000000004", Kind::Double, "0.30000000000000004"},
        {"1.7976931348623157e308", Kind::Double, "1.7976931348623157e+308"},
        {"5e-324", Kind::Double, "5e-324"},
        {"2.5e-324", Kind::Double, "5e-324"},
        // Underflow is not an error: the value becomes zero with its sign.
        {"1e-400", Kind::Double, "0"},
        {"-1e-400", Kind::Double, "-0"},
        {"0e999999999", Kind::Double, "0"},
        {"100e-99999999999999999999", Kind::Double, "0"},
    };
    for (const auto& c : cases) {
        auto value = read(c.in);
        ASSERT_TRUE(value.has_value()) << c.in << ": " << value.error().message;
        EXPECT_EQ(value->root().kind(), c.kind) << c.in;
        EXPECT_EQ(write(value->root()), c.out) << c.in;
    }
}

TEST(JsonNumber, MinusZeroKeepsItsSign) {
    auto value = read("-0");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::signbit(value->root().asReal()));
}

TEST(JsonNumber, IntegersWrittenExactly) {
    struct Case {
        Value value;
        std::string out;
    };
    const Case cases[] = {
        {Value::integer(-3), "-3"},
        {Value::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Value::integer(1234567), "1234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(write(c.value), c.out);
}

TEST(JsonNumber, DoublesWrittenShortest) {
    struct Case {
        double value;
        std::string out;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {5.0, "5"},
        {1e-6, "0.000001"},
        {-1e-6, "-0.000001"},
        {std::nextafter(1e-6, 0.0), "9.999999999999997e-7"},
        {1e-7, "1e-7"},
        {1e21, "1e+21"},
        // Whole numbers are written exactly, so that they read back as the same value even
        // when they fit a 64-bit integer.
        {std::nextafter(1e21, 0.0), "999999999999999900000"},
        {1e20, "100000000000000000000"},
        {std::pow(2.0, 60), "1152921504606846976"},
        {1.0 / 3, "0.3333333333333333"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {1e100, "1e+100"},
        {1.25e-10, "1.25e-10"},
        // JSON has no text for these; the reader never makes them.
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(write(Value::real(c.value)), c.out) << c.value;
}

// Every double written reads back as the same number.
TEST(JsonNumber, WrittenDoublesReadBackExactly) {
    const double samples[] = {0.1,    1e-7,    1e21, 123456789012345678901.0, 1e300, 5e-324,
                              2.5e-8, 4.35e22, 1e-6, 9007199254740993.0,      0.3,   -7e-7};
    for (double sample : samples) {
        std::string text = write(Value::real(sample));
        auto back = read(text);
        ASSERT_TRUE(back.has_value()) << text;
        // A whole double may read back as an integer: the number must be the same.
        const auto& number = back->root();
        const double read = number.kind() == Kind::Double    ? number.asReal()
                            : number.kind() == Kind::Integer ? double(number.asInteger())
                                                             : double(number.asUnsigned());
        EXPECT_EQ(read, sample) << text;
    }
}

}  // namespace

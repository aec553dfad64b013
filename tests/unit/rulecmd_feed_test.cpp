// SPDX-License-Identifier: Apache-2.0
// The feed of `apply`: what counts as an address, what is skipped, and how bad lines are named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rulecmd/feed.h"

namespace {

using tarn::rule::Address;
using tarn::rule::AddressKind;

// Feeds text to readFeed() and checks the addresses, the repeat count and the exact wording of
// refusals. Reading goes line by line: blanks around the text are trimmed, empty lines and
// comments are passed over, and what remains must be an address. By default one bad line refuses
// the whole feed with a message that lists the bad lines; with SkipInvalid the good addresses are
// returned and the bad lines are recorded beside them. Line length, line count, total size and the
// number of bad lines named are each bounded, and tests work at those limits.
TEST(RulecmdFeed, MixedFeedReadsInOrderOnce) {
    const std::string text =
        "# spam wave\r\n"
        "  a@example.com\t\r\n"
        "\n"
        "   \t\n"
        "10.0.0.1\n"
        "  # indented comment\n"
        "2001:db8::/32\r\n"
        "10.0.0.0/8\n"
        "a@example.com\n"
        "A@example.com\n"
        "::1";
    const auto feed = tarn::rulecmd::readFeed(text);
    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_EQ(feed->addresses, (std::vector<Address>{
                                   {AddressKind::Email, "a@example.com"},
                                   {AddressKind::Ip, "10.0.0.1"},
                                   {AddressKind::Ip, "2001:db8::/32"},
                                   {AddressKind::Ip, "10.0.0.0/8"},
                                   {AddressKind::Email, "A@example.com"},
                                   {AddressKind::Ip, "::1"},
                               }));
    EXPECT_EQ(feed->repeats, 1u);
}

// More addresses than the smallest table of repeats has slots, half of them repeated once or
// more, later, among the others.
TEST(RulecmdFeed, RepeatsAreFoundAmongManyAddresses) {
    // Gives a different address for each n below 6000, alternating kinds: 4 becomes u4@x and 257
    // becomes 10.0.1.1.
    const auto address = [](size_t n) {
        return n % 2 ? Address{AddressKind::Ip,
                               "10.0." + std::to_string(n / 256) + "." + std::to_string(n % 256)}
                     : Address{AddressKind::Email, "u" + std::to_string(n) + "@x"};
    };
    std::string text;
    std::vector<Address> expected;
    for (size_t n = 0; n < 6000; ++n) {
        expected.push_back(address(n));
        text += address(n).text + "\n";
        if (n % 2 == 0) text += address(n / 2).text + "\n";
    }
    const auto feed = tarn::rulecmd::readFeed(text);
    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_EQ(feed->addresses, expected);
    EXPECT_EQ(feed->repeats, 3000u);
}

TEST(RulecmdFeed, ByteOrderMarkOnlyAtTheStartIsDropped) {
    // The literal is split after the mark because a hex escape takes in as many hex digits as
    // follow, and the a of the address would be read as one of them.
    const auto feed = tarn::rulecmd::readFeed(
        "\xef\xbb\xbf"
        "a@x\n");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->addresses, (std::vector<Address>{{AddressKind::Email, "a@x"}}));
    // Here the mark opens the second line. It is then part of the address, so the line is refused,
    // and the message shows the mark as an escape because it would otherwise be invisible.
    const auto second = tarn::rulecmd::readFeed(
        "a@x\n\xef\xbb\xbf"
        "b@x\n");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message,
              "в списке адресов неверные строки (1):\n"
              "строка 2: невидимый символ внутри адреса: \"\\ufeffb@x\"");
}

TEST(RulecmdFeed, NothingButCommentsIsAnEmptyFeed) {
    for (const char* text : {"", "\n\n", "# only\r\n  #x\n", "\t \r\n"}) {
        const auto feed = tarn::rulecmd::readFeed(text);
        // A feed without addresses reads successfully, so a caller cannot rely on an error to
        // notice it.
        ASSERT_TRUE(feed) << text;
        EXPECT_TRUE(feed->addresses.empty()) << text;
    }
}

TEST(RulecmdFeed, EveryInvalidLineIsNamedWithItsNumber) {
    const std::string text =
        "ok@x\n"
        "spam.example.com\n"
        "10.0.0.0/33\n"
        "1.2.3.04\n"
        "a@b c@d\n"
        "bad\x01@x\n"
        "\xff@x\n"
        "c1\xc2\x85@x\n"
        "nb\xc2\xa0sp@x\n"
        "fe80::1%eth0\n"
        "5.6.7.8\n"
        "evil\xe2\x80\xaegro.elpmaxe@x\n"
        "10.0.0.\xe2\x81\xa6"
        "1\n";
    const auto feed = tarn::rulecmd::readFeed(text);
    ASSERT_FALSE(feed);
    // Control and direction characters are written as escapes, so quoting a bad line cannot
    // disturb or reorder the output. A byte that is not UTF-8 is shown as a hex escape, while the
    // no-break space is printed as it is.
    EXPECT_EQ(feed.error().message,
              "в списке адресов неверные строки (11):\n"
              "строка 2: не адрес e-mail и не IP-адрес: \"spam.example.com\"\n"
              "строка 3: неверная длина префикса: \"10.0.0.0/33\"\n"
              "строка 4: не адрес e-mail и не IP-адрес: \"1.2.3.04\"\n"
              "строка 5: пробел внутри адреса: \"a@b c@d\"\n"
              "строка 6: управляющий символ внутри адреса: \"bad\\x01@x\"\n"
              "строка 7: не UTF-8: \"\\xff@x\"\n"
              "строка 8: управляющий символ внутри адреса: \"c1\\u0085@x\"\n"
              "строка 9: невидимый символ внутри адреса: \"nb\xc2\xa0sp@x\"\n"
              "строка 10: не адрес e-mail и не IP-адрес: \"fe80::1%eth0\"\n"
              "строка 12: символ смены направления текста внутри адреса: "
              "\"evil\\u202egro.elpmaxe@x\"\n"
              "строка 13: символ смены направления текста внутри адреса: \"10.0.0.\\u20661\"");
    // Marks the message as several lines of text.
    EXPECT_TRUE(feed.error().multiLine);
}

TEST(RulecmdFeed, LongLineIsInvalidAndShownCut) {
    // With the added @x the line is three bytes over the bound. The message quotes only its first
    // 80 bytes, followed by an ellipsis outside the quotes.
    const std::string longLine(tarn::rulecmd::kMaxFeedLineBytes + 1, 'a');
    const auto feed = tarn::rulecmd::readFeed("a@b\n" + longLine + "@x\n");
    ASSERT_FALSE(feed);
    EXPECT_EQ(feed.error().message,
              "в списке адресов неверные строки (1):\nстрока 2: строка длиннее 1024 байт: \"" +
                  std::string(80, 'a') + "\"…");
    // A line at the bound is read, and refused for its shape, not for its length.
    const std::string atLimit(tarn::rulecmd::kMaxFeedLineBytes - 2, 'a');
    const auto shaped = tarn::rulecmd::readFeed(atLimit + "@x");
    ASSERT_FALSE(shaped);
    EXPECT_EQ(
        shaped.error().message,
        "в списке адресов неверные строки (1):\nстрока 1: локальная часть длиннее 64 байт: \"" +
            std::string(80, 'a') + "\"…");
}

TEST(RulecmdFeed, CutNeverSplitsACharacter) {
    // The two-byte character occupies bytes 80 and 81, so a cut at 80 bytes would leave half of
    // it. The quote must therefore stop after the 79 letters.
    std::string line(79, 'a');
    line.append("\xd0\xb6").append(2000, 'b');
    const auto feed = tarn::rulecmd::readFeed(line);
    ASSERT_FALSE(feed);
    EXPECT_NE(feed.error().message.find("\"" + std::string(79, 'a') + "\"…"), std::string::npos)
        << feed.error().message;
}

TEST(RulecmdFeed, ManyInvalidLinesAreCountedBeyondTheNamedOnes) {
    std::string text;
    const size_t bad = tarn::rulecmd::kMaxNamedInvalidLines + 5;
    for (size_t n = 0; n < bad; ++n) text += "x\n";
    const auto feed = tarn::rulecmd::readFeed(text);
    ASSERT_FALSE(feed);
    const auto& message = feed.error().message;
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message.
    EXPECT_EQ(message.rfind("в списке адресов неверные строки (1005):\n", 0), 0u);
    EXPECT_NE(message.find("строка 1000: "), std::string::npos);
    EXPECT_EQ(message.find("строка 1001: "), std::string::npos);
    EXPECT_TRUE(message.ends_with("\nи ещё неверных строк: 5"))
        << message.substr(message.size() - 80);
}

TEST(RulecmdFeed, SkippingLeavesInvalidLinesOutAndNamesThem) {
    const std::string longLine(tarn::rulecmd::kMaxFeedLineBytes + 100, 'a');
    const std::string text =
        "ok@x.example\n"
        "@\n"
        "  <x@y.example>  \r\n"
        "10.0.0.1\n" +
        longLine +
        "\n"
        "ok@x.example\n"
        "x@y.example;\n";
    const auto feed = tarn::rulecmd::readFeed(text, tarn::rulecmd::FeedReading::SkipInvalid);
    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_EQ(feed->addresses, (std::vector<Address>{{AddressKind::Email, "ok@x.example"},
                                                     {AddressKind::Ip, "10.0.0.1"}}));
    EXPECT_EQ(feed->repeats, 1u);
    ASSERT_EQ(feed->invalidCount, 4u);
    ASSERT_EQ(feed->invalid.size(), 4u);
    EXPECT_EQ(feed->invalid[0].line, 2u);
    EXPECT_EQ(feed->invalid[0].text, "@");
    EXPECT_EQ(feed->invalid[0].reason, "нет локальной части");
    // The recorded text is already trimmed: the spaces and the carriage return around it are gone.
    EXPECT_EQ(feed->invalid[1].text, "<x@y.example>");
    EXPECT_EQ(feed->invalid[2].line, 5u);
    // The line is 100 bytes too long, and only as much as the bound allows is kept.
    EXPECT_EQ(feed->invalid[2].text, std::string(tarn::rulecmd::kMaxFeedLineBytes, 'a'));
    EXPECT_EQ(tarn::rulecmd::invalidLineText(feed->invalid[1]),
              "строка 3: угловые скобки в адресе: \"<x@y.example>\"");
    EXPECT_EQ(tarn::rulecmd::invalidLineText(feed->invalid[3]),
              "строка 7: недопустимый символ ';' в домене: \"x@y.example;\"");

    // Without skipping, the same feed is refused whole, each line named in the same words.
    const auto refused = tarn::rulecmd::readFeed(text);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find(tarn::rulecmd::invalidLineText(feed->invalid[3])),
              std::string::npos);
}

TEST(RulecmdFeed, SkippingNamesABoundedNumberAndCountsAll) {
    std::string text = "a@b.example\n";
    // Seven more than are kept. invalidCount reports all of them, while the list of invalid lines
    // stops at its limit, so its size must not be taken as the total.
    const size_t bad = tarn::rulecmd::kMaxNamedInvalidLines + 7;
    for (size_t n = 0; n < bad; ++n) text += "x\n";
    const auto feed = tarn::rulecmd::readFeed(text, tarn::rulecmd::FeedReading::SkipInvalid);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->addresses.size(), 1u);
    EXPECT_EQ(feed->invalidCount, bad);
    ASSERT_EQ(feed->invalid.size(), tarn::rulecmd::kMaxNamedInvalidLines);
    EXPECT_EQ(feed->invalid.back().line, tarn::rulecmd::kMaxNamedInvalidLines + 1);
}

TEST(RulecmdFeed, BoundsOfTheWholeFeed) {
    // A line break ends a line and does not open another, so this text has exactly the permitted
    // number of lines. The address appended below starts one more and tips it over.
    std::string lines(tarn::rulecmd::kMaxFeedLines, '\n');
    EXPECT_TRUE(tarn::rulecmd::readFeed(lines));
    lines += "a@b";
    const auto tooManyLines = tarn::rulecmd::readFeed(lines);
    ASSERT_FALSE(tooManyLines);
    EXPECT_EQ(tooManyLines.error().message, "в списке адресов больше 1000000 строк");

    // A single comment line, which would otherwise be passed over, so only the total size can be
    // the reason for refusal.
    const std::string huge(tarn::rulecmd::kMaxFeedBytes + 1, '#');
    const auto tooLarge = tarn::rulecmd::readFeed(huge);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().message, "список адресов больше 64 МиБ");
}

}  // namespace

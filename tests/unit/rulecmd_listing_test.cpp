// SPDX-License-Identifier: Apache-2.0
// The listing of `show`: whole listings of small rules, so the layout of the columns shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "json/json.h"
#include "rulecmd/rule_listing.h"

namespace {

std::string listing(const std::string& ruleText) {
    auto rule = tarn::json::read(ruleText);
    if (!rule) {
        ADD_FAILURE() << ruleText;
        return "";
    }
    std::ostringstream out;
    tarn::rulecmd::writeRuleListing(out, 42, rule->root());
    return out.str();
}

TEST(RulecmdListing, V3GroupsWithTheirAddresses) {
    std::string senders = R"({"d":"Спам","m":["a@x","b\u0007@x"],"i":["10.0.0.0/8"]},)"
                          R"({"i":null,"note":1},7,{"d":5,"m":[3]},)";
    for (int n = 0; n < 6; ++n) senders += R"({"d":"g","i":[]},)";
    senders += R"({"d":"g"},)";
    senders += R"({"d":"last","m":"a@x"})";
    EXPECT_EQ(listing(R"({"name":"Блок","belongingCriteria":{"sender":[)" + senders + "]}}"),
              "правило 42, формат v3, имя Блок\n"
              " 1  группа, описание Спам\n"
              "      e-mail  a@x\n"
              "      e-mail  \"b\\a@x\"\n"
              "      IP      10.0.0.0/8\n"
              " 2  группа, без описания\n"
              "      IP      [не список] null\n"
              " 3  прочее  7\n"
              " 4  группа, описание [не строка] 5\n"
              "      e-mail  [не строка] 3\n"
              " 5  группа, описание g\n"
              " 6  группа, описание g\n"
              " 7  группа, описание g\n"
              " 8  группа, описание g\n"
              " 9  группа, описание g\n"
              "10  группа, описание g\n"
              "11  прочее  {\"d\":\"g\"}\n"
              "12  группа, описание last\n"
              "      e-mail  [не список] \"a@x\"\n"
              "итого: групп 10, адресов e-mail 2, IP-адресов 1, прочих элементов 2\n");
}

TEST(RulecmdListing, LegacyEntriesInATypeColumn) {
    EXPECT_EQ(listing(R"({"name":7,"belongingCriteria":{"recipient":[{"type":"CIDR"}],"sender":[
                  {"type":"EMailMask","value":"a@x"},{"type":"CIDR","value":"1.1.1.1"},
                  {"type":"Домен","value":"x.ru"},{"value":"b@x"},"str",
                  {"type":"EMailMask","value":["long",{"nested":[1,2,3]},"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"]}]}})"),
              "правило 42, формат legacy\n"
              "1  EMailMask   a@x\n"
              "2  CIDR        1.1.1.1\n"
              "3  Домен       x.ru\n"
              "4  (без типа)  b@x\n"
              "5  прочее      \"str\"\n"
              "6  EMailMask   [не строка] "
              "[\"long\",{\"nested\":[1,2,3]},\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…\n"
              "итого: записей 5, (без типа) 1, CIDR 1, EMailMask 2, Домен 1, прочих элементов 1\n");
}

TEST(RulecmdListing, RuleWithoutSenderList) {
    EXPECT_EQ(listing(R"({"belongingCriteria":{"sender":{"m":["a@x"]}}})"),
              "правило 42, формат v3\nсписка отправителей нет\n");
    EXPECT_EQ(listing("[1]"), "правило 42, формат v3\nсписка отправителей нет\n");
    EXPECT_EQ(listing(R"({"belongingCriteria":{"sender":[]}})"),
              "правило 42, формат v3\nитого: групп 0, адресов e-mail 0, IP-адресов 0\n");
}

}  // namespace

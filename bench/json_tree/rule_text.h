// SPDX-License-Identifier: Apache-2.0
#pragma once

// The two get-rule answers that the candidates read: a v3 rule of 100,000 sender groups of 10
// addresses and a legacy rule of 250,000 entries. Members come in the gateway's order, not in
// byte order, and the rule repeats one member, so that every candidate has to sort and keep the
// later value for its text to match the others'.
// Short addresses (base 36 numbers at "x.ru") put the rule's size in its structure, as the
// whole-run benchmark's rules do (a 13 MB v3 answer); they fit in a std::string without a block
// of their own. Long ones ("123456-sender@spam.example", a 29 MB v3 answer) do not, and show
// what real addresses cost a tree that keeps each string in a block.

#include <string>

namespace bench {

inline constexpr int kV3Groups = 100000;
inline constexpr int kV3GroupSize = 10;
inline constexpr int kLegacyEntries = 250000;

inline std::string base36(int n) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
        n /= 36;
    } while (n > 0);
    return text;
}

struct AddressShape {
    bool longAddresses = false;

    std::string address(int n) const {
        return longAddresses ? std::to_string(n) + "-sender@spam.example" : base36(n) + "@x.ru";
    }
    std::string groupName(int g) const {
        return longAddresses ? "group " + std::to_string(g) : "g" + base36(g);
    }
};

inline std::string answerAround(const std::string& senders, const std::string& recipients) {
    return R"({"success":true,"data":{"rule":{"id":1,"name":"Чёрный список","enabled":true,)"
           R"("action":"reject","priority":5,"belongingCriteria":{"sender":[)" +
           senders + R"(],"recipient":[)" + recipients + R"(]},"priority":10},"editable":true}})";
}

inline std::string v3Answer(const AddressShape& shape) {
    std::string senders;
    for (int group = 0; group < kV3Groups; ++group) {
        if (group > 0) senders += ',';
        senders += R"({"d":")" + shape.groupName(group) + R"(","m":[)";
        for (int i = 0; i < kV3GroupSize; ++i) {
            if (i > 0) senders += ',';
            senders += '"' + shape.address(group * kV3GroupSize + i) + '"';
        }
        senders += "]}";
    }
    return answerAround(senders, R"({"d":"Все","m":["*@corp.example"]})");
}

inline std::string legacyAnswer(const AddressShape& shape) {
    std::string senders;
    for (int n = 0; n < kLegacyEntries; ++n) {
        if (n > 0) senders += ',';
        senders += R"({"type":"EMailMask","value":")" + shape.address(n) + R"("})";
    }
    return answerAround(senders, R"({"type":"EMailMask","value":"*@corp.example"})");
}

}  // namespace bench

// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rulecmd/decision_book.h"

namespace {

using tarn::Result;
using tarn::crowdsec::Decision;
using tarn::crowdsec::StreamAnswer;
using tarn::rule::AddressKind;
using tarn::rulecmd::DecisionBook;

// Checks how a DecisionBook turns CrowdSec decisions into a list of banned addresses and keeps
// that list current. A test fills the book with startWith(), may then report ended decisions
// through apply(), and compares the change counts, the feed and the number of ids held. apply()
// also takes a Local API, because the report that one ban has ended does not tell whether another
// ban still holds the same value. The scripted API below answers that question from its own list
// and records what it was asked, so tests can check the questions as well as the result.
Decision ban(int64_t id, std::string value, std::string scope = "Ip") {
    return {id, std::move(scope), "ban", std::move(value)};
}

// A Local API whose active decisions the test sets; it answers questions about one value from
// them and counts them. A stream answer is given to the book directly.
class ScriptedLocalApi : public tarn::crowdsec::LocalApi {
  public:
    std::vector<Decision> active;
    // Scope and value of each question, in the order asked. Tests compare it to prove both that a
    // question was put and that none was put needlessly.
    std::vector<std::pair<std::string, std::string>> asked;
    bool failing = false;

    // Returns an error, so code under test that fetched a stream by itself would not get a usable
    // answer here.
    Result<StreamAnswer> stream(bool) override { return tarn::makeError("not used"); }
    Result<std::vector<Decision>> decisionsOn(std::string_view scope,
                                              std::string_view value) override {
        // Recorded before the failure check, so a question that ends in an error is counted too.
        asked.emplace_back(scope, value);
        if (failing) return tarn::makeError("Local API: connection refused");
        std::vector<Decision> found;
        // Matches on the value alone and ignores scope and type. The book is therefore handed
        // decisions that do not belong to the question and has to sort them out itself, which
        // TheAnswerForAValueCountsOnlyItsOwnBans depends on.
        for (const auto& decision : active)
            if (decision.value == value) found.push_back(decision);
        return found;
    }
};

// Keeps the order of feed(), so the comparisons in the tests check the order of the addresses as
// well as their presence.
std::vector<std::string> texts(const DecisionBook& book) {
    std::vector<std::string> out;
    for (const auto& address : book.feed()) out.push_back(address.text);
    return out;
}

TEST(DecisionBook, StartupTakesTheBansOfTheAddressScopesAndSkipsWhatTheFeedRefuses) {
    DecisionBook book;
    // Of the twelve added decisions, 1, 2, 3, 4 and 10 are kept. The captcha (5) and the username
    // scope (6) are left out without a report, while 7, 8, 9, 12 and 13 are bans of address scopes
    // whose text cannot stand in the feed, so they are reported as skipped. Decision 4 shows that
    // the case of the scope does not matter, and 8 that an e-mail address under the Ip scope is
    // refused rather than taken as an e-mail.
    const StreamAnswer answer{
        {ban(1, "192.0.2.1"), ban(2, "198.51.100.0/24", "Range"), ban(3, "a@x.example", "email"),
         ban(4, "b@x.example", "EMAIL"), Decision{5, "Ip", "captcha", "192.0.2.5"},
         ban(6, "alice", "username"), ban(7, "bad value", "email"), ban(8, "a@x.example", "Ip"),
         ban(9, "192.0.2.0/33", "Range"), ban(10, "192.0.2.1"),
         ban(12, std::string(1100, 'a') + "@x.example", "email"), ban(13, " 192.0.2.3", "Ip")},
        {ban(11, "203.0.113.9")}};
    auto change = book.startWith(answer);
    ASSERT_TRUE(change) << change.error().message;
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.1", "198.51.100.0/24", "a@x.example",
                                                     "b@x.example"}));
    EXPECT_EQ(book.decisions(), 5u);  // two on 192.0.2.1
    EXPECT_EQ(change->added, 4u);
    std::vector<std::pair<int64_t, std::string>> skipped;
    // Reduced to id and reason so that one comparison covers which decisions were skipped, why,
    // and in what order.
    for (const auto& s : change->skipped) skipped.emplace_back(s.decision.id, s.reason);
    EXPECT_EQ(skipped,
              (std::vector<std::pair<int64_t, std::string>>{{7, "пробел внутри адреса"},
                                                            {8, "в списке был бы адресом e-mail"},
                                                            {9, "неверная длина префикса"},
                                                            {12, "не записать строкой списка"},
                                                            {13, "не записать строкой списка"}}));
    const auto feed = book.feed();
    EXPECT_EQ(feed[0].kind, AddressKind::Ip);
    EXPECT_EQ(feed[2].kind, AddressKind::Email);
}

TEST(DecisionBook, ARepeatedStartupReplacesTheBookAndCountsTheDifference) {
    DecisionBook book;
    ASSERT_TRUE(book.startWith({{ban(1, "192.0.2.1"), ban(2, "192.0.2.2")}, {}}));
    auto change = book.startWith({{ban(2, "192.0.2.2"), ban(3, "192.0.2.3")}, {}});
    ASSERT_TRUE(change);
    EXPECT_EQ((std::pair{change->added, change->removed}), (std::pair{size_t{1}, size_t{1}}));
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.2", "192.0.2.3"}));
    EXPECT_EQ(book.decisions(), 2u);
    // An answer without decisions is a valid state and clears the book; it is not treated as an
    // error.
    ASSERT_TRUE(book.startWith({}));
    EXPECT_EQ(book.values(), 0u);
    EXPECT_EQ(book.decisions(), 0u);
}

TEST(DecisionBook, AnEndedDecisionTakesItsValueOnlyWhenTheLocalApiHoldsNoOtherBan) {
    ScriptedLocalApi api;
    DecisionBook book;
    // The stream brought only the longest decision (2) of 192.0.2.1; 1 is active too.
    ASSERT_TRUE(book.startWith({{ban(2, "192.0.2.1"), ban(5, "192.0.2.5")}, {}}));
    api.active = {ban(1, "192.0.2.1"), ban(5, "192.0.2.5")};
    auto change = book.apply({{}, {ban(2, "192.0.2.1")}}, api);
    ASSERT_TRUE(change) << change.error().message;
    EXPECT_EQ((std::pair{change->added, change->removed}), (std::pair{size_t{0}, size_t{0}}));
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.1", "192.0.2.5"}));
    EXPECT_EQ(api.asked, (std::vector<std::pair<std::string, std::string>>{{"Ip", "192.0.2.1"}}));

    // The end of decision 1, which the stream never reported as made: the value goes now.
    api.active = {ban(5, "192.0.2.5")};
    change = book.apply({{}, {ban(1, "192.0.2.1")}}, api);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->removed, 1u);
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.5"}));
    EXPECT_EQ(book.decisions(), 1u);
}

TEST(DecisionBook, EndsOfUnknownValuesAndOtherTypesAskNothing) {
    ScriptedLocalApi api;
    DecisionBook book;
    ASSERT_TRUE(book.startWith({{ban(1, "192.0.2.1")}, {}}));
    auto change = book.apply({{},
                              {ban(9, "192.0.2.9"), Decision{1, "Ip", "captcha", "192.0.2.1"},
                               ban(3, "alice", "username")}},
                             api);
    ASSERT_TRUE(change);
    EXPECT_TRUE(api.asked.empty());
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.1"}));
    // A repeated report of an end already seen asks again and changes nothing.
    api.active = {ban(1, "192.0.2.1")};
    for (int n = 0; n < 2; ++n) {
        // The same end appears twice in one answer but leads to one question, so the two passes
        // ask two questions and not four.
        change = book.apply({{}, {ban(7, "192.0.2.1"), ban(7, "192.0.2.1")}}, api);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->removed, 0u);
    }
    EXPECT_EQ(api.asked.size(), 2u);  // once per value and poll
    EXPECT_EQ(book.decisions(), 1u);
}

TEST(DecisionBook, AValueMadeAndEndedInOnePollIsNeitherAddedNorRemoved) {
    ScriptedLocalApi api;
    DecisionBook book;
    ASSERT_TRUE(book.startWith({}));
    auto change =
        book.apply({{ban(4, "192.0.2.4"), ban(6, "192.0.2.6")}, {ban(4, "192.0.2.4")}}, api);
    ASSERT_TRUE(change);
    EXPECT_EQ((std::pair{change->added, change->removed}), (std::pair{size_t{1}, size_t{0}}));
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.6"}));
}

TEST(DecisionBook, TheAnswerForAValueCountsOnlyItsOwnBans) {
    ScriptedLocalApi api;
    DecisionBook book;
    ASSERT_TRUE(book.startWith({{ban(2, "a@x.example", "email")}, {}}));
    // What the Local API might give besides: another type, another value, another scope kind.
    api.active = {Decision{3, "email", "captcha", "a@x.example"}, ban(4, "a@x.example", "Ip")};
    // The scripted API returns both active decisions, since their value matches. One is a captcha
    // and the other a ban under the Ip scope, so neither keeps the e-mail value and it is removed.
    auto change = book.apply({{}, {ban(2, "a@x.example", "email")}}, api);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->removed, 1u);
    EXPECT_EQ(api.asked,
              (std::vector<std::pair<std::string, std::string>>{{"email", "a@x.example"}}));
}

TEST(DecisionBook, ManyBansOnOneValueKeepABoundedListOfIds) {
    StreamAnswer answer;
    // A thousand different ids for one value, to go past the limit on ids kept per value.
    for (int64_t id = 0; id < 1000; ++id) answer.added.push_back(ban(id, "192.0.2.1"));
    DecisionBook book;
    ASSERT_TRUE(book.startWith(answer));
    EXPECT_EQ(book.values(), 1u);
    // decisions() counts the ids held, not the ids received, so it stops at the limit while the
    // value itself stays in the book.
    EXPECT_EQ(book.decisions(), tarn::rulecmd::kMaxIdsPerValue);
}

TEST(DecisionBook, AFailedQuestionLeavesTheBookAsItWas) {
    ScriptedLocalApi api;
    DecisionBook book;
    ASSERT_TRUE(book.startWith({{ban(1, "192.0.2.1")}, {}}));
    api.failing = true;
    // The answer holds both an addition and an end. When the question about the end fails, the
    // addition must not remain either: the change is applied whole or not at all, so the checks
    // below find only 192.0.2.1.
    auto change = book.apply({{ban(2, "192.0.2.2")}, {ban(1, "192.0.2.1")}}, api);
    ASSERT_FALSE(change);
    // The API's error reaches the caller with its text unchanged.
    EXPECT_EQ(change.error().message, "Local API: connection refused");
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.1"}));
    EXPECT_EQ(book.decisions(), 1u);
}

TEST(DecisionBook, RefusesToTrackMoreDecisionsThanItsBound) {
    StreamAnswer answer;
    answer.added.reserve(tarn::rulecmd::kMaxTrackedDecisions + 1);
    for (size_t n = 0; n <= tarn::rulecmd::kMaxTrackedDecisions; ++n)
        answer.added.push_back(ban(static_cast<int64_t>(n), "10." + std::to_string(n >> 16) + "." +
                                                                std::to_string((n >> 8) & 255) +
                                                                "." + std::to_string(n & 255)));
    DecisionBook book;
    ASSERT_TRUE(book.startWith({{ban(1, "192.0.2.1")}, {}}));
    auto change = book.startWith(answer);
    ASSERT_FALSE(change);
    EXPECT_EQ(change.error().message,
              "Local API держит больше 1000000 решений о блокировке: столько tarn-rule crowdsec "
              "не отслеживает");
    // Compared as C strings, because the step is a plain character pointer.
    EXPECT_STREQ(change.error().step, "decisions");
    // A refused startup leaves the earlier contents in place, just as a failed apply() does.
    EXPECT_EQ(texts(book), (std::vector<std::string>{"192.0.2.1"}));
}

}  // namespace

// The apply run against a rule kept in memory: when it saves, and how the lost-update guard
// answers a rival writer that saves between the run's save and its second look.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "rule/legacy_entries.h"
#include "rulecmd/apply_feed.h"
#include "single_edit.h"

namespace {

using tarn::Result;
using tarn::json::Document;
using tarn::json::Value;
using tarn::rule::Address;
using tarn::rule::AddressKind;
using tarn::rule::EditAction;
using tarn::rule::EditOutcome;
using tarn::rulecmd::applyFeed;
using tarn::rulecmd::ApplyRequest;
using tarn::rulecmd::kMaxSaves;

Address email(const char* text) { return {AddressKind::Email, text}; }
Address ip(const char* text) { return {AddressKind::Ip, text}; }

Document parse(const std::string& text) {
    auto document = tarn::json::read(text);
    EXPECT_TRUE(document) << text;
    return document ? std::move(*document) : Document();
}

// The text as the tool's writer gives it, so that rules compare whatever their spacing and order.
std::string written(const std::string& text) { return tarn::json::write(parse(text).root()); }

std::string v3(const std::string& senders) {
    return R"({"belongingCriteria":{"sender":)" + senders + "}}";
}

// The gateway as the run sees it: the rule it holds, the saves it took, and a rival writer that
// may save its own version right after one of the run's saves. The rule is kept as text and
// read anew by each fetch, as the gateway sends it.
class MemoryStore : public tarn::tool::RuleStore {
  public:
    explicit MemoryStore(const std::string& rule) : rule_(rule) {}

    Result<Document> fetchRule() override {
        ++fetches;
        if (failFetch == fetches) return tarn::makeError("get-rule: обрыв");
        return parse(rule_);
    }

    Result<Document> saveRule(const Value& rule) override {
        saved.push_back(tarn::json::write(rule));
        rule_ = saved.back();
        if (rival) rival(rule_, static_cast<int>(saved.size()));
        return parse(R"({"success":true,"save":)" + std::to_string(saved.size()) + "}");
    }

    std::string rule() const { return written(rule_); }

    int fetches = 0;
    int failFetch = 0;  // the number of the fetch that fails; 0 for none
    std::vector<std::string> saved;
    // Called after each save with the text of the rule as saved and the save's number; may
    // change the rule.
    std::function<void(std::string&, int)> rival;

  private:
    std::string rule_;
};

struct Run {
    Result<tarn::rulecmd::ApplyResult> result;
    int pauses = 0;
    std::string notices;
};

Run apply(MemoryStore& store, EditAction action, const std::vector<Address>& feed,
          const std::string& desc = "", bool dryRun = false) {
    ApplyRequest request;
    request.action = action;
    request.desc = desc;
    request.descFlag = !desc.empty();
    request.feed = feed;
    request.dryRun = dryRun;
    int pauses = 0;
    std::ostringstream notices;
    auto result = applyFeed(store, request, notices, [&] { ++pauses; });
    return {std::move(result), pauses, notices.str()};
}

// A rival that saves the rule as it was before the run, with one address of its own, after the
// run's saves up to `times`.
std::function<void(std::string&, int)> rivalFromBefore(const std::string& before, int times) {
    return [before, times](std::string& rule, int save) {
        if (save <= times) rule = before;
    };
}

TEST(RulecmdApplyFeed, SavesOnlyWhenAnAddressChangesTheRule) {
    const std::vector<Address> feed = {email("a@x"), ip("10.0.0.1")};
    struct Case {
        const char* name;
        std::string rule;
        EditAction action;
        bool dryRun;
        size_t saves;
        std::vector<EditOutcome> outcomes;
    } cases[] = {
        {"AddOfListedAddresses",
         v3(R"([{"d":"g","m":["a@x"],"i":["10.0.0.1"]}])"),
         EditAction::Add,
         false,
         0,
         {EditOutcome::AlreadyPresent, EditOutcome::AlreadyPresent}},
        // The delete would drop the empty group, but no address of the feed changes anything.
        {"DeleteThatFindsNothing",
         v3(R"([{"d":"empty","m":[]},{"d":"g","m":["b@x"]}])"),
         EditAction::Delete,
         false,
         0,
         {EditOutcome::NotFound, EditOutcome::NotFound}},
        {"DryRun", v3("[]"), EditAction::Add, true, 0, {EditOutcome::Added, EditOutcome::Added}},
        {"Add", v3("[]"), EditAction::Add, false, 1, {EditOutcome::Added, EditOutcome::Added}},
        {"Delete",
         v3(R"([{"d":"g","m":["a@x","b@x"]}])"),
         EditAction::Delete,
         false,
         1,
         {EditOutcome::Deleted, EditOutcome::NotFound}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore store(c.rule);
        const auto run = apply(store, c.action, feed, "", c.dryRun);
        ASSERT_TRUE(run.result) << run.result.error().message;
        EXPECT_EQ(run.result->outcomes, c.outcomes);
        EXPECT_EQ(store.saved.size(), c.saves);
        EXPECT_EQ(run.result->saved, c.saves > 0);
        EXPECT_EQ(run.result->attempts, static_cast<int>(c.saves));
        // A save is looked at again once; without one the rule is fetched once.
        EXPECT_EQ(store.fetches, c.saves > 0 ? 2 : 1);
        EXPECT_EQ(run.pauses, 0);
        if (c.saves == 0) {
            EXPECT_EQ(store.rule(), written(c.rule));
            EXPECT_TRUE(run.result->answer.root().isNull());
        } else {
            EXPECT_EQ(tarn::json::write(run.result->answer.root()), R"({"save":1,"success":true})");
        }
    }
}

TEST(RulecmdApplyFeed, ARivalSaveAfterTheFirstIsRepairedBySavingAgain) {
    const std::string before = v3(R"([{"d":"g","m":["old@x"]}])");
    MemoryStore store(before);
    // The rival fetched before the run saved and saves its own address on top of what it saw.
    store.rival = [](std::string& rule, int save) {
        if (save == 1) rule = v3(R"([{"d":"g","m":["old@x","rival@x"]}])");
    };
    const std::vector<Address> feed = {email("a@x"), ip("10.0.0.1"), email("old@x")};
    const auto run = apply(store, EditAction::Add, feed);
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.result->attempts, 2);
    EXPECT_EQ(run.pauses, 1);
    EXPECT_EQ(store.saved.size(), 2u);
    EXPECT_EQ(
        store.rule(),
        v3(R"([{"d":"g","m":["old@x","rival@x","a@x"]},{"d":"Added by script","i":["10.0.0.1"]}])"));
    EXPECT_EQ(run.result->outcomes,
              (std::vector<EditOutcome>{EditOutcome::Added, EditOutcome::Added,
                                        EditOutcome::AlreadyPresent}));
    EXPECT_EQ(tarn::json::write(run.result->answer.root()), R"({"save":2,"success":true})");
}

TEST(RulecmdApplyFeed, ADeleteUndoneByARivalIsDeletedAgain) {
    const std::string before = v3(R"([{"d":"g","m":["a@x","keep@x"]}])");
    MemoryStore store(before);
    store.rival = rivalFromBefore(before, 1);
    const std::vector<Address> feed = {email("a@x")};
    const auto run = apply(store, EditAction::Delete, feed);
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.result->attempts, 2);
    EXPECT_EQ(store.rule(), v3(R"([{"d":"g","m":["keep@x"]}])"));
}

TEST(RulecmdApplyFeed, ARivalThatGoesAwayDuringThePauseNeedsNoSecondSave) {
    const std::string before = v3("[]");
    MemoryStore store(before);
    // The rival's save takes the address away; by the look after the pause it has put it back.
    store.rival = rivalFromBefore(before, 1);
    const std::vector<Address> feed = {email("a@x")};
    ApplyRequest request;
    request.feed = feed;
    std::ostringstream notices;
    const auto result = applyFeed(store, request, notices, [&] {
        store.rival = nullptr;
        ASSERT_TRUE(store.saveRule(parse(v3(R"([{"d":"g","m":["a@x"]}])")).root()));
    });
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->attempts, 1);
    EXPECT_EQ(store.saved.size(), 2u);  // the run's save and the one made during the pause
}

TEST(RulecmdApplyFeed, GivesUpAfterTheLastSaveNamingTheAddressesThatDoNotHold) {
    const std::string before = v3(R"([{"d":"g","m":["b@x"]}])");
    MemoryStore store(before);
    store.rival = rivalFromBefore(before, kMaxSaves);
    const std::vector<Address> feed = {email("a@x"), email("b@x"), ip("10.0.0.0/8")};
    const auto run = apply(store, EditAction::Add, feed);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().message,
              "правило сохранено 5 раз, но другой запуск снова и снова сохранял его поверх; не "
              "добавлены адреса (2): a@x, 10.0.0.0/8");
    EXPECT_EQ(store.saved.size(), static_cast<size_t>(kMaxSaves));
    // A pause before each save but the first.
    EXPECT_EQ(run.pauses, kMaxSaves - 1);
}

TEST(RulecmdApplyFeed, ALegacyWarningIsShownOnceAcrossTheSaves) {
    const std::string before =
        R"({"belongingCriteria":{"recipient":[{"type":"EMailMask"}],"sender":[]}})";
    MemoryStore store(before);
    store.rival = rivalFromBefore(before, 1);
    const std::vector<Address> feed = {email("a@x")};
    const auto run = apply(store, EditAction::Add, feed, "spam");
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.result->layout, tarn::rule::RuleLayout::Legacy);
    EXPECT_EQ(run.result->attempts, 2);
    EXPECT_EQ(run.notices, std::string(tarn::rule::kLegacyDescriptionWarning) + "\n");
}

TEST(RulecmdApplyFeed, FailuresNameTheirStep) {
    const std::vector<Address> feed = {email("a@x")};
    struct Case {
        const char* name;
        std::string rule;
        int failFetch;
        std::string message;
        size_t saves;
    } cases[] = {
        {"FirstFetch", v3("[]"), 1, "get-rule: обрыв", 0},
        {"LookAfterTheSave", v3("[]"), 2,
         "правило сохранено, но проверить его не удалось: get-rule: обрыв", 1},
        {"RuleThatIsNoObject", "[1]", 0, "изменение правила: правило не является JSON-объектом", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore store(c.rule);
        store.failFetch = c.failFetch;
        const auto run = apply(store, EditAction::Add, feed);
        ASSERT_FALSE(run.result);
        EXPECT_EQ(run.result.error().message, c.message);
        EXPECT_EQ(store.saved.size(), c.saves);
    }
}

}  // namespace

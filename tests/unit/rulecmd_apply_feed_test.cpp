// SPDX-License-Identifier: Apache-2.0
// The apply run against a rule kept in memory on a scripted clock: when it saves, and how the
// lost-update guard answers a rival writer that saves an older copy some time after the run's
// save.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "rule/legacy_entries.h"
#include "rulecmd/apply_feed.h"
#include "rulecmd/expire_groups.h"
#include "rulecmd/sync_feed.h"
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
using tarn::rulecmd::GuardClock;
using tarn::rulecmd::kMaxSaves;
using tarn::rulecmd::Milliseconds;
using namespace std::chrono_literals;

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

// Time as the run sees it: fetches and saves take their time, waits pass at once.
struct ScriptedTime {
    Milliseconds now{0};
    Milliseconds fetchTakes{40};
    Milliseconds saveTakes{60};
    double jitter = 0.5;
    std::vector<Milliseconds> waits;

    GuardClock clock() {
        return {[this] { return now; },
                [this](Milliseconds time) {
                    waits.push_back(time);
                    now += time;
                },
                [this] { return jitter; }};
    }
};

// The gateway as the run sees it: the rule it holds, the saves it took, and the rival writes
// that come at given times. The rule is kept as text and read anew by each fetch, as the gateway
// sends it.
class MemoryStore : public tarn::tool::RuleStore {
  public:
    MemoryStore(const std::string& rule, ScriptedTime& time) : rule_(rule), time_(time) {}

    Result<Document> fetchRule() override {
        time_.now += time_.fetchTakes;
        catchUp();
        ++fetches;
        if (failFetch == fetches) return tarn::makeError("get-rule: обрыв");
        return parse(rule_);
    }

    Result<Document> saveRule(const Value& rule) override {
        time_.now += time_.saveTakes;
        catchUp();
        saved.push_back(tarn::json::write(rule));
        rule_ = saved.back();
        if (rival) rival(*this, static_cast<int>(saved.size()));
        return parse(R"({"success":true,"save":)" + std::to_string(saved.size()) + "}");
    }

    // `text` becomes the rule once the clock reaches `at`.
    void writeAt(Milliseconds at, std::string text) { writes_.push_back({at, std::move(text)}); }

    // The rule as it stands once every write due by `at` is made.
    std::string ruleAt(Milliseconds at) {
        time_.now = std::max(time_.now, at);
        catchUp();
        return written(rule_);
    }

    std::string rule() const { return written(rule_); }
    Milliseconds now() const { return time_.now; }

    int fetches = 0;
    int failFetch = 0;  // the number of the fetch that fails; 0 for none
    std::vector<std::string> saved;
    // Called after each save with the save's number; may schedule rival writes.
    std::function<void(MemoryStore&, int)> rival;

  private:
    void catchUp() {
        std::erase_if(writes_, [&](const auto& write) {
            if (write.first > time_.now) return false;
            rule_ = write.second;
            return true;
        });
    }

    std::string rule_;
    ScriptedTime& time_;
    std::vector<std::pair<Milliseconds, std::string>> writes_;
};

struct Run {
    Result<tarn::rulecmd::ApplyResult> result;
    std::string notices;
};

Run apply(MemoryStore& store, ScriptedTime& time, EditAction action,
          const std::vector<Address>& feed, const std::string& desc = "", bool dryRun = false) {
    ApplyRequest request;
    request.action = action;
    request.desc = desc;
    request.descFlag = !desc.empty();
    request.feed = feed;
    request.dryRun = dryRun;
    std::ostringstream notices;
    const auto clock = time.clock();
    auto result = applyFeed(store, request, notices, clock);
    return {std::move(result), notices.str()};
}

// A rival that fetched before the run saved and saves what it saw, `delay` after the run's saves
// up to the `times`-th.
std::function<void(MemoryStore&, int)> staleRival(const std::string& stale, Milliseconds delay,
                                                  int times = 1) {
    return [stale, delay, times](MemoryStore& store, int save) {
        if (save <= times) store.writeAt(store.now() + delay, stale);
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
        ScriptedTime time;
        MemoryStore store(c.rule, time);
        const auto run = apply(store, time, c.action, feed, "", c.dryRun);
        ASSERT_TRUE(run.result) << run.result.error().message;
        EXPECT_EQ(run.result->outcomes, c.outcomes);
        EXPECT_EQ(store.saved.size(), c.saves);
        EXPECT_EQ(run.result->saved, c.saves > 0);
        EXPECT_EQ(run.result->attempts, static_cast<int>(c.saves));
        // A save is looked at again once, after the settle time; without one the rule is fetched
        // once and nothing waits.
        EXPECT_EQ(store.fetches, c.saves > 0 ? 2 : 1);
        EXPECT_EQ(time.waits,
                  c.saves > 0 ? std::vector<Milliseconds>{1500ms} : std::vector<Milliseconds>{});
        EXPECT_EQ(run.result->settled, c.saves > 0 ? 1500ms : 0ms);
        if (c.saves == 0) {
            EXPECT_EQ(store.rule(), written(c.rule));
            EXPECT_TRUE(run.result->answer.root().isNull());
        } else {
            EXPECT_EQ(tarn::json::write(run.result->answer.root()), R"({"save":1,"success":true})");
        }
    }
}

// The rival fetched before the run saved, and saves its older copy with an address of its own
// within the settle time: the guard's look comes after it, and the run saves again.
TEST(RulecmdApplyFeed, ARivalSaveWithinTheSettleTimeIsRepairedBySavingAgain) {
    ScriptedTime time;
    MemoryStore store(v3(R"([{"d":"g","m":["old@x"]}])"), time);
    store.rival = staleRival(v3(R"([{"d":"g","m":["old@x","rival@x"]}])"), 900ms);
    const std::vector<Address> feed = {email("a@x"), ip("10.0.0.1"), email("old@x")};
    const auto run = apply(store, time, EditAction::Add, feed);
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.result->attempts, 2);
    EXPECT_EQ(store.saved.size(), 2u);
    EXPECT_EQ(
        store.rule(),
        v3(R"([{"d":"g","m":["old@x","rival@x","a@x"]},{"d":"Added by script","i":["10.0.0.1"]}])"));
    EXPECT_EQ(run.result->outcomes,
              (std::vector<EditOutcome>{EditOutcome::Added, EditOutcome::Added,
                                        EditOutcome::AlreadyPresent}));
    EXPECT_EQ(tarn::json::write(run.result->answer.root()), R"({"save":2,"success":true})");
    EXPECT_EQ(time.waits, (std::vector<Milliseconds>{1500ms, 1500ms}));
}

// How long the guard waits, and what that covers: a rival saving just inside the settle time is
// repaired, whatever the jitter; one far beyond it is the limit the guard documents.
TEST(RulecmdApplyFeed, TheSettleTimeDecidesWhichRivalsAreCaught) {
    const std::string before = v3(R"([{"d":"g","m":["old@x"]}])");
    struct Case {
        const char* what;
        Milliseconds fetchTakes, saveTakes;
        double jitter;
        Milliseconds rivalDelay;
        int attempts;
        std::vector<Milliseconds> waits;
    } cases[] = {
        {"the floor, the least jitter", 40ms, 60ms, 0.0, 990ms, 2, {1000ms, 1000ms}},
        {"the floor, the most jitter", 40ms, 60ms, 0.99, 1900ms, 2, {1990ms, 1990ms}},
        // A slow gateway: three times the run's own 2 s window from fetch to saved.
        {"a slow gateway", 1200ms, 800ms, 0.0, 5900ms, 2, {6000ms, 6000ms}},
        {"the ceiling", 9000ms, 6000ms, 0.0, 29000ms, 2, {30000ms, 30000ms}},
        {"a rival far beyond the settle time", 40ms, 60ms, 0.0, 60000ms, 1, {1000ms}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTime time;
        time.fetchTakes = c.fetchTakes;
        time.saveTakes = c.saveTakes;
        time.jitter = c.jitter;
        MemoryStore store(before, time);
        store.rival = staleRival(before, c.rivalDelay);
        const auto run = apply(store, time, EditAction::Add, {email("a@x")});
        ASSERT_TRUE(run.result) << run.result.error().message;
        EXPECT_EQ(run.result->attempts, c.attempts);
        EXPECT_EQ(time.waits, c.waits);
        // Caught, the change holds for good; past the settle time, the old copy comes back after
        // the run has ended.
        const bool holds = store.ruleAt(store.now() + 120000ms) != written(before);
        EXPECT_EQ(holds, c.attempts == 2);
    }
}

TEST(RulecmdApplyFeed, ADeleteUndoneByARivalIsDeletedAgain) {
    const std::string before = v3(R"([{"d":"g","m":["a@x","keep@x"]}])");
    ScriptedTime time;
    MemoryStore store(before, time);
    store.rival = staleRival(before, 200ms);
    const auto run = apply(store, time, EditAction::Delete, {email("a@x")});
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.result->attempts, 2);
    EXPECT_EQ(store.rule(), v3(R"([{"d":"g","m":["keep@x"]}])"));
}

TEST(RulecmdApplyFeed, GivesUpAfterTheLastSaveNamingTheAddressesThatDoNotHold) {
    const std::string before = v3(R"([{"d":"g","m":["b@x"]}])");
    ScriptedTime time;
    MemoryStore store(before, time);
    store.rival = staleRival(before, 100ms, kMaxSaves);
    const std::vector<Address> feed = {email("a@x"), email("b@x"), ip("10.0.0.0/8")};
    const auto run = apply(store, time, EditAction::Add, feed);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().message,
              "правило сохранено 5 раз, но другой запуск снова и снова сохранял его поверх; не "
              "добавлены адреса (2): a@x, 10.0.0.0/8");
    EXPECT_EQ(store.saved.size(), static_cast<size_t>(kMaxSaves));
    // A settle time after every save, the last included.
    EXPECT_EQ(time.waits.size(), static_cast<size_t>(kMaxSaves));
}

TEST(RulecmdApplyFeed, ALegacyWarningIsShownOnceAcrossTheSaves) {
    const std::string before =
        R"({"belongingCriteria":{"recipient":[{"type":"EMailMask"}],"sender":[]}})";
    ScriptedTime time;
    MemoryStore store(before, time);
    store.rival = staleRival(before, 100ms);
    const auto run = apply(store, time, EditAction::Add, {email("a@x")}, "spam");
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
        ScriptedTime time;
        MemoryStore store(c.rule, time);
        store.failFetch = c.failFetch;
        const auto run = apply(store, time, EditAction::Add, feed);
        ASSERT_FALSE(run.result);
        EXPECT_EQ(run.result.error().message, c.message);
        EXPECT_EQ(store.saved.size(), c.saves);
    }
}

}  // namespace

namespace {

// The guard covers a sync the same way: a rival that puts an old copy back within the settle time
// has its additions taken out again and the sync's own additions put back.
TEST(RulecmdSyncFeed, ARivalSaveWithinTheSettleTimeIsSyncedAgain) {
    const std::string before =
        v3(R"([{"d":"feed","m":["old@x","keep@x"]},{"d":"hand","m":["h@x"]}])");
    ScriptedTime time;
    MemoryStore store(before, time);
    store.rival = staleRival(before, 700ms);
    const std::vector<Address> feed = {email("keep@x"), email("new@x")};
    tarn::rulecmd::SyncRequest request{"feed", feed, false, tarn::rulecmd::kNoDeleteLimit};
    const auto clock = time.clock();
    const auto outcome = tarn::rulecmd::syncFeed(store, request, clock);
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(outcome->attempts, 2);
    EXPECT_EQ(store.rule(),
              v3(R"([{"d":"feed","m":["keep@x","new@x"]},{"d":"hand","m":["h@x"]}])"));
    EXPECT_EQ(outcome->outcomes,
              (std::vector<EditOutcome>{EditOutcome::AlreadyPresent, EditOutcome::Added}));
    ASSERT_EQ(outcome->removal.addresses.size(), 1u);
    EXPECT_EQ(outcome->removal.addresses[0].text, "old@x");
}

TEST(RulecmdSyncFeed, RefusesWhatItMustNotSave) {
    const std::vector<Address> feed = {email("a@x")};
    struct Case {
        const char* what;
        std::string rule;
        int64_t maxDelete;
        std::string message;
    } cases[] = {
        {"a legacy rule",
         R"({"belongingCriteria":{"recipient":[{"type":"EMailMask"}],"sender":[]}})",
         tarn::rulecmd::kNoDeleteLimit,
         "в правиле старого формата нет групп, которыми владел бы список: sync к нему не "
         "применить, добавляйте и удаляйте адреса через apply"},
        {"more removals than allowed", v3(R"([{"d":"feed","m":["b@x","c@x"]}])"), 1,
         "sync удалил бы адресов: 2, больше --max-delete 1; правило не сохранено"},
    };
    for (const auto& c : cases) {
        ScriptedTime time;
        MemoryStore store(c.rule, time);
        tarn::rulecmd::SyncRequest request{"feed", feed, false, c.maxDelete};
        const auto clock = time.clock();
        const auto outcome = tarn::rulecmd::syncFeed(store, request, clock);
        ASSERT_FALSE(outcome) << c.what;
        EXPECT_EQ(outcome.error().message, c.message) << c.what;
        EXPECT_STREQ(outcome.error().step, "edit") << c.what;
        EXPECT_TRUE(store.saved.empty()) << c.what;
    }
}

}  // namespace

namespace {

constexpr std::chrono::year_month_day date(int y, unsigned m, unsigned d) {
    return std::chrono::year_month_day{std::chrono::year(y), std::chrono::month(m),
                                       std::chrono::day(d)};
}

// A block with an end, extended by a re-add, holds against a rival's older copy as any add does:
// the look after the save moves the address out of the shorter group again.
TEST(RulecmdApplyFeed, AnExtensionUndoneByARivalIsMadeAgain) {
    const std::string before = v3(R"([{"d":"inc [до 2027-01-05]","m":["a@x"]}])");
    ScriptedTime time;
    MemoryStore store(before, time);
    store.rival = staleRival(before, 700ms);
    const std::vector<Address> feed = {email("a@x"), email("b@x")};
    ApplyRequest request;
    request.desc = "inc";
    request.descFlag = true;
    request.feed = feed;
    request.until = date(2027, 1, 9);
    std::ostringstream notices;
    const auto clock = time.clock();
    const auto result = applyFeed(store, request, notices, clock);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->attempts, 2);
    EXPECT_EQ(store.rule(), v3(R"([{"d":"inc [до 2027-01-09]","m":["a@x","b@x"]}])"));
    EXPECT_EQ(result->extended, (std::vector<bool>{true, false}));
    ASSERT_EQ(result->groupsRemoved.size(), 1u);
    EXPECT_EQ(result->groupsRemoved[0].desc, "inc [до 2027-01-05]");
}

const std::string kDated =
    v3(R"([{"d":"hand","m":["h@x"]},{"d":"inc [до 2027-01-09]","m":["a@x"],"i":["10.0.0.1"]},)"
       R"({"d":"feed [до завтра]","m":["z@x"]},{"d":"late [до 2027-01-10]","m":["l@x"]}])");
const std::string kExpired = v3(R"([{"d":"hand","m":["h@x"]},{"d":"feed [до завтра]","m":["z@x"]},)"
                                R"({"d":"late [до 2027-01-10]","m":["l@x"]}])");

// The look after an expiry's save removes again the expired groups that a rival's older copy
// brought back, and saves once more.
TEST(RulecmdExpireGroups, ExpiredGroupsThatARivalBringsBackGoAgain) {
    ScriptedTime time;
    MemoryStore store(kDated, time);
    store.rival = staleRival(kDated, 700ms);
    const auto clock = time.clock();
    const auto outcome = tarn::rulecmd::expireGroups(store, {date(2027, 1, 10), false}, clock);
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(outcome->attempts, 2);
    EXPECT_EQ(store.rule(), kExpired);
    ASSERT_EQ(outcome->expiry.expired.size(), 1u);
    EXPECT_EQ(outcome->expiry.expired[0].position, 2u);
    EXPECT_EQ(outcome->expiry.expired[0].addresses, 2u);
    ASSERT_EQ(outcome->expiry.unparsed.size(), 1u);
    EXPECT_EQ(outcome->expiry.unparsed[0].desc, "feed [до завтра]");
}

TEST(RulecmdExpireGroups, SavesNothingWhenNothingExpiredOrForADryRun) {
    struct Case {
        const char* what;
        std::string rule;
        std::chrono::year_month_day today;
        bool dryRun;
        size_t expired;
    } cases[] = {
        {"the last day", kDated, date(2027, 1, 9), false, 0},
        {"a dry run", kDated, date(2027, 1, 11), true, 2},
        {"a legacy rule",
         R"({"belongingCriteria":{"recipient":[{"type":"EMailMask"}],"sender":[]}})",
         date(2027, 1, 11), false, 0},
        {"no sender list", R"({"belongingCriteria":{}})", date(2027, 1, 11), false, 0},
    };
    for (const auto& c : cases) {
        ScriptedTime time;
        MemoryStore store(c.rule, time);
        const auto clock = time.clock();
        const auto outcome = tarn::rulecmd::expireGroups(store, {c.today, c.dryRun}, clock);
        ASSERT_TRUE(outcome) << c.what;
        EXPECT_EQ(outcome->expiry.expired.size(), c.expired) << c.what;
        EXPECT_FALSE(outcome->saved) << c.what;
        EXPECT_TRUE(store.saved.empty()) << c.what;
        EXPECT_EQ(store.rule(), written(c.rule)) << c.what;
    }
}

}  // namespace

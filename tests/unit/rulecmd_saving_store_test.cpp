// SPDX-License-Identifier: Apache-2.0
// The store that every saving subcommand goes through: a backup of the rule as fetched before
// each save, in a folder that must be the user's own; one trace line for a change that was saved
// or tried, none otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "rulecmd/rule_backup.h"
#include "rulecmd/saving_store.h"
#include "scratch_folders.h"

namespace {

namespace fs = std::filesystem;
using tarn::Result;
using tarn::json::Document;
using tarn::json::Value;
using tarn::rulecmd::ChangeSummary;
using tarn::rulecmd::openBackupFolder;
using tarn::rulecmd::RuleBackups;
using tarn::rulecmd::SavingStore;
using tarn::rulecmd::TraceOrigin;

// Serves as both owner and group in the ownership test below. The expected message there spells
// the number out as "uid 65534", so the two must change together.
constexpr uid_t kNobody = 65534;

// The gateway: the rule as text, read anew by each fetch; each save stores what it was given.
class TextStore : public tarn::tool::RuleStore {
  public:
    explicit TextStore(std::string rule) : rule(std::move(rule)) {}

    // Parses the current text, so a fetch after a successful save returns the rule just saved. The
    // backup test relies on this to find "second" in its second file.
    Result<Document> fetchRule() override { return tarn::json::read(rule); }

    // The count goes up before the failure check, so it holds tries and not successes. A failed
    // save leaves the stored text as it was.
    Result<Document> saveRule(const Value& value) override {
        ++saves;
        if (failSaves) return std::unexpected(tarn::Error{"edit-rule: обрыв", false, "edit-rule"});
        rule = tarn::json::write(value);
        return tarn::json::read("{\"success\":true}");
    }

    std::string rule;
    int saves = 0;
    bool failSaves = false;
};

// One call of the trace callback: the text it was given and whether it reported a failure.
struct Line {
    std::string text;
    bool failed;
};

class RulecmdSavingStore : public tarn::testing::ScratchFolders {
  protected:
    // The folder must already exist and pass the check for the current effective user. The 7 is
    // the rule's id, which comes back in the file names as "rule-7-" and matches the id in the
    // trace origin below.
    std::unique_ptr<RuleBackups> backups(const std::string& path) {
        auto opened = openBackupFolder(path, ::geteuid());
        EXPECT_TRUE(opened) << opened.error().message;
        return std::make_unique<RuleBackups>(std::move(*opened), path, 7);
    }

    // A null `backups` gives a store that saves without writing copies. The callback captures the
    // fixture, so the store must not outlive the test. The origin's values are spelled out again
    // in the trace line that LineOnlyForAChangeSavedOrTried expects.
    SavingStore store(tarn::tool::RuleStore& gateway, std::unique_ptr<RuleBackups> backups) {
        TraceOrigin origin;
        origin.uid = 1000;
        origin.user = "alice";
        origin.host = "gw.example";
        origin.account = "admin";
        origin.id = 7;
        origin.command = "apply";
        return SavingStore(gateway, origin, std::move(backups),
                           [this](const std::string& text, bool failed) {
                               lines_.push_back({text, failed});
                           });
    }

    // Directory iteration has no set order, so the paths are sorted. Within one process the names
    // differ only in the time and then the counter, so for the two files made here name order is
    // also the order of the saves.
    static std::vector<fs::path> filesIn(const std::string& path) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Lines in the order the store emitted them. A test checks the size before it indexes.
    std::vector<Line> lines_;
};

// Edits the fetched rule as a subcommand would, and saves it.
void editAndSave(SavingStore& store, const std::string& name) {
    // The fetch has to come first, since its result is what the store backs up when the save
    // follows. An ASSERT in this helper leaves only the helper, not the test that called it.
    auto rule = store.fetchRule();
    ASSERT_TRUE(rule);
    // The edited rule is built from fresh text and drops whatever other members the fetched one
    // had, so a backup of the wrong version cannot look right. `name` goes into the JSON unescaped
    // and must hold no quote or backslash.
    Document edited = *tarn::json::read("{\"id\":7,\"name\":\"" + name + "\"}");
    auto saved = store.saveRule(edited.root());
    ASSERT_TRUE(saved) << saved.error().message;
}

TEST_F(RulecmdSavingStore, EachSaveGetsANewBackupOfTheRuleAsFetched) {
    const auto path = folder("backups", 0700);
    // The members are out of byte order, the number is 2^53 + 1, which a double cannot hold, and
    // the string has characters that some writers escape. A backup that lost or respelled any of
    // these would differ from `first`.
    TextStore gateway(R"({"name":"first","id":7,"big":9007199254740993,"s":"<&>"})");
    // The expected text is the writer's spelling of the rule plus a line feed, not the raw literal
    // above.
    const std::string first = tarn::json::write(tarn::json::read(gateway.rule)->root()) + "\n";
    {
        auto traced = store(gateway, backups(path));
        editAndSave(traced, "second");
        editAndSave(traced, "third");
        // A last look that no save follows leaves no file.
        ASSERT_TRUE(traced.fetchRule());
        traced.traceChange(ChangeSummary{});
    }
    const auto files = filesIn(path);
    ASSERT_EQ(files.size(), 2u);
    // The name holds the rule id, a time ending in Z, the process id and a counter that starts at
    // 1. Two saves within the same second therefore still get different names.
    const std::regex name("rule-7-20[0-9]{6}T[0-9]{6}Z-" + std::to_string(::getpid()) +
                          "-([12])\\.json");
    std::smatch match;
    for (size_t n = 0; n < files.size(); ++n) {
        const std::string file = files[n].filename().string();
        ASSERT_TRUE(std::regex_match(file, match, name)) << file;
        EXPECT_EQ(match[1], std::to_string(n + 1));
        struct stat status {};
        // lstat does not follow a symbolic link, so a link in place of the backup would fail the
        // regular-file check.
        ASSERT_EQ(::lstat(files[n].c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        // The mask keeps the setuid, setgid and sticky bits along with the permissions, so the
        // mode must be exactly 0600.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    // What show --json would have printed before each save: the rule as fetched, not as edited.
    EXPECT_EQ(contents(files[0]), first);
    // The second save's backup holds what the first save stored. "third" was only ever sent to the
    // gateway, so no file contains it.
    EXPECT_EQ(contents(files[1]), "{\"id\":7,\"name\":\"second\"}\n");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_FALSE(lines_[0].failed);
    // Two saves through one store give a single line that counts both. The spaces around the text
    // keep a number such as 20 from matching.
    EXPECT_NE(lines_[0].text.find(" saves=2 "), std::string::npos) << lines_[0].text;
}

TEST_F(RulecmdSavingStore, BackupThatCannotBeWrittenStopsTheSave) {
    const auto path = folder("gone", 0700);
    TextStore gateway(R"({"id":7})");
    auto traced = store(gateway, backups(path));
    // The store already holds the folder open, so the failure appears only when the backup file is
    // created, not when the folder is checked. fs::remove works here because the folder is still
    // empty.
    fs::remove(path);  // the open folder can take no new file now
    auto rule = traced.fetchRule();
    ASSERT_TRUE(rule);
    // The fetch above succeeds without the folder; it is the save that needs the backup and
    // reports the step "backup".
    auto saved = traced.saveRule(rule->root());
    ASSERT_FALSE(saved);
    EXPECT_STREQ(saved.error().step, "backup");
    EXPECT_TRUE(
        saved.error().message.starts_with("резервная копия правила: open " + path + "/rule-7-"))
        << saved.error().message;
    // The gateway counts even tries that fail, so zero proves the save was never passed on.
    EXPECT_EQ(gateway.saves, 0);
    // Nothing reached the gateway: no line.
    traced.traceFailure(saved.error());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(RulecmdSavingStore, LineOnlyForAChangeSavedOrTried) {
    TextStore gateway(R"({"id":7})");
    auto traced = store(gateway, nullptr);
    // A run that fetched and saved nothing.
    ASSERT_TRUE(traced.fetchRule());
    traced.traceChange(ChangeSummary{});
    EXPECT_TRUE(lines_.empty());

    // A save that failed: who tried, and the step.
    gateway.failSaves = true;
    // The qualified name is the library's function; the arguments use the local store of the same
    // name. The save runs first, and its result is handed to the function, which traces it. The
    // fetched document is a temporary that lives until the whole expression ends, so its root
    // stays valid during the save.
    auto result = tarn::rulecmd::traced(traced, traced.saveRule(traced.fetchRule()->root()),
                                        [](const Document&) { return ChangeSummary{}; });
    ASSERT_FALSE(result);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_TRUE(lines_[0].failed);
    // The gateway was called once, yet the line says saves=0: it counts successful saves only.
    EXPECT_EQ(lines_[0].text,
              "result=error step=edit-rule command=apply rule=7 user=\"alice\" uid=1000 "
              "host=\"gw.example\" account=\"admin\" saves=0");

    // The next change (a batch of a command that keeps running) counts its own saves.
    gateway.failSaves = false;
    // The failed try above has already been traced, so this change starts from zero and its line
    // reads saves=1.
    editAndSave(traced, "batch");
    ChangeSummary change;
    change.added.add("a@x.example");
    traced.traceChange(change);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_NE(lines_[1].text.find("result=saved command=apply rule=7 "), std::string::npos);
    EXPECT_NE(lines_[1].text.find(" saves=1 added=1 "), std::string::npos) << lines_[1].text;
    // Tracing the same change again with no save in between adds nothing, because the first call
    // used up the pending saves.
    traced.traceChange(change);
    EXPECT_EQ(lines_.size(), 2u);
}

TEST_F(RulecmdSavingStore, BackupFolderMustBeTheUsersOwnAndClosedToWriters) {
    const auto file = root_ / "file";
    std::ofstream(file).put('x');
    // The target has an acceptable mode and owner, so being a link is the only ground for refusal.
    fs::create_directory_symlink(folder("target", 0700), root_ / "link");
    struct Case {
        std::string path, message;
    };
    const std::string group = folder("group", 0770);
    const std::string world = folder("world", 0703);
    // Mode 0703 gives others write and search but not read, which is still refused. The link
    // appears twice because a trailing slash makes path lookup follow it; both spellings must be
    // refused, and the message drops the slash.
    const std::vector<Case> cases = {
        {group, "папка " + group + " открыта на запись другим пользователям (права 0770)"},
        {world, "папка " + world + " открыта на запись другим пользователям (права 0703)"},
        {(root_ / "link").string(),
         (root_ / "link").string() + " — символическая ссылка, а не папка"},
        {(root_ / "link").string() + "/",
         (root_ / "link").string() + " — символическая ссылка, а не папка"},
        {file.string(), file.string() + " не папка"},
        {(root_ / "missing").string(), "папки " + (root_ / "missing").string() + " нет"},
    };
    for (const auto& c : cases) {
        auto opened = openBackupFolder(c.path, ::geteuid());
        ASSERT_FALSE(opened) << c.path;
        EXPECT_EQ(opened.error().message, c.message);
    }
    // Readable by the group, or closed to everyone else: taken.
    for (const mode_t mode : {0700, 0750, 0755, 0500}) {
        // The mode only makes the names distinct, and it is printed in decimal: 0700 becomes
        // "ok448".
        const auto path = folder("ok" + std::to_string(mode), mode);
        EXPECT_TRUE(openBackupFolder(path, ::geteuid())) << std::oct << mode;
    }
    // Another user's folder, even one closed to writers.
    const auto other = folder("other", 0700);
    // Only a privileged process may give a folder away, so the call is expected to fail for
    // ordinary users, and the block below runs for root alone.
    EXPECT_EQ(::chown(other.c_str(), kNobody, kNobody), ::geteuid() == 0 ? 0 : -1);
    if (::geteuid() == 0) {
        auto opened = openBackupFolder(other, ::geteuid());
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().message,
                  "папка " + other + " принадлежит другому пользователю (uid 65534)");
    }
    // Covers the owner check without root: the folder is the user's own, but the expected uid is
    // one higher. The message names the folder's real owner, not the uid that was asked for.
    auto notMine = openBackupFolder(folder("mine", 0700), ::geteuid() + 1);
    ASSERT_FALSE(notMine);
    EXPECT_TRUE(notMine.error().message.ends_with("принадлежит другому пользователю (uid " +
                                                  std::to_string(::geteuid()) + ")"));
}

}  // namespace

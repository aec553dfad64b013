// SPDX-License-Identifier: Apache-2.0
// The job from the configuration file to the save, over a scripted wire: what it sends, what it
// returns, and the prefix each failing step puts before its error.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/run_job.h"
#include "config_test_files.h"
#include "scripted_transport.h"

namespace {

using tarn::Result;
using tarn::cli::Job;
using tarn::gateway::TarnClient;
using tarn::rule::AddressKind;
using tarn::rule::EditAction;
using tarn::test::ScriptedTransport;

// Runs runJob against a client maker whose transport gives canned answers, then compares the
// returned answer or error, the warning stream and the requests sent. The fixture writes one
// working configuration file for each test. scripted() turns a list of answers into the maker, and
// the transport copies its requests into the fixture's sent when it is destroyed, so sent may be
// read only after runJob has let go of its client. In a full script the first two answers go to
// the login, the third to get-rule and the fourth to edit-rule.
const std::string kWarningLine =
    "Внимание: эта версия TARN не поддерживает группировку по описанию, --desc игнорируется\n";

struct Answer {
    int status;
    std::string body;
};

struct JobFixture : ::testing::Test {
    ScratchDir dir;
    // Members are initialised in declaration order, so dir must stay above config: this
    // initialiser already writes into the directory.
    std::string config = dir.write("tarn.ini",
                                   "[tarn]\nhost=gw.example\nauth_type=local\n"
                                   "[local]\nusername=u\npassword=p\n");
    std::vector<tarn::http::Request> sent;
    std::string madeForHost;

    Job job(EditAction action, const std::string& desc = "") const {
        return Job{{config, 12, "", false}, action, {AddressKind::Email, "x@y"}, desc};
    }

    // A maker whose client answers from the script and reports what reached the wire.
    tarn::tool::ClientMaker scripted(std::vector<Answer> answers) {
        // The answers are captured by copy because the maker runs after scripted() has returned.
        // The captured this ties the maker and its client to the lifetime of the fixture.
        return
            [this, answers](const tarn::config::Settings& settings,
                            const tarn::http::TlsSettings&) -> Result<std::unique_ptr<TarnClient>> {
                madeForHost = settings.host;
                auto wire = std::make_unique<RecordingTransport>(sent);
                for (const auto& a : answers) wire->answer(a.status, {}, a.body);
                return std::make_unique<TarnClient>(settings, std::move(wire));
            };
    }

    // Keeps the requests where the test can read them after the client is gone.
    struct RecordingTransport : ScriptedTransport {
        explicit RecordingTransport(std::vector<tarn::http::Request>& log) : log_(log) {}
        // received belongs to the base, which is still alive while this body runs. The log is
        // replaced, not extended: a second client would overwrite the requests of the first.
        ~RecordingTransport() override { log_ = received; }
        std::vector<tarn::http::Request>& log_;
    };
};

const Answer kOk = {200, ""};
const std::string kV3Rule = R"({"data":{"rule":{"belongingCriteria":{"sender":[]}}}})";
const std::string kLegacyRule =
    R"({"data":{"rule":{"belongingCriteria":{"recipient":[{"type":"EMailMask"}]}}}})";

TEST_F(JobFixture, SavesTheEditedRuleAndReturnsTheAnswer) {
    std::ostringstream warnings;
    const auto answer = tarn::cli::runJob(
        job(EditAction::Add, "спам"), warnings,
        scripted({kOk, kOk, {200, kV3Rule}, {200, R"({"success":true,"n":1.0})"}}));
    ASSERT_TRUE(answer) << answer.error().message;
    // The answer is compared after being written out again: 1.0 comes back as 1, and n stands
    // before success although it arrived second.
    EXPECT_EQ(tarn::json::write(answer->root()), R"({"n":1,"success":true})");
    EXPECT_EQ(madeForHost, "gw.example");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2].url, "https://gw.example/web/api/get-rule?id=12");
    EXPECT_EQ(sent[3].body,
              R"({"id":12,"rule":{"belongingCriteria":{"sender":[{"d":"спам","m":["x@y"]}]}}})");
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(JobFixture, AFailedSaveOfALegacyRuleKeepsTheWarning) {
    std::ostringstream warnings;
    const auto answer = tarn::cli::runJob(job(EditAction::Delete, "g"), warnings,
                                          scripted({kOk, kOk, {200, kLegacyRule}, {409, "busy"}}));
    ASSERT_FALSE(answer);
    // edit-rule appears twice because the step's prefix is put before an error that already names
    // the request.
    EXPECT_EQ(answer.error().message, "edit-rule: edit-rule: неожиданный статус 409: busy");
    EXPECT_EQ(warnings.str(), kWarningLine);
    ASSERT_EQ(sent.size(), 4u);
    // The address to delete is not in the rule, yet the save is still sent: the typed recipient
    // entry goes back unchanged and an empty sender list is added.
    EXPECT_EQ(
        sent[3].body,
        R"({"id":12,"rule":{"belongingCriteria":{"recipient":[{"type":"EMailMask"}],"sender":[]}}})");
}

TEST_F(JobFixture, EachFailingStepPutsItsPrefixBeforeTheError) {
    const std::string absent = dir.path("absent.ini");
    const std::string noCertificate = dir.write("ca.pem", "no certificate here");
    struct Case {
        const char* what;
        std::string configPath, cacert;
        std::vector<Answer> answers;
        std::string message;
        // How far the job got: 0 means it stopped before the login, 1 at the first login request,
        // 3 after get-rule, 4 after the save was tried.
        size_t requests;
    };
    const Case cases[] = {
        {"configuration", absent, "", {}, "конфиг: файл конфигурации не найден: " + absent, 0},
        {"tls settings",
         config,
         noCertificate,
         {},
         "tls: не удалось разобрать сертификат из " + noCertificate,
         0},
        {"login", config, "", {{500, ""}}, "логин: get-auth-info: неожиданный статус 500", 1},
        {"fetch",
         config,
         "",
         {kOk, kOk, {404, ""}},
         "get-rule: get-rule: неожиданный статус 404",
         3},
        {"no rule in the answer: no prefix",
         config,
         "",
         {kOk, kOk, {200, R"({"data":{}})"}},
         "неожиданный формат ответа get-rule: нет .data.rule",
         3},
        {"save",
         config,
         "",
         {kOk, kOk, {200, kV3Rule}, {500, ""}},
         "edit-rule: edit-rule: неожиданный статус 500: ",
         4},
    };
    for (const auto& c : cases) {
        // A case that stops before a client exists writes nothing to sent, so without this it
        // would be judged by the count left from the case before.
        sent.clear();
        Job failing = job(EditAction::Add);
        failing.target.configPath = c.configPath;
        failing.target.cacert = c.cacert;
        std::ostringstream warnings;
        const auto answer = tarn::cli::runJob(failing, warnings, scripted(c.answers));
        ASSERT_FALSE(answer) << c.what;
        EXPECT_EQ(answer.error().message, c.message) << c.what;
        EXPECT_EQ(sent.size(), c.requests) << c.what;
    }
}

// The maker itself fails here, so no transport exists and the error gets the prefix of the client
// step instead of the login's.
TEST_F(JobFixture, AClientThatCannotBeMadeIsTheClientStep) {
    std::ostringstream warnings;
    const auto answer = tarn::cli::runJob(
        job(EditAction::Add), warnings,
        [](const tarn::config::Settings&, const tarn::http::TlsSettings&)
            -> Result<std::unique_ptr<TarnClient>> { return tarn::makeError("нет транспорта"); });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "клиент: нет транспорта");
}

}  // namespace

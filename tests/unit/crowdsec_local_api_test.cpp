// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crowdsec/decision.h"
#include "crowdsec/local_api_client.h"
#include "crowdsec/local_api_target.h"
#include "scripted_transport.h"

namespace {

using tarn::config::CrowdsecSettings;
using tarn::crowdsec::checkLocalApiSettings;
using tarn::crowdsec::Decision;
using tarn::crowdsec::LocalApiClient;
using tarn::crowdsec::LocalApiTarget;
using tarn::crowdsec::readDecisionList;
using tarn::crowdsec::readStreamAnswer;

// Checks how a [crowdsec] section becomes a target, how Local API answers are parsed, and how the
// client words its requests and errors. Settings pass through checkLocalApiSettings, and the
// accepted target gives the client its base address, key and scopes. The decision readers are
// first tried on bare text, then through the client. Client tests queue the transport's answers
// before the calls that use them up in order, and read the received requests afterwards. Nothing
// touches a network.
CrowdsecSettings section(std::string url, std::string key = "k3y", std::string scopes = "") {
    return {std::move(url), tarn::SecretBytes(key), std::move(scopes), ""};
}

TEST(LocalApiTarget, PlainHttpOnlyToALoopbackLiteralAndTheKeyRequired) {
    struct Case {
        CrowdsecSettings settings;
        // Holds the base address if the section is accepted and the error text if it is refused,
        // so one comparison covers both outcomes.
        std::string baseOrError;
    };
    const Case cases[] = {
        {section(""), "http://127.0.0.1:8080/"},
        {section("http://127.0.0.2:81"), "http://127.0.0.2:81/"},
        {section("http://[::1]:8080/lapi"), "http://[::1]:8080/lapi/"},
        {section("https://lapi.example/"), "https://lapi.example/"},
        {section("http://localhost:8080/"),
         "url в секции [crowdsec]: http допустим только к адресу loopback (127.0.0.0/8, ::1), для "
         "localhost нужен https"},
        {section("http://192.0.2.1:8080/"),
         "url в секции [crowdsec]: http допустим только к адресу loopback (127.0.0.0/8, ::1), для "
         "192.0.2.1 нужен https"},
        {section("http://127.0.0.1:8080/?x=1"),
         "url в секции [crowdsec] не должен содержать запрос (?...)"},
        {section("ftp://127.0.0.1/"),
         "url в секции [crowdsec]: parse \"ftp://127.0.0.1/\": unsupported protocol scheme "
         "\"ftp\""},
        {section("", ""), "в секции [crowdsec] должен быть задан api_key"},
        {section("", "a\r\nX-Evil: 1"), "api_key в секции [crowdsec] содержит управляющие символы"},
    };
    for (const auto& c : cases) {
        auto target = checkLocalApiSettings(c.settings);
        EXPECT_EQ(target ? target->baseUrl : target.error().message, c.baseOrError)
            << c.settings.url;
    }
    // A missing section has a message of its own, apart from that of a section lacking its key.
    auto none = checkLocalApiSettings(std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "в конфиге отсутствует секция [crowdsec]");
}

TEST(LocalApiTarget, ScopesAreCommaSeparatedPlainWords) {
    struct Case {
        std::string scopes;
        // Expected scopes in the order written, with letter case kept.
        std::vector<std::string> taken;
        std::string error;
    };
    // In " ip , Email,email,,my:scope " the outer blanks go and the empty item between two commas
    // is skipped. Email and email both stay, because words are compared with their case. A blank
    // inside a word is not trimmed but refused, as "e mail" shows.
    const Case cases[] = {
        {"", {"ip", "range", "email"}, ""},
        {" ip , Email,email,,my:scope ", {"ip", "Email", "email", "my:scope"}, ""},
        {"ip,e mail",
         {},
         "scopes в секции [crowdsec]: недопустимая область \"e mail\": только "
         "латинские буквы, цифры, '_', '-', '.' и ':', до 64 байт"},
        {"ip&x=1",
         {},
         "scopes в секции [crowdsec]: недопустимая область \"ip&x=1\": только "
         "латинские буквы, цифры, '_', '-', '.' и ':', до 64 байт"},
        {" , ", {}, "scopes в секции [crowdsec] не называет ни одной области"},
    };
    for (const auto& c : cases) {
        auto target = checkLocalApiSettings(section("", "k", c.scopes));
        if (c.error.empty()) {
            ASSERT_TRUE(target) << target.error().message;
            EXPECT_EQ(target->scopes, c.taken);
        } else {
            ASSERT_FALSE(target) << c.scopes;
            EXPECT_EQ(target.error().message, c.error);
        }
    }
}

TEST(LocalApiDecisions, ReadsTheStreamAndTheListTypeChecked) {
    // A null list means no decisions, and members the reader does not need, such as origin or
    // extra, are passed over whatever their type.
    auto stream = readStreamAnswer(
        R"({"deleted":null,"new":[{"duration":"3h59m","id":3,"origin":"cscli","scenario":"s",)"
        R"("scope":"Ip","type":"ban","value":"192.0.2.1","extra":[1]}]})");
    ASSERT_TRUE(stream) << stream.error().message;
    // The fields are id, scope, type and value; the scope keeps the spelling "Ip" of the answer.
    EXPECT_EQ(stream->added, (std::vector<Decision>{{3, "Ip", "ban", "192.0.2.1"}}));
    EXPECT_TRUE(stream->deleted.empty());
    // An absent list counts the same as a null one.
    auto empty = readStreamAnswer("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->added.empty());
    auto list = readDecisionList("null");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());

    // Each message gives the list, the index from 0 and the member at fault, so a second decision
    // without a scope is reported as new[1].scope. A quoted, negative or fractional id shares one
    // message.
    const std::pair<std::string, std::string> garbled[] = {
        {"[]", "ответ Local API: поток решений не объект"},
        {R"({"new":{}})", "ответ Local API: new не массив и не null"},
        {R"({"new":[7]})", "ответ Local API: new[0] не объект"},
        {R"({"deleted":[{"id":"1","scope":"Ip","type":"ban","value":"v"}]})",
         "ответ Local API: deleted[0].id не целое число от 0"},
        {R"({"new":[{"id":-1,"scope":"Ip","type":"ban","value":"v"}]})",
         "ответ Local API: new[0].id не целое число от 0"},
        {R"({"new":[{"id":1.5,"scope":"Ip","type":"ban","value":"v"}]})",
         "ответ Local API: new[0].id не целое число от 0"},
        {R"({"new":[{"id":1,"scope":"Ip","type":"ban","value":"v"},{"id":2,"type":"ban","value":"v"}]})",
         "ответ Local API: new[1].scope не строка"},
        {R"({"new":[{"id":1,"scope":"Ip","type":null,"value":"v"}]})",
         "ответ Local API: new[0].type не строка"},
        {R"({"new":[{"id":1,"scope":"Ip","type":"ban","value":3}]})",
         "ответ Local API: new[0].value не строка"},
    };
    for (const auto& [body, error] : garbled) {
        auto answer = readStreamAnswer(body);
        ASSERT_FALSE(answer) << body;
        EXPECT_EQ(answer.error().message, error);
    }
    // Only the fixed start is compared here, which leaves the detail after it free to change.
    auto cut = readStreamAnswer(R"({"new":[{"id":1,)");
    ASSERT_FALSE(cut);
    EXPECT_TRUE(cut.error().message.starts_with("ответ Local API не JSON: "))
        << cut.error().message;
    // An empty object is a valid stream but not a valid list.
    auto notList = readDecisionList("{}");
    ASSERT_FALSE(notList);
    EXPECT_EQ(notList.error().message, "ответ Local API: решения не массив и не null");
}

struct Client {
    // Owned by api, so it may be used only while api lives.
    tarn::test::ScriptedTransport* transport;
    std::unique_ptr<LocalApiClient> api;
};

Client client(std::string scopes = "") {
    auto target = checkLocalApiSettings(section("http://127.0.0.1:8080/", "s3cr3t-key", scopes));
    auto transport = std::make_unique<tarn::test::ScriptedTransport>();
    // The pointer is taken before the transport moves into the client, the last moment it can be
    // had. The target is used unchecked, so scopes passed in must be acceptable ones.
    auto* seen = transport.get();
    return {seen, std::make_unique<LocalApiClient>(std::move(*target), std::move(transport))};
}

TEST(LocalApiClient, SendsTheKeyToItsOwnAddressesWithTheScopesAndAnEscapedValue) {
    auto [transport, api] = client("ip,Email");
    transport->answer(200, {}, R"({"new":null,"deleted":null})");
    transport->answer(200, {}, R"({"new":null,"deleted":null})");
    transport->answer(200, {}, "null");
    // The first call asks for startup=true; the second leaves the parameter out rather than
    // sending false.
    ASSERT_TRUE(api->stream(true));
    ASSERT_TRUE(api->stream(false));
    ASSERT_TRUE(api->decisionsOn("email", "a+b&c=d/é@x.example"));
    std::vector<std::string> urls;
    for (const auto& request : transport->received) {
        urls.push_back(request.url);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers.get("X-Api-Key"), "s3cr3t-key");
        EXPECT_FALSE(request.body);
    }
    // The scopes keep their plain comma, while the value is escaped byte by byte: "+" becomes %2B,
    // "/" becomes %2F, and "é", two bytes in UTF-8, becomes %C3%A9.
    EXPECT_EQ(urls, (std::vector<std::string>{
                        "http://127.0.0.1:8080/v1/decisions/stream?startup=true&scopes=ip,Email",
                        "http://127.0.0.1:8080/v1/decisions/stream?scopes=ip,Email",
                        "http://127.0.0.1:8080/v1/"
                        "decisions?scope=email&value=a%2Bb%26c%3Dd%2F%C3%A9%40x.example"}));
}

TEST(LocalApiClient, AnyStatusBut200IsAnErrorAndARedirectIsNotFollowed) {
    auto [transport, api] = client();
    transport->answer(302, {{"Location", "https://elsewhere.example/"}}, "");
    transport->answer(403, {}, R"({"message":"access forbidden"})");
    transport->fail("Failed to connect to 127.0.0.1 port 8080");
    transport->answer(200, {}, "<html>");
    // Status and transport failures both start with the method and the full address, query
    // included.
    const std::string stream =
        "Local API: GET \"http://127.0.0.1:8080/v1/decisions/stream?scopes=ip,range,email\": ";
    const std::string errors[] = {
        stream + "статус 302 (переадресации Local API не выполняются)",
        stream + "статус 403: {\"message\":\"access forbidden\"}",
        stream + "Failed to connect to 127.0.0.1 port 8080",
    };
    // Each turn uses up one queued answer, so the order of errors must match the first three; the
    // 200 with "<html>" is left for the call after the loop.
    for (const auto& error : errors) {
        auto answer = api->stream(false);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, error);
        // The key travels in a header, and no error text may repeat it.
        EXPECT_EQ(answer.error().message.find("s3cr3t"), std::string::npos);
    }
    // Status 200 alone is not success: the body must parse too, and this error carries no address.
    auto garbled = api->stream(false);
    ASSERT_FALSE(garbled);
    EXPECT_TRUE(garbled.error().message.starts_with("Local API: ответ Local API не JSON: "));
    EXPECT_EQ(transport->received.size(), 4u);  // nothing went to the redirect's address
}

}  // namespace

#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "http/transport.h"

namespace tarn::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Answers from a script, in order, and keeps every request it was handed.
class ScriptedTransport : public http::Transport {
  public:
    std::deque<Result<http::Response>> answers;
    std::vector<http::Request> received;
    // Where each request's body lay (null: none), to show that a body was handed on, not copied.
    std::vector<const char*> bodyAt;

    Result<http::Response> roundTrip(const http::Request& request) override {
        received.push_back(request);
        bodyAt.push_back(request.body ? request.body->data() : nullptr);
        if (answers.empty()) return makeError("script exhausted");
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    void answer(int status, const HeaderList& headers = {}, std::string body = "") {
        http::Response r;
        r.status = status;
        for (const auto& [name, value] : headers) r.headers.add(name, value);
        r.body = std::move(body);
        answers.push_back(std::move(r));
    }

    void fail(std::string text) { answers.push_back(makeError(std::move(text))); }

    // The Authorization header of every request received, "<none>" where it had none.
    std::vector<std::string> authorizations() const {
        std::vector<std::string> out;
        for (const auto& r : received)
            out.push_back(r.headers.get("Authorization").value_or("<none>"));
        return out;
    }
};

}  // namespace tarn::test

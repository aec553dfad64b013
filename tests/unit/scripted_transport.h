// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/transport.h"

namespace tarn::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A body stream over a text held whole, as the tests' stand-in for one written while sent.
class TextBodyStream : public http::BodyStream {
  public:
    explicit TextBodyStream(std::string text) : text_(std::move(text)) {}
    size_t size() const override { return text_.size(); }
    size_t read(std::span<char> out) override {
        const size_t count = std::min(out.size(), text_.size() - at_);
        std::copy_n(text_.data() + at_, count, out.data());
        at_ += count;
        return count;
    }
    void rewind() override { at_ = 0; }

  private:
    std::string text_;
    size_t at_ = 0;
};

// The request's body moved into a stream, so that a case runs once with each form of body.
inline void streamBody(http::Request& request) {
    if (!request.body) return;
    request.bodyStream = std::make_shared<TextBodyStream>(std::move(*request.body));
    request.body.reset();
}

// Answers from a script, in order, and keeps every request it was handed.
class ScriptedTransport : public http::Transport {
  public:
    std::deque<Result<http::Response>> answers;
    std::vector<http::Request> received;
    // Where each request's body lay (null: none), to show that a body was handed on, not copied.
    std::vector<const char*> bodyAt;
    // Whether each request's body was made as it was sent; `received` holds its text as `body`.
    std::vector<bool> streamed;

    Result<http::Response> roundTrip(const http::Request& request) override {
        received.push_back(request);
        bodyAt.push_back(request.body ? request.body->data() : nullptr);
        streamed.push_back(request.bodyStream && !request.body);
        if (streamed.back()) received.back().body = drain(*request.bodyStream);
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

    // The whole text of a body stream, read in small pieces as libcurl reads it; a stream whose
    // text differs from its announced size is marked so that the comparison fails.
    static std::string drain(http::BodyStream& stream) {
        stream.rewind();
        std::string text;
        char piece[1000];
        while (size_t got = stream.read(piece)) text.append(piece, got);
        if (text.size() != stream.size()) text += "<size " + std::to_string(stream.size()) + ">";
        return text;
    }

    // The Authorization header of every request received, "<none>" where it had none.
    std::vector<std::string> authorizations() const {
        std::vector<std::string> out;
        for (const auto& r : received)
            out.push_back(r.headers.get("Authorization").value_or("<none>"));
        return out;
    }
};

}  // namespace tarn::test

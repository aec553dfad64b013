// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/wiping_allocator.h"

namespace tarn::http {

struct Header {
    std::string name;
    std::string value;
};

// Ordered header list; names compare case-insensitively, values keep their order. Values
// (Basic credentials, session cookies) are wiped when they are removed or the list goes away;
// the list's own blocks are wiped too, for the short values kept inside a Header.
class Headers {
  public:
    using List = std::vector<Header, WipingAllocator<Header>>;

    Headers() = default;
    Headers(const Headers&) = default;
    Headers(Headers&&) noexcept = default;
    Headers& operator=(const Headers& other);
    Headers& operator=(Headers&& other) noexcept;
    ~Headers();

    std::optional<std::string> get(std::string_view name) const;  // first value
    std::vector<std::string> values(std::string_view name) const;
    void set(std::string_view name, std::string_view value);  // replaces every value
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    bool has(std::string_view name) const;
    const List& all() const { return list_; }

  private:
    void wipeAll() noexcept;
    List list_;
};

// A body made as it is sent, for one too large to be held a second time (a whole rule). Its
// length is known before its first byte, and it is made again from the start each time the
// request goes out.
class BodyStream {
  public:
    virtual ~BodyStream() = default;
    virtual size_t size() const = 0;
    // Copies the next bytes to `out`; fewer than out.size() only at the end.
    virtual size_t read(std::span<char> out) = 0;
    virtual void rewind() = 0;
};

// The body is wiped when the request goes away: the local login's body holds the password.
struct Request {
    Request() = default;
    Request(const Request&) = default;
    Request(Request&&) noexcept = default;
    Request& operator=(const Request& other);
    Request& operator=(Request&& other) noexcept;
    ~Request();

    std::string method;  // "GET", "POST", ...
    std::string url;     // absolute address
    Headers headers;
    std::optional<std::string> body;  // absent: no body at all, unless bodyStream makes it
    // A body made as it is sent instead of `body`; copies of the request share it.
    std::shared_ptr<BodyStream> bodyStream;
    // A login request: its password body, or the NTLM handshake or Negotiate token it is about
    // to get, are meant for its own origin only, so a redirect to another origin is refused
    // rather than followed without them.
    bool carriesCredentials = false;

  private:
    void wipeBody() noexcept;
};

struct Response {
    int status = 0;
    Headers headers;
    std::string body;  // read whole, already unpacked when it came gzip-encoded
};

}  // namespace tarn::http

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::http {

struct Header {
    std::string name;
    std::string value;
};

// Ordered header list; names compare case-insensitively, values keep their order.
class Headers {
  public:
    std::optional<std::string> get(std::string_view name) const;  // first value
    std::vector<std::string> values(std::string_view name) const;
    void set(std::string_view name, std::string_view value);  // replaces every value
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    bool has(std::string_view name) const;
    const std::vector<Header>& all() const { return list_; }

  private:
    std::vector<Header> list_;
};

struct Request {
    std::string method;  // "GET", "POST", ...
    std::string url;     // absolute address
    Headers headers;
    std::optional<std::string> body;  // absent: no body at all
    // A login request: its password body, its Basic credentials or the Negotiate token it is
    // about to get are meant for its own origin only, so a redirect to another origin is
    // refused rather than followed without them.
    bool carriesCredentials = false;
};

struct Response {
    int status = 0;
    Headers headers;
    std::string body;  // read whole, already unpacked when it came gzip-encoded
};

}  // namespace tarn::http

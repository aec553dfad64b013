// SPDX-License-Identifier: Apache-2.0
#include "http/message.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "common/wiping_allocator.h"

namespace tarn::http {

namespace {

// The whole buffer, not only the text: a string that shrank keeps its old bytes past its end.
void wipeString(std::string& text) noexcept { wipeBytes(text.data(), text.capacity()); }

}  // namespace

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& h : list_)
        if (equalsIgnoreCase(h.name, name)) return h.value;
    return std::nullopt;
}

std::vector<std::string> Headers::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& h : list_)
        if (equalsIgnoreCase(h.name, name)) out.push_back(h.value);
    return out;
}

void Headers::set(std::string_view name, std::string_view value) {
    remove(name);
    add(name, value);
}

void Headers::add(std::string_view name, std::string_view value) {
    list_.push_back({std::string(name), std::string(value)});
}

void Headers::remove(std::string_view name) {
    // Wiped in place first: erasing moves buffers between elements before it frees them.
    for (Header& h : list_)
        if (equalsIgnoreCase(h.name, name)) wipeString(h.value);
    std::erase_if(list_, [&](const Header& h) { return equalsIgnoreCase(h.name, name); });
}

Headers& Headers::operator=(const Headers& other) {
    if (this != &other) {
        wipeAll();
        list_ = other.list_;
    }
    return *this;
}

Headers& Headers::operator=(Headers&& other) noexcept {
    if (this != &other) {
        wipeAll();
        list_ = std::move(other.list_);
    }
    return *this;
}

Headers::~Headers() { wipeAll(); }

void Headers::wipeAll() noexcept {
    for (Header& h : list_) wipeString(h.value);
}

Request& Request::operator=(const Request& other) {
    if (this != &other) {
        wipeBody();
        method = other.method;
        url = other.url;
        headers = other.headers;
        body = other.body;
        bodyStream = other.bodyStream;
        carriesCredentials = other.carriesCredentials;
    }
    return *this;
}

Request& Request::operator=(Request&& other) noexcept {
    if (this != &other) {
        wipeBody();
        method = std::move(other.method);
        url = std::move(other.url);
        headers = std::move(other.headers);
        body = std::move(other.body);
        bodyStream = std::move(other.bodyStream);
        carriesCredentials = other.carriesCredentials;
    }
    return *this;
}

Request::~Request() { wipeBody(); }

// Only the text: a body is built by appending and never shrinks to leave secrets past its end,
// and the spare capacity of a large one was never touched, so wiping it would only bring its
// pages into memory.
void Request::wipeBody() noexcept {
    if (body) wipeBytes(body->data(), body->size());
}

// Without get(), whose copy of the value would not be wiped.
bool Headers::has(std::string_view name) const {
    return std::any_of(list_.begin(), list_.end(),
                       [&](const Header& h) { return equalsIgnoreCase(h.name, name); });
}

}  // namespace tarn::http

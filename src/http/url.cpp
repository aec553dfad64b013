// SPDX-License-Identifier: Apache-2.0
#include "http/url.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/ascii_case.h"
#include "common/ip_literal.h"
#include "common/quote.h"
#include "common/utf8.h"

namespace tarn::http {
namespace {

// Turns http and https addresses into checked Url values, writes them back as text and resolves
// references against a base. parseURL refuses control characters, has splitReference cut the text
// into Parts, and parseParts then checks scheme, host and port and escapes path and query.
// resolveReference joins base and reference into a new text and sends that through parseURL too,
// so a redirect target meets the same checks as a typed address. The views in Parts point into the
// text that was split, which must outlive them.
struct Parts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
};

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isValidScheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Splits a reference into its RFC 3986 components; the fragment is dropped.
Parts splitReference(std::string_view text) {
    Parts parts;
    // Cut off first, so that a ":", "/" or "?" inside the fragment cannot be taken for a
    // separator.
    text = text.substr(0, text.find('#'));
    size_t colon = text.find(':');
    // A colon after the first "/" or "?" belongs to the path or query, as in "a/b:c". By the same
    // rule "localhost:8080" reads as scheme "localhost" with path "8080", which parseParts then
    // refuses.
    if (colon != std::string_view::npos && colon < text.find_first_of("/?") &&
        isValidScheme(text.substr(0, colon))) {
        parts.scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        // Without a "/" or "?" the search gives npos, which remove_prefix must not receive; the
        // minimum makes it the end of the text.
        size_t end = std::min(text.find_first_of("/?"), text.size());
        parts.authority = text.substr(0, end);
        text.remove_prefix(end);
    }
    size_t question = text.find('?');
    parts.path = text.substr(0, question);
    if (question != std::string_view::npos) parts.query = text.substr(question + 1);
    return parts;
}

// The characters that may stay as written in a path; the query also keeps "?".
bool keepsAsWritten(char c, bool inQuery) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    // "%" is among them so that existing escapes stay as they are: "%20" does not become "%2520",
    // even when resolveReference parses an escaped path again.
    if (std::string_view("-._~!$&'()*+,;=:@/[]%").find(c) != std::string_view::npos) return true;
    return inQuery && c == '?';
}

// Writes the high four bits, then the low four: a space, 0x20, becomes "%20". A multi-byte UTF-8
// character is escaped byte by byte.
void appendEscaped(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
}

// Percent-encodes what may not travel as written. In a path a "%" must start a valid escape;
// the query is passed on as written otherwise.
Result<std::string> escapeComponent(std::string_view raw, bool inQuery) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        // The length test comes first and keeps both reads inside the text: "%4" at the end is
        // refused without looking past it.
        if (c == '%' && !inQuery &&
            (i + 2 >= raw.size() || !isHex(raw[i + 1]) || !isHex(raw[i + 2]))) {
            return makeError("invalid URL escape " + quote(raw.substr(i, 3)));
        }
        if (keepsAsWritten(c, inQuery)) {
            out += c;
        } else {
            appendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// Takes the whole UTF-8 character, so that an error message does not quote just its first byte.
std::string characterAt(std::string_view text, size_t pos) {
    return std::string(text.substr(pos, decodeUtf8(text, pos).length));
}

Status checkHostName(std::string_view host) {
    if (host.empty()) return makeError("missing host");
    for (size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') {
            return makeError("invalid character " + quote(characterAt(host, i)) + " in host name");
        }
    }
    return {};
}

Status checkPort(std::string_view port) {
    // The limit of five digits keeps std::stoi below from overflowing. An empty port passes, so
    // "host:" means the same as "host".
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return makeError("invalid port " + quote(":" + std::string(port)) + " after host");
    }
    if (!port.empty()) {
        int value = std::stoi(std::string(port));
        if (value < 1 || value > 65535) {
            return makeError("invalid port " + quote(":" + std::string(port)) + " after host");
        }
    }
    return {};
}

Status parseAuthority(std::string_view authority, Url& url) {
    if (authority.find('@') != std::string_view::npos) {
        return makeError("user information in the address is not accepted");
    }
    std::string_view portText;
    if (authority.starts_with('[')) {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return makeError("missing ']' in host");
        std::string address(authority.substr(1, close - 1));
        if (!isIpv6Literal(address)) {
            return makeError("invalid IPv6 address " + quote(address));
        }
        // Stored without brackets; Url::hostPort puts them back when it recognises an IPv6
        // address.
        url.host = address;
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return makeError("invalid port " + quote(rest) + " after host");
            }
            portText = rest.substr(1);
        }
    } else {
        // An IPv6 address without brackets fails here: for "::1" the last colon leaves ":" as the
        // host, which checkHostName refuses.
        size_t colon = authority.rfind(':');
        std::string_view host = authority.substr(0, colon);
        if (auto ok = checkHostName(host); !ok) return ok;
        url.host = std::string(host);
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (auto ok = checkPort(portText); !ok) return ok;
    url.port = std::string(portText);
    return {};
}

// The scheme is judged before the authority, so "mailto:x" is reported as an unsupported scheme,
// not as a missing host.
Result<Url> parseParts(const Parts& parts) {
    if (!parts.scheme) return makeError("missing protocol scheme");
    Url url;
    url.scheme = lowerAscii(*parts.scheme);
    if (url.scheme != "http" && url.scheme != "https") {
        return makeError("unsupported protocol scheme " + quote(*parts.scheme));
    }
    if (!parts.authority) return makeError("missing host");
    if (auto ok = parseAuthority(*parts.authority, url); !ok) return std::unexpected(ok.error());
    auto path = escapeComponent(parts.path, false);
    if (!path) return std::unexpected(path.error());
    url.path = path->empty() ? "/" : *path;
    // Can be dereferenced unchecked because escapeComponent fails only on a bad "%" in a path. An
    // empty query ends up like a missing one, and Url::text writes no "?" for either.
    if (parts.query) url.query = *escapeComponent(*parts.query, true);
    return url;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
    // Works from the front of `input`, moving finished segments to `output`. For "/a/b/../c" the
    // output grows to "/a/b", the ".." takes it back to "/a", and "/c" makes it "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            // Removes two of the three characters, since the second slash begins the next segment.
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // A final "/.." leaves a slash behind, so "/a/b/.." becomes "/a/" and not "/a".
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            size_t last = output.rfind('/');
            // With nothing left to take back, the output just stays empty, so surplus ".."
            // segments cannot climb above the root.
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Searching from 1 skips the segment's own leading slash, which moves to the output
            // along with it.
            size_t next = input.find('/', 1);
            if (next == std::string_view::npos) next = input.size();
            output.append(input.substr(0, next));
            input.remove_prefix(next);
        }
    }
    return output;
}

// RFC 3986 section 5.2.3, for a base that always has an authority.
std::string mergePaths(std::string_view basePath, std::string_view referencePath) {
    // Replaces everything after the base's last slash: "/a/b" with "c" gives "/a/c".
    size_t slash = basePath.rfind('/');
    std::string merged(slash == std::string_view::npos ? "/" : basePath.substr(0, slash + 1));
    merged.append(referencePath);
    return merged;
}

}  // namespace

std::string Url::hostPort() const {
    std::string out = isIpv6Literal(host) ? "[" + host + "]" : host;
    if (!port.empty()) out += ":" + port;
    return out;
}

std::string Url::text() const {
    std::string out = scheme + "://" + hostPort() + path;
    if (!query.empty()) out += "?" + query;
    return out;
}

Result<Url> parseURL(std::string_view text) {
    auto fail = [&](const Error& cause) {
        return makeError("parse " + quote(text) + ": " + cause.message);
    };
    // Looks at the whole text, including a fragment that splitReference would drop unseen.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
        return fail(Error{"invalid control character in URL"});
    }
    auto url = parseParts(splitReference(text));
    if (!url) return fail(url.error());
    return url;
}

Result<std::string> resolveReference(std::string_view base, std::string_view reference) {
    auto baseUrl = parseURL(base);
    if (!baseUrl) return std::unexpected(baseUrl.error());
    // Checked here because a control character in the fragment would be gone before the final
    // parseURL, and so that the error quotes the reference as it was given.
    if (std::any_of(reference.begin(), reference.end(),
                    [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
        return makeError("parse " + quote(reference) + ": invalid control character in URL");
    }
    Parts ref = splitReference(reference);
    // A scheme without "//", as in "https:page", is refused, not read as relative to the base.
    if (ref.scheme && !ref.authority) {
        return makeError("parse " + quote(reference) + ": missing host");
    }
    std::string target;
    if (ref.scheme) {
        target = std::string(*ref.scheme) + "://" + std::string(*ref.authority) +
                 removeDotSegments(ref.path);
    } else if (ref.authority) {
        target =
            baseUrl->scheme + "://" + std::string(*ref.authority) + removeDotSegments(ref.path);
    } else {
        std::string path;
        // An empty path keeps the base's path, and its query too unless the reference has one:
        // against "/a?x=1", "" gives "/a?x=1" and "?y=2" gives "/a?y=2".
        if (ref.path.empty()) {
            path = baseUrl->path;
        } else if (ref.path.starts_with('/')) {
            path = removeDotSegments(ref.path);
        } else {
            path = removeDotSegments(mergePaths(baseUrl->path, ref.path));
        }
        target = baseUrl->scheme + "://" + baseUrl->hostPort() + path;
        if (ref.path.empty() && !ref.query && !baseUrl->query.empty()) {
            target += "?" + baseUrl->query;
        }
    }
    if (ref.query) target += "?" + std::string(*ref.query);
    // The reference may have brought its own scheme, host or port, none of them checked so far;
    // this parse does that and escapes the path and query.
    auto url = parseURL(target);
    if (!url) return std::unexpected(url.error());
    return url->text();
}

}  // namespace tarn::http

// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where RapidJSON's reader and writer part from the tool's: small documents read and written by
// both, side by side, a sample of random doubles written by both, and the deepest nesting each
// takes. Run as `bench-json_tree --differences`.

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>

#include "json/json.h"
#include "rapidjson_dom.h"

namespace bench {

// The tool's text for `text`, or its error message.
inline std::string toolResult(const std::string& text) {
    auto value = tarn::json::read(text);
    return value ? tarn::json::write(value->root()) : "error: " + value.error().message;
}

// RapidJSON's text for `text` (parsed in place with the candidate's flags, members sorted as
// the candidate sorts them), or its error and offset.
inline std::string rapidJsonResult(std::string text) {
    rapidjson::Document document;
    document.ParseInsitu<kRapidJsonParseFlags>(text.data());
    if (document.HasParseError())
        return std::string("error: ") + rapidjson::GetParseError_En(document.GetParseError()) +
               " (offset " + std::to_string(document.GetErrorOffset()) + ")";
    sortAllMembers(document);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    const bool written = document.Accept(writer);
    return (written ? "" : "error: the writer refused the document: ") +
           std::string(out.GetString(), out.GetSize());
}

// Length of the well-formed UTF-8 sequence of more than one byte at `i`, or 0.
inline size_t utf8SequenceAt(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                          : lead >= 0xe0 && lead <= 0xef ? 3
                          : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                         : 0;
    if (length == 0 || i + length > text.size()) return 0;
    const unsigned char second = byte(i + 1);
    const unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    if (second < low || second > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    return length;
}

// Control bytes and bytes that are not well-formed UTF-8 as \xNN, so that what was read or
// written can be seen as it was; the tool's messages stay readable.
inline std::string visible(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            shown += text[i++];
        } else if (text.substr(i, 2) == "\xe2\x80" && text.size() > i + 2 &&
                   (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
            shown += text[i + 2] == '\xa8' ? "<U+2028>" : "<U+2029>";  // they look like spaces
            i += 3;
        } else if (const size_t length = c >= 0x80 ? utf8SequenceAt(text, i) : 0) {
            shown += text.substr(i, length);
            i += length;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
            ++i;
        }
    }
    return shown;
}

struct Probe {
    const char* what;
    std::string text;
};

inline std::vector<Probe> probes() {
    using namespace std::string_literals;
    return {
        {"repeated member", R"({"b":1,"a":2,"b":3})"},
        {"doubles", "[0.1,0.3,1.0,2.5,100.0,1e20,1e21,1e23,1.5e300,1e-6,1e-7,2.5e-8]"},
        {"double limits", "[5e-324,2.2250738585072014e-308,1.7976931348623157e308,-0.0]"},
        {"double 2^53+1 and 2^64", "[9007199254740993.0,18446744073709551616.0]"},
        {"integers", "[9223372036854775807,-9223372036854775808,18446744073709551615]"},
        {"integers past 64 bits", "[18446744073709551616,-9223372036854775809,-0]"},
        {"number too large", "[1e400]"},
        {"escapes the gateway expects", R"(["<>&","\u2028\u2029","/\\\"","é"])"},
        {"control characters", R"(["\u0001\b\f\n\r\t\u001f\u007f"])"},
        {"invalid UTF-8",
         "[\"a\xff"
         "b\",\"\xc3\",\"\xed\xa0\x80\",\"\xf4\x90\x80\x80\"]"},
        {"lone surrogate escapes", R"(["\ud800","\udc00x","\ud83d\ude00"])"},
        {"escaped NUL in names", R"({"a\u0000b":1,"a":2})"},
        {"escaped non-ASCII", R"(["\u00e9\u0436", "\/"])"},
        {"NUL byte inside a string", "[\"a\0b\"]"s},
        {"NUL byte after the value", "{\"a\":1}\0{"s},
        {"text after the value", R"({"a":1} x)"},
        {"missing value", R"({"a":})"},
        {"trailing comma", "[1,]"},
        {"missing colon", R"({"a" 1})"},
        {"unclosed string", R"("abc)"},
        {"missing comma", "[1 2]"},
        {"bad literal", "[tru]"},
        {"leading zero", "[01]"},
        {"bare minus", "[-]"},
        {"bad escape", R"(["\x"])"},
        {"empty text", ""},
        {"nesting 10,001 deep", std::string(10001, '[') + std::string(10001, ']')},
    };
}

// The offset that an error message ends with, as "(<word> N)", or -1 for text that is no error.
inline long errorOffset(const std::string& result) {
    if (result.rfind("error: ", 0) != 0 || result.empty() || result.back() != ')') return -1;
    const size_t space = result.rfind(' ');
    return std::strtol(result.c_str() + space + 1, nullptr, 10);
}

inline void printProbes() {
    int differing = 0;
    for (const auto& probe : probes()) {
        const std::string tool = toolResult(probe.text);
        const std::string rapid = rapidJsonResult(probe.text);
        const long toolOffset = errorOffset(tool), rapidOffset = errorOffset(rapid);
        const char* verdict = tool == rapid ? "same"
                              : toolOffset >= 0 && toolOffset == rapidOffset
                                  ? "both refuse at one offset"
                                  : "DIFFERS";
        differing += tool != rapid;
        std::printf("%s: %s\n", probe.what, verdict);
        if (probe.text.size() <= 200)
            std::printf("    input      %s\n", visible(probe.text).c_str());
        std::printf("    tool       %s\n", visible(tool.substr(0, 120)).c_str());
        if (tool != rapid)
            std::printf("    rapidjson  %s\n", visible(rapid.substr(0, 120)).c_str());
    }
    std::printf("%d of %zu documents read or written otherwise\n\n", differing, probes().size());
}

// Random finite doubles (uniform bit patterns) written by rapidjson::Writer, against the
// shortest round-trip text (std::to_chars): how many read back exactly, and how many have more
// significant digits than they need.
inline void printDoubleSample(int count) {
    std::mt19937_64 random(14);
    int exact = 0, longer = 0;
    std::string example;
    for (int i = 0; i < count; ++i) {
        double value;
        do {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.Double(value);
        const std::string written(buffer.GetString(), buffer.GetSize());
        exact += std::strtod(written.c_str(), nullptr) == value;
        char shortest[64];
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, value,
                                       std::chars_format::scientific)
                             .ptr;
        const auto digitsOf = [](std::string_view text) {
            const auto mantissa = text.substr(0, text.find_first_of("eE"));
            std::string digits;
            for (char c : mantissa)
                if (c >= '0' && c <= '9') digits += c;
            const auto first = digits.find_first_not_of('0');
            const auto last = digits.find_last_not_of('0');
            return first == std::string::npos ? size_t{0} : last - first + 1;
        };
        if (digitsOf(written) > digitsOf(std::string_view(shortest, end))) {
            ++longer;
            if (example.empty())
                example = written + " (shortest " + std::string(shortest, end) + ")";
        }
    }
    std::printf(
        "rapidjson::Writer on %d random doubles: %d read back exactly, %d written with more "
        "digits than the shortest text%s%s\n\n",
        count, exact, longer, example.empty() ? "" : ", e.g. ", example.c_str());
}

// RapidJSON's writer recurses once per level: whether it survives `depth` nested arrays, which
// its iterative reader takes without a bound. Tried in a child, which a stack overflow kills.
inline void printDeepWrite(size_t depth) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::string text = std::string(depth, '[') + std::string(depth, ']');
        const std::string out = rapidJsonResult(std::move(text));
        _exit(out.rfind("error", 0) == 0 ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::printf("RapidJSON, %zu nested arrays read and written: %s\n", depth,
                WIFSIGNALED(status)
                    ? ("killed by signal " + std::to_string(WTERMSIG(status))).c_str()
                : WEXITSTATUS(status) == 0 ? "written"
                                           : "refused");
}

inline int printDifferences() {
    printProbes();
    printDoubleSample(1000000);
    printDeepWrite(100000);
    printDeepWrite(1000000);
    return 0;
}

}  // namespace bench

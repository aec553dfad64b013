#include "http/pem.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tarn::http {
namespace {

constexpr std::string_view beginMarker = "-----BEGIN ";
constexpr std::string_view endMarker = "-----END ";
constexpr std::string_view dashes = "-----";

// One line without its line break and without trailing blanks; `rest` moves past it.
std::string_view takeLine(std::string_view& rest) {
    size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with padding; blanks and line breaks anywhere are ignored.
std::optional<std::string> decodeBase64(std::string_view text) {
    std::string symbols;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') symbols += c;
    }
    if (symbols.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < symbols.size(); i += 4) {
        const bool last = i + 4 == symbols.size();
        int padding = 0;
        std::array<int, 4> values{};
        for (size_t j = 0; j < 4; ++j) {
            char c = symbols[i + j];
            if (c == '=' && last && j >= 2) {
                ++padding;
                continue;
            }
            if (padding > 0 || (values[j] = base64Value(c)) < 0) return std::nullopt;
        }
        uint32_t group = static_cast<uint32_t>((values[0] << 18) | (values[1] << 12) |
                                               (values[2] << 6) | values[3]);
        out += static_cast<char>(group >> 16);
        if (padding < 2) out += static_cast<char>((group >> 8) & 0xff);
        if (padding < 1) out += static_cast<char>(group & 0xff);
    }
    return out;
}

size_t findBegin(std::string_view text) {
    if (text.starts_with(beginMarker)) return 0;
    size_t at = text.find(std::string("\n") + std::string(beginMarker));
    return at == std::string_view::npos ? at : at + 1;
}

// Reads the block whose type line is already taken; `rest` starts after the headers.
// Gives nothing when its end line or its base64 text is wrong.
std::optional<std::string> readBody(std::string_view type, bool hasHeaders,
                                    std::string_view& rest) {
    size_t bodyEnd;
    size_t trailerStart;
    if (!hasHeaders && rest.starts_with(endMarker)) {
        bodyEnd = 0;
        trailerStart = endMarker.size();
    } else {
        bodyEnd = rest.find(std::string("\n") + std::string(endMarker));
        if (bodyEnd == std::string_view::npos) return std::nullopt;
        trailerStart = bodyEnd + 1 + endMarker.size();
    }
    std::string_view trailer = rest.substr(trailerStart);
    if (!trailer.starts_with(type) || !trailer.substr(type.size()).starts_with(dashes)) {
        return std::nullopt;
    }
    std::string_view after = trailer.substr(type.size() + dashes.size());
    if (!takeLine(after).empty()) return std::nullopt;
    auto bytes = decodeBase64(rest.substr(0, bodyEnd));
    if (bytes) rest = after;
    return bytes;
}

}  // namespace

std::vector<PemBlock> decodePemBlocks(std::string_view text) {
    std::vector<PemBlock> blocks;
    for (size_t begin = findBegin(text); begin != std::string_view::npos; begin = findBegin(text)) {
        text.remove_prefix(begin + beginMarker.size());
        std::string_view typeLine = takeLine(text);
        if (!typeLine.ends_with(dashes)) continue;
        PemBlock block;
        block.type = std::string(typeLine.substr(0, typeLine.size() - dashes.size()));
        for (std::string_view probe = text; !probe.empty();) {
            if (takeLine(probe).find(':') == std::string_view::npos) break;
            block.hasHeaders = true;
            text = probe;
        }
        auto bytes = readBody(block.type, block.hasHeaders, text);
        if (!bytes) continue;
        block.bytes = std::move(*bytes);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace tarn::http

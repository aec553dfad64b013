// SPDX-License-Identifier: Apache-2.0
#include "common/base64.h"

#include <algorithm>
#include <cstdint>

namespace tarn {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int symbolValue(char c) {
    size_t at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool isLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::unexpected<Error> badInput(size_t position) {
    return makeError("illegal base64 data at input byte " + std::to_string(position));
}

// How a text is read: whether blanks are passed over, from which byte on "=" may be padding
// (besides standing third or fourth in its group), and whether the bits of the last symbol
// that no byte uses must be zero.
struct Reading {
    bool skipBlanks;
    size_t paddingFrom;
    bool zeroUnusedBits;
};

// One pass over the text; an error names the first byte that makes it wrong.
template <class Out>
Result<Out> decodeText(std::string_view text, const Reading& reading) {
    Out out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    size_t place = 0;    // of the next symbol in its group of four
    size_t padding = 0;  // once there is padding, the text may only close the group with more
    size_t lastData = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (reading.skipBlanks && isLineBlank(c)) continue;
        if (c == '=' && place >= 2 && at >= reading.paddingFrom) {
            ++padding;
        } else {
            const int value = symbolValue(c);
            if (value < 0 || padding > 0) return badInput(at);
            group |= static_cast<uint32_t>(value) << (6 * (3 - place));
            lastData = at;
        }
        if (++place < 4) continue;
        const size_t bytes = 3 - padding;
        if (reading.zeroUnusedBits && ((group << (8 * bytes)) & 0xffffff) != 0) {
            return badInput(lastData);
        }
        for (size_t j = 0; j < bytes; ++j) out.push_back(static_cast<char>(group >> (16 - 8 * j)));
        group = 0;
        place = 0;
    }
    if (place != 0) return badInput(text.size());
    return out;
}

template <class Out>
Out encode(std::string_view bytes) {
    Out out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t take = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t j = 0; j < 3; ++j)
            group = (group << 8) | (j < take ? static_cast<uint8_t>(bytes[i + j]) : 0u);
        for (size_t j = 0; j < 4; ++j)
            out.push_back(j <= take ? alphabet[(group >> (18 - 6 * j)) & 0x3f] : '=');
    }
    return out;
}

template <class Out>
Result<Out> decodeStrict(std::string_view text) {
    if (text.size() % 4 != 0) return badInput(text.size() / 4 * 4);
    // Padding is the run of at most two "=" that ends the text; an "=" before it is misplaced.
    size_t paddingFrom = text.size();
    while (paddingFrom > 0 && text.size() - paddingFrom < 2 && text[paddingFrom - 1] == '=') {
        --paddingFrom;
    }
    return decodeText<Out>(
        text, {.skipBlanks = false, .paddingFrom = paddingFrom, .zeroUnusedBits = true});
}

}  // namespace

std::string encodeBase64(std::string_view bytes) { return encode<std::string>(bytes); }

SecretBytes encodeSecretBase64(std::string_view bytes) { return encode<SecretBytes>(bytes); }

Result<std::string> decodeBase64(std::string_view text) { return decodeStrict<std::string>(text); }

Result<SecretBytes> decodeSecretBase64(std::string_view text) {
    return decodeStrict<SecretBytes>(text);
}

Result<std::string> decodeBase64Lines(std::string_view text) {
    return decodeText<std::string>(text,
                                   {.skipBlanks = true, .paddingFrom = 0, .zeroUnusedBits = false});
}

}  // namespace tarn

#include "common/base64.h"

#include <cstdint>

namespace tarn {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int symbolValue(char c) {
    size_t at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

Error badInput(size_t position) {
    return Error{"illegal base64 data at input byte " + std::to_string(position)};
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
Result<Out> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::unexpected(badInput(text.size() / 4 * 4));
    Out out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        size_t symbols = 4;
        if (last && text[i + 3] == '=') symbols = text[i + 2] == '=' ? 2 : 3;
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            int value = j < symbols ? symbolValue(text[i + j]) : 0;
            if (value < 0) return std::unexpected(badInput(i + j));
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        const size_t bytes = symbols - 1;
        if (((group << (8 * bytes)) & 0xffffff) != 0)
            return std::unexpected(badInput(i + symbols - 1));
        for (size_t j = 0; j < bytes; ++j) out.push_back(static_cast<char>(group >> (16 - 8 * j)));
    }
    return out;
}

}  // namespace

std::string encodeBase64(std::string_view bytes) { return encode<std::string>(bytes); }

SecretBytes encodeSecretBase64(std::string_view bytes) { return encode<SecretBytes>(bytes); }

Result<std::string> decodeBase64(std::string_view text) { return decode<std::string>(text); }

Result<SecretBytes> decodeSecretBase64(std::string_view text) { return decode<SecretBytes>(text); }

}  // namespace tarn

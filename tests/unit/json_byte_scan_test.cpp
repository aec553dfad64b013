// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "json/byte_scan.h"

namespace {

using tarn::json::detail::notPlainFlags;
using tarn::json::detail::notSafeFlags;
using tarn::json::detail::runEnd;

bool isPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }
bool isSafe(unsigned char c) { return isPlain(c) && c != '<' && c != '>' && c != '&'; }

template <bool (*accepts)(unsigned char)>
size_t byteByByte(const std::string& text, size_t pos) {
    while (pos < text.size() && accepts(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos;
}

// Every byte value at every place of runs long and short, from every start, behind other
// bytes that end a run (a zero byte borrows from the byte above it) and before them.
TEST(JsonByteScan, RunEndsAtTheFirstByteThatNeedsAttention) {
    for (int byte = 0; byte < 256; ++byte) {
        for (size_t length = 1; length <= 19; ++length) {
            for (size_t at = 0; at < length; ++at) {
                for (const char after : {'a', '\0', '"', '<'}) {
                    std::string text(length, 'a');
                    text[at] = static_cast<char>(byte);
                    if (at + 1 < length) text[at + 1] = after;
                    for (size_t start = 0; start <= length; ++start) {
                        ASSERT_EQ(runEnd<notPlainFlags>(text, start),
                                  byteByByte<isPlain>(text, start))
                            << "byte " << byte << " at " << at << " of " << length << " from "
                            << start;
                        ASSERT_EQ(runEnd<notSafeFlags>(text, start),
                                  byteByByte<isSafe>(text, start))
                            << "byte " << byte << " at " << at << " of " << length << " from "
                            << start;
                    }
                }
            }
        }
    }
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "gzip_packing.h"
#include "http/gzip_decoder.h"

namespace {

using tarn::http::GzipDecoder;

// A bomb is refused before its output passes the bound, whatever pieces it arrives in, so the
// memory it can take is the bound and not the bound plus one more piece.
TEST(GzipDecoder, BombNeverGrowsTheOutputPastTheBound) {
    const size_t bound = 1u << 20;
    const std::string bomb = gzipOf(std::string(8u << 20, '\0'));
    for (size_t piece : {size_t{1}, size_t{100}, size_t{4096}, bomb.size()}) {
        GzipDecoder decoder(bound);
        std::string out;
        tarn::Status fed;
        for (size_t at = 0; at < bomb.size() && fed; at += piece)
            fed = decoder.feed(std::string_view(bomb).substr(at, piece), out);
        ASSERT_FALSE(fed) << piece;
        EXPECT_EQ(fed.error().message, "распакованный ответ сервера больше 1 МиБ");
        EXPECT_LE(out.size(), bound) << piece;
    }
}

TEST(GzipDecoder, OutputOfExactlyTheBoundIsAccepted) {
    const std::string data(1u << 20, 'a');
    GzipDecoder decoder(data.size());
    std::string out;
    ASSERT_TRUE(decoder.feed(gzipOf(data), out));
    ASSERT_TRUE(decoder.finish());
    EXPECT_EQ(out, data);
}

}  // namespace

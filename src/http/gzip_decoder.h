// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::http {

// Unpacks a gzip body as it arrives: one or more gzip members back to back, each checked
// against its CRC and length. The unpacked size is bounded, which stops a gzip bomb early.
class GzipDecoder {
  public:
    explicit GzipDecoder(size_t maxOutputBytes);
    ~GzipDecoder();
    GzipDecoder(const GzipDecoder&) = delete;
    GzipDecoder& operator=(const GzipDecoder&) = delete;

    // Appends the unpacked bytes of `input` to `out`.
    Status feed(std::string_view input, std::string& out);
    // Fails when the data ended inside a member; an empty body is fine.
    Status finish() const;

  private:
    Status inflatePiece(std::string_view input, std::string& out);
    // Readies the stream for the gzip member that follows the one just ended.
    Status nextMember();

    z_stream stream_{};
    int initCode_ = Z_OK;  // of inflateInit2
    bool started_ = false;
    bool memberEnded_ = false;
    size_t maxOutputBytes_;
};

}  // namespace tarn::http

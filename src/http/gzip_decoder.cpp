// SPDX-License-Identifier: Apache-2.0
#include "http/gzip_decoder.h"

#include "common/size_text.h"

namespace tarn::http {
namespace {

// 16 added to the window size makes zlib read the gzip framing.
constexpr int gzipWindowBits = 16 + MAX_WBITS;

}  // namespace

GzipDecoder::GzipDecoder(size_t maxOutputBytes) : maxOutputBytes_(maxOutputBytes) {
    initCode_ = inflateInit2(&stream_, gzipWindowBits);
}

GzipDecoder::~GzipDecoder() {
    if (initCode_ == Z_OK) inflateEnd(&stream_);
}

Status GzipDecoder::feed(std::string_view input, std::string& out) {
    if (initCode_ != Z_OK)
        return makeError(std::string("не удалось начать распаковку gzip: ") + zError(initCode_));
    constexpr size_t maxPiece = 1u << 30;  // what zlib's 32-bit counters take at once
    for (size_t at = 0; at < input.size(); at += maxPiece) {
        if (auto ok = inflatePiece(input.substr(at, maxPiece), out); !ok) return ok;
    }
    return {};
}

Status GzipDecoder::inflatePiece(std::string_view input, std::string& out) {
    if (memberEnded_) {
        if (auto ok = nextMember(); !ok) return ok;
        memberEnded_ = false;
    }
    started_ = true;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    for (;;) {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = sizeof buffer;
        int result = inflate(&stream_, Z_NO_FLUSH);
        // Checked before appending, so that a bomb never grows `out` past the bound.
        const size_t produced = sizeof buffer - stream_.avail_out;
        if (out.size() + produced > maxOutputBytes_) {
            return makeError("распакованный ответ сервера больше " + sizeText(maxOutputBytes_));
        }
        out.append(buffer, produced);
        if (result == Z_STREAM_END) {
            if (stream_.avail_in == 0) {
                memberEnded_ = true;
                return {};
            }
            if (auto ok = nextMember(); !ok) return ok;
            continue;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            return makeError(std::string("ответ сервера повреждён: ошибка распаковки gzip: ") +
                             (stream_.msg != nullptr ? stream_.msg : "неверные данные"));
        }
        // Room for output was left over: zlib has taken all it can and waits for more input.
        if (stream_.avail_out != 0) return {};
    }
}

Status GzipDecoder::nextMember() {
    if (int code = inflateReset(&stream_); code != Z_OK)
        return makeError(std::string("не удалось продолжить распаковку gzip: ") + zError(code));
    return {};
}

Status GzipDecoder::finish() const {
    if (started_ && !memberEnded_)
        return makeError("ответ сервера оборван: поток gzip не завершён");
    return {};
}

}  // namespace tarn::http

// SPDX-License-Identifier: Apache-2.0
// Checks that reading a --cacert file takes time in proportion to its size: each file below is
// as large as the reader accepts and is shaped so that a reader which searches the rest of the
// file once per block would take minutes. Every file must be read in under a second.
//
//   bench-pem_read   write the files into a temp dir, time buildTLSConfig on each, print a
//       table; the exit status is 1 when any file took a second or more
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/whole_file.h"
#include "http/tls_config.h"

namespace {

constexpr double kBoundSeconds = 1.0;
const std::string kBegin = "-----BEGIN CERTIFICATE-----\n";
const std::string kEnd = "-----END CERTIFICATE-----";

// `unit` repeated up to `size` bytes, then `tail`; the whole is cut to `size` bytes.
std::string repeated(const std::string& unit, const std::string& tail, size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() + unit.size() + tail.size() <= size) text += unit;
    text += tail;
    text.resize(size, '\n');
    return text;
}

struct Shape {
    const char* name;
    std::string text;
};

// Returns the seconds that buildTLSConfig took on `path`; it must refuse the file.
double timeRead(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const auto settings = tarn::http::buildTLSConfig(path, false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (settings) {
        std::fprintf(stderr, "bench-pem_read: %s was taken for a certificate file\n", path.c_str());
        std::exit(1);
    }
    return took.count();
}

}  // namespace

int main() {
    constexpr size_t size = tarn::kMaxFileBytes;
    const Shape shapes[] = {
        {"begin lines only", repeated(kBegin, "", size)},
        {"begin lines, one end line at the end", repeated(kBegin, kEnd + "\n", size)},
        {"begin lines with a line of base64 each", repeated(kBegin + "QUJD\n", "", size)},
        {"begin lines with a header each", repeated(kBegin + "Proc-Type: 4\n", "", size)},
        {"begin lines, an end line with 8 MiB of blanks and a letter",
         repeated(kBegin, kEnd + std::string(size / 2, ' ') + "x\n", size)},
    };

    char pattern[] = "/tmp/bench-pem-read-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "bench-pem_read: mkdtemp failed\n");
        return 1;
    }
    const std::string path = std::string(pattern) + "/ca.pem";
    bool allWithin = true;
    std::printf("buildTLSConfig on files of %zu bytes, bound %.1f s:\n", size, kBoundSeconds);
    for (const Shape& shape : shapes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << shape.text;
        const double seconds = timeRead(path);
        allWithin = allWithin && seconds < kBoundSeconds;
        std::printf("  %-60s %7.3f s%s\n", shape.name, seconds,
                    seconds < kBoundSeconds ? "" : "   TOO SLOW");
    }
    std::filesystem::remove_all(pattern);
    return allWithin ? 0 : 1;
}

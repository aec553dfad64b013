#include "http/tls_config.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "http/pem.h"

namespace tarn::http {
namespace {

// A CA file is a few kilobytes; the bound keeps a wrong path (a device, a huge file) harmless.
constexpr size_t maxCaFileBytes = 16u << 20;

std::string errnoText(int error) {
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

Result<std::string> readCaFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return makeError("open " + path + ": " + errnoText(errno));
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return makeError("read " + path + ": " + errnoText(error));
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
        if (content.size() > maxCaFileBytes) {
            ::close(fd);
            return makeError("read " + path + ": файл больше 16 МиБ");
        }
    }
    ::close(fd);
    return content;
}

// A certificate counts only when the whole block is one well-formed X.509 structure; null
// when it is not.
std::shared_ptr<X509> parseCertificate(const std::string& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::shared_ptr<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    // The refusal must not linger in OpenSSL's error queue, where libcurl reads TLS failures.
    ERR_clear_error();
    if (cert && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) cert.reset();
    return cert;
}

}  // namespace

Result<TlsSettings> buildTLSConfig(const std::string& caFile, bool insecure) {
    TlsSettings settings;
    if (insecure) {
        settings.verify = TlsSettings::Verify::nothing;
        return settings;
    }
    if (caFile.empty()) return settings;
    auto content = readCaFile(caFile);
    if (!content) {
        return makeError("не удалось прочитать --cacert " + caFile + ": " +
                         content.error().message);
    }
    settings.verify = TlsSettings::Verify::pool;
    for (PemBlock& block : decodePemBlocks(*content)) {
        if (block.type != "CERTIFICATE" || block.hasHeaders) continue;
        if (auto cert = parseCertificate(block.bytes)) {
            settings.parsedCertificates.push_back(std::move(cert));
            settings.trustedCertificates.push_back(std::move(block.bytes));
        }
    }
    if (settings.trustedCertificates.empty()) {
        return makeError("не удалось разобрать сертификат из " + caFile);
    }
    return settings;
}

}  // namespace tarn::http

// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <vector>

#include "http/tls_config.h"
#include "tls_test_files.h"

namespace {

using tarn::http::buildTLSConfig;
using tarn::http::TlsSettings;
using tarn::test::readFile;
using tarn::test::writeFile;

// The DER form of every certificate in a PEM text, as OpenSSL's own reader sees them.
std::vector<std::string> derOf(const std::string& pem) {
    std::vector<std::string> out;
    // The BIO reads straight from the string's memory without copying it, so `pem` has to stay
    // alive and unchanged until BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    // A null result ends the loop both at the end of the text and at a block that fails to parse,
    // so this helper suits only input whose certificates are all good.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        // Starting from null makes i2d_X509 allocate the buffer itself, which is why each round
        // releases it with OPENSSL_free.
        unsigned char* der = nullptr;
        int length = i2d_X509(cert, &der);
        // DER holds zero bytes, so the copy goes by length and not up to a terminator.
        out.emplace_back(reinterpret_cast<char*>(der), static_cast<size_t>(length));
        OPENSSL_free(der);
        X509_free(cert);
    }
    BIO_free(bio);
    return out;
}

// A PEM block of `type` around `der`, in lines of 64 characters.
std::string pemBlock(const std::string& type, const std::string& der) {
    // Base64 takes four characters for every three bytes begun, and EVP_EncodeBlock adds a NUL
    // after them: 5 bytes need 4 * 2 + 1 = 9.
    std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                 reinterpret_cast<const unsigned char*>(der.data()),
                                 static_cast<int>(der.size()));
    // The returned length leaves out the NUL, so this cuts it off; otherwise it would end up
    // inside the last line of the block.
    base64.resize(static_cast<size_t>(length));
    std::string out = "-----BEGIN " + type + "-----\n";
    // substr shortens the last piece by itself: 100 characters become lines of 64 and 36.
    for (size_t i = 0; i < base64.size(); i += 64) out += base64.substr(i, 64) + "\n";
    return out + "-----END " + type + "-----\n";
}

// `pem` with the first `from` replaced by `to`.
std::string editedBlock(const std::string& pem, const std::string& from, const std::string& to) {
    // `from` must occur in the text: find would otherwise give npos, and replace throws on that
    // position.
    std::string out = pem;
    out.replace(out.find(from), from.size(), to);
    return out;
}

// Members are initialised in the order written, and that order matters: `dir` must exist before
// the certificates are made in it, and `key` reads one.key, which is there only once `one` has
// been set up. Each test gets a fresh fixture, so no files carry over.
struct TlsConfigTest : ::testing::Test {
    tarn::test::TempDir dir;
    std::string one = readFile(tarn::test::makeSelfSigned(dir, "one", "DNS:one").certPath);
    std::string two = readFile(tarn::test::makeSelfSigned(dir, "two", "DNS:two").certPath);
    std::string key = readFile(dir.file("one.key"));
};

TEST_F(TlsConfigTest, InsecureWinsAndNoFileMeansTheSystemRoots) {
    // The path names a file that does not exist, so success here shows that the insecure flag wins
    // over a --cacert that could not be read.
    auto insecure = buildTLSConfig(dir.file("missing.pem"), true);
    ASSERT_TRUE(insecure);
    EXPECT_EQ(insecure->verify, TlsSettings::Verify::nothing);
    auto system = buildTLSConfig("", false);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->verify, TlsSettings::Verify::systemRoots);
    EXPECT_TRUE(system->trustedCertificates.empty());
}

TEST_F(TlsConfigTest, TrustsExactlyTheCertificateBlocksThatParse) {
    // What follows the BEGIN line, that is the base64 and the END line, so that header lines can
    // be slipped in between.
    const std::string body = one.substr(one.find('\n') + 1);
    const std::string withHeaders =
        "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n"
        "DEK-Info: AES-128-CBC,00\n\n" +
        body;
    // Only the first newline is replaced, which puts four characters outside the base64 alphabet
    // at the start of the block's data.
    const std::string badBase64 = editedBlock(two, "\n", "\n!!!!");
    const std::string notDer = "-----BEGIN CERTIFICATE-----\naGVsbG8=\n-----END CERTIFICATE-----\n";
    // The same bytes under another label, so the block can be passed over only because of its
    // type.
    const std::string otherType = editedBlock(
        editedBlock(one, "BEGIN CERTIFICATE", "BEGIN X509 CRL"), "END CERTIFICATE", "END X509 CRL");
    // With no END line the next BEGIN turns up inside this block, and the good certificate after
    // it must still be found.
    const std::string noEnd = "-----BEGIN CERTIFICATE-----\nAAAA\n";
    struct Case {
        std::string name, content;
        std::vector<std::string> trusted;
    };
    const Case cases[] = {
        {"one", one, derOf(one)},
        {"one as written here", pemBlock("CERTIFICATE", derOf(one).front()), derOf(one)},
        {"two certificates", one + two, derOf(one + two)},
        {"text around the blocks", "subject=one\n" + one + "\nissuer\r\n" + two + "trailer",
         derOf(one + two)},
        {"key first", key + two, derOf(two)},
        {"block with headers skipped", withHeaders + two, derOf(two)},
        {"corrupt base64 skipped", badBase64 + one, derOf(one)},
        {"not a certificate skipped", notDer + one, derOf(one)},
        {"other block types skipped", otherType + two, derOf(two)},
        {"unfinished block before a good one", noEnd + one, derOf(one)},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("case.pem");
        writeFile(path, c.content);
        auto settings = buildTLSConfig(path, false);
        ASSERT_TRUE(settings) << c.name << ": " << settings.error().message;
        EXPECT_EQ(settings->verify, TlsSettings::Verify::pool) << c.name;
        // Comparing whole vectors checks order and count as well: the certificates must come in
        // file order, with nothing extra from the skipped blocks.
        EXPECT_EQ(settings->trustedCertificates, c.trusted) << c.name;
    }
}

// A bad block is skipped only as long as some other block yields a certificate; here none does, so
// the call must fail as a whole.
TEST_F(TlsConfigTest, FailsWhenNoCertificateIsUsable) {
    const std::string body = one.substr(one.find('\n') + 1);
    const std::string withHeaders =
        "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n\n" + body;
    // The three extra bytes are inside the base64, right after a complete certificate, so a parser
    // that ignored leftovers would accept this block.
    const std::string withTrailingData =
        pemBlock("CERTIFICATE", derOf(one).front() + std::string(3, '\0'));
    const std::pair<std::string, std::string> cases[] = {
        {"key only", key},
        {"empty", ""},
        {"headers only", withHeaders},
        {"trailing data after the certificate", withTrailingData},
        {"not PEM", "hello\n"},
    };
    for (const auto& [name, content] : cases) {
        const std::string path = dir.file("bad.pem");
        writeFile(path, content);
        auto settings = buildTLSConfig(path, false);
        ASSERT_FALSE(settings) << name;
        // The message is the same whatever made the content unusable, and names the file rather
        // than the block.
        EXPECT_EQ(settings.error().message, "не удалось разобрать сертификат из " + path) << name;
    }
}

TEST_F(TlsConfigTest, ReportsFilesThatCannotBeRead) {
    const std::string missing = dir.file("missing.pem");
    auto absent = buildTLSConfig(missing, false);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().message, "не удалось прочитать --cacert " + missing + ": open " +
                                          missing + ": no such file or directory");
    // A directory can be opened for reading and fails only at the read, hence "read" in this
    // message where the missing file has "open".
    auto directory = buildTLSConfig(dir.path(), false);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().message, "не удалось прочитать --cacert " + dir.path() + ": read " +
                                             dir.path() + ": is a directory");
}

}  // namespace

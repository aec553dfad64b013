// SPDX-License-Identifier: Apache-2.0
#include "tls_test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarn::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarn-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // path only after the call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Runs openssl req for a self-signed EC certificate with the subject and extra arguments given.
SelfSigned makeCertificate(const TempDir& dir, const std::string& name, const std::string& subject,
                           const std::string& extra) {
    SelfSigned out{dir.file(name + ".crt"), dir.file(name + ".key")};
    // The command goes through the shell. Only the subject is quoted, so the paths and `extra`
    // must hold no spaces or shell characters. The key is written unencrypted, and the certificate
    // lasts two days.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj '" +
        subject + "' " + extra + " -keyout " + out.keyPath + " -out " + out.certPath +
        " 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
    return out;
}

}  // namespace

SelfSigned makeSelfSigned(const TempDir& dir, const std::string& name,
                          const std::string& subjectAltName) {
    // `subjectAltName` is in openssl's own form, such as DNS:localhost or IP:127.0.0.1.
    return makeCertificate(dir, name, "/CN=" + name, "-addext subjectAltName=" + subjectAltName);
}

SelfSigned makeSelfSignedByCommonName(const TempDir& dir, const std::string& name,
                                      const std::string& commonName) {
    return makeCertificate(dir, name, "/CN=" + commonName, "");
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    // Replaces existing content. The temporary stream closes at the end of the statement, so the
    // text is written out before the function returns.
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace tarn::test

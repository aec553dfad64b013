// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace tarn::test {

// A fresh directory under the system's temporary directory, removed with its files at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct SelfSigned {
    std::string certPath;
    std::string keyPath;
};

// A self-signed EC certificate made by the openssl command, named `name` in `dir`.
SelfSigned makeSelfSigned(const TempDir& dir, const std::string& name,
                          const std::string& subjectAltName);

// The same without subjectAltName, so that a client checks the host against `commonName`; the
// files are named by `name`. `commonName` must not hold a single quote.
SelfSigned makeSelfSignedByCommonName(const TempDir& dir, const std::string& name,
                                      const std::string& commonName);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

}  // namespace tarn::test
